#!/bin/bash
# Throughput of the tunnel forwarder, in one run, between two network namespaces of its own:
#
#   direct     iperf3 over the veth pair, no tunnel
#   microsocks through quolva0, the forwarder and a plain SOCKS server (Debian's microsocks)
#   core       through quolva0, the forwarder and the proxy core (SOCKS in, vmess out to the server)
#
# each upload (client to server) and download (-R), plus the forwarder's CPU time and memory, and
# through the core the new connections per second it keeps up for a while (opened and closed
# again, by an unprivileged user). Needs root and a build (build/bin/lib/Hollrig); not run by CI.
#
#   bench/tunnel_throughput.sh [BUILD_DIR] [SECONDS]
set -u
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
seconds=${2:-5}
helper=$build/bin/lib/Hollrig/quolva-tun.sh
lab=$here/../tests/engine/tunnel/lab.sh
flood=$here/../tests/engine/tunnel/connect_flood.py
[ "$(id -u)" = 0 ] || { echo "needs root" >&2; exit 1; }
[ -x "$helper" ] || { echo "no helper at $helper; build first" >&2; exit 1; }
for t in iperf3 microsocks v2ray; do
    command -v $t >/dev/null || { echo "$t is missing" >&2; exit 1; }
done

id=b$$
client=qtc-$id
server=qts-$id
work=$(mktemp -d)
helper_pid=""
feeder=""
finish() {
    [ -n "$feeder" ] && kill "$feeder" 2>/dev/null
    [ -n "$helper_pid" ] && wait "$helper_pid" 2>/dev/null
    "$lab" down "$id"
    rm -rf "$work"
}
trap finish EXIT

"$lab" up "$id" "$work" 10809 || exit 1
ip netns exec "$server" iperf3 -s -B 198.51.100.10 -D --logfile "$work/iperf3.log"
# microsocks's own connections leave from 192.0.2.1, which a rule keeps off the tunnel.
ip -n "$client" route add default via 192.0.2.2 table 100
ip -n "$client" rule add from 192.0.2.1 lookup 100 pref 100
ip netns exec "$client" setsid microsocks -i 127.0.0.1 -p 1080 -b 192.0.2.1 </dev/null >/dev/null 2>&1 &
sleep 0.5

iperf() { # extra iperf3 options...; prints Mbit/s of the receiver
    ip netns exec "$client" iperf3 -c 198.51.100.10 -t "$seconds" -J "$@" 2>/dev/null |
        python3 -c 'import json,sys; print("%.0f" % (json.load(sys.stdin)["end"]["sum_received"]["bits_per_second"] / 1e6))'
}

ticks() { # utime + stime of a process
    awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}

start_tunnel() { # socks port
    mkfifo "$work/in.$1"
    sleep 100000 >"$work/in.$1" &
    feeder=$!
    ip netns exec "$client" "$helper" up $$ "$1" tunnel 198.51.100.1 <"$work/in.$1" >"$work/out.$1" 2>"$work/err.$1" &
    helper_pid=$!
    for _ in $(seq 1 50); do
        grep -q READY "$work/out.$1" && break
        sleep 0.1
    done
    grep -q READY "$work/out.$1" || { cat "$work/err.$1" >&2; exit 1; }
    fwd=$(for p in $(ip netns pids "$client"); do
        [ "$(cat /proc/$p/comm 2>/dev/null)" = quolva-tun-forw ] && echo "$p"
    done | head -1)
}

stop_tunnel() {
    kill "$feeder"
    wait "$helper_pid" 2>/dev/null
    feeder=""
    helper_pid=""
}

hz=$(getconf CLK_TCK)
printf '%-11s %12s %12s %10s %10s %9s\n' path "up Mbit/s" "down Mbit/s" "fwd CPU %" "fwd RSS" "fwd peak"
up=$(iperf)
down=$(iperf -R)
printf '%-11s %12s %12s %10s %10s %9s\n' direct "$up" "$down" - - -
direct_up=$up
direct_down=$down
for path in microsocks core; do
    port=10809
    [ $path = microsocks ] && port=1080
    start_tunnel $port
    t0=$(ticks "$fwd")
    up=$(iperf)
    down=$(iperf -R)
    t1=$(ticks "$fwd")
    cpu=$(awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.0f", 100 * d / hz / (2 * s) }')
    rss=$(awk '/VmRSS/ { print $2 " kB" }' "/proc/$fwd/status")
    peak=$(awk '/VmHWM/ { print $2 " kB" }' "/proc/$fwd/status")
    printf '%-11s %12s %12s %10s %10s %9s\n' $path "$up" "$down" "$cpu" "$rss" "$peak"
    if [ $path = core ]; then
        # First connects that never complete, then a stream of short connections (which also
        # uses up the core's own local ports towards its server for a minute).
        ip netns exec "$client" setpriv --reuid=nobody --regid=nogroup --clear-groups \
            /usr/bin/python3 "$flood" syn 198.51.100.10 65535 >>"$work/ratios"
        ip netns exec "$client" curl -s -m 5 -o /dev/null -w 'a connection after it: %{time_total} s\n' \
            http://198.51.100.10:8080/ >>"$work/ratios"
        ip netns exec "$client" setpriv --reuid=nobody --regid=nogroup --clear-groups \
            /usr/bin/python3 "$flood" rate 198.51.100.10 "$((seconds * 4))" >>"$work/ratios"
        echo "after it: fwd RSS $(awk '/VmRSS/ { print $2 " kB" }' "/proc/$fwd/status")," \
            "peak $(awk '/VmHWM/ { print $2 " kB" }' "/proc/$fwd/status")" >>"$work/ratios"
    fi
    echo "$path/direct: up $(awk -v a="$up" -v b="$direct_up" 'BEGIN { printf "%.2f", a / b }')," \
        "down $(awk -v a="$down" -v b="$direct_down" 'BEGIN { printf "%.2f", a / b }')" >>"$work/ratios"
    stop_tunnel
done
cat "$work/ratios"
