#!/bin/bash
# Throughput of the tunnel forwarder against a transparent proxy baseline, in one run, between two
# network namespaces of its own:
#
#   direct         iperf3 over the veth pair, no tunnel
#   fwd-free       through the tunnel and the forwarder into a core that is not the limit (SOCKS
#                  in, freedom out, on 127.0.0.1:1081); TCP reaches the forwarder by the helper's
#                  output-hook translation
#   fwd-dev-free   the same with that translation removed, so TCP crosses the TUN device
#   fwd-nft-free   the same with the helper run where iptables is missing, so that the translation
#                  is in nftables
#   redsocks-free  redsocks (Debian's) behind an iptables REDIRECT, into the same free core
#   fwd-core       through the tunnel and the forwarder into the proxy core (SOCKS in, vmess out
#                  to the server); fwd-dev-core: through the TUN device; fwd-nft-core: translated
#                  in nftables
#   redsocks-core  redsocks into the proxy core
#
# each upload (client to server) and download (-R), with the CPU time of the forwarder or of
# redsocks (all its threads, user and system, as a share of one CPU over the transfer) and that
# share per Gbit/s. The paths take turns, RUNS times over (the machine may be shared); the table
# at the end holds the medians and the forwarder/redsocks ratios. After the last run, through
# the proxy core, the new connections per second the forwarder keeps up for a while (opened and
# closed again, by an unprivileged user). Needs root and a build (build/bin/lib/Hollrig); not
# run by CI.
#
#   bench/tunnel_throughput.sh [BUILD_DIR] [SECONDS] [RUNS]
#
# PATHS="fwd-free redsocks-free" (for example) measures only those, beside direct.
# FLOOD=0 leaves out the connection flood at the end.
set -u
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
seconds=${2:-5}
runs=${3:-3}
helper=$build/bin/lib/Hollrig/quolva-tun.sh
lab=$here/../tests/engine/tunnel/lab.sh
# Runs a command in a namespace, also where some programs are missing (see the file).
pkexec=$here/../tests/support/fake-tools/pkexec
flood=$here/../tests/engine/tunnel/connect_flood.py
[ "$(id -u)" = 0 ] || { echo "needs root" >&2; exit 1; }
[ -x "$helper" ] || { echo "no helper at $helper; build first" >&2; exit 1; }
for t in iperf3 v2ray redsocks iptables; do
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

readonly free_port=1081 core_port=10809 redsocks_port=12345 free_mark=77
"$lab" up "$id" "$work" $core_port || exit 1
ip netns exec "$server" iperf3 -s -B 198.51.100.10 -D --logfile "$work/iperf3.log"
# The free core's own connections leave from 192.0.2.1, which a rule keeps off the tunnel, and
# carry a mark, which keeps them from redsocks' redirection.
ip -n "$client" route add default via 192.0.2.2 table 100
ip -n "$client" rule add from 192.0.2.1 lookup 100 pref 100
cat >"$work/free.json" <<EOF
{"log": {"loglevel": "warning"},
 "inbounds": [{"listen": "127.0.0.1", "port": $free_port, "protocol": "socks",
               "settings": {"auth": "noauth", "udp": true, "ip": "127.0.0.1"}}],
 "outbounds": [{"protocol": "freedom", "sendThrough": "192.0.2.1",
                "streamSettings": {"sockopt": {"mark": $free_mark}}}]}
EOF
ip netns exec "$client" setsid v2ray -config "$work/free.json" </dev/null >"$work/free.log" 2>&1 &
for socks in $free_port $core_port; do
    cat >"$work/redsocks-$socks.conf" <<EOF
base { log_debug = off; log_info = off; log = stderr; daemon = off; redirector = iptables; }
redsocks { local_ip = 127.0.0.1; local_port = $redsocks_port; ip = 127.0.0.1; port = $socks; type = socks5; }
EOF
done
sleep 1

iperf() { # extra iperf3 options...; prints Mbit/s of the receiver
    ip netns exec "$client" iperf3 -c 198.51.100.10 -t "$seconds" -J "$@" 2>/dev/null |
        python3 -c 'import json,sys; print("%.0f" % (json.load(sys.stdin)["end"]["sum_received"]["bits_per_second"] / 1e6))'
}

ticks() { # utime + stime of a process, all its threads
    awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}

in_client() { # comm: the first process of that name in the client namespace
    for p in $(ip netns pids "$client"); do
        [ "$(cat /proc/$p/comm 2>/dev/null)" = "$1" ] && echo "$p"
    done | head -1
}

start_tunnel() { # socks port [programs the system lacks]; sets pid
    rm -f "$work/in" "$work/out"
    mkfifo "$work/in"
    sleep 100000 >"$work/in" &
    feeder=$!
    QUOLVA_FAKE_PKEXEC_NETNS=$client QUOLVA_FAKE_PKEXEC_WITHOUT=${2-} \
        "$pkexec" "$helper" up $$ "$1" tunnel 198.51.100.1 <"$work/in" >"$work/out" 2>"$work/err" &
    helper_pid=$!
    for _ in $(seq 1 50); do
        grep -q READY "$work/out" 2>/dev/null && break
        sleep 0.1
    done
    grep -q READY "$work/out" || { cat "$work/err" >&2; exit 1; }
    pid=$(in_client quolva-tun-forw)
}

stop_tunnel() {
    kill "$feeder"
    wait "$helper_pid" 2>/dev/null
    feeder=""
    helper_pid=""
}

redirect=(OUTPUT -p tcp -d 198.51.100.10 -m mark ! --mark $free_mark -j REDIRECT --to-ports $redsocks_port)
start_redsocks() { # socks port; sets pid
    ip netns exec "$client" setsid redsocks -c "$work/redsocks-$1.conf" </dev/null >"$work/redsocks.log" 2>&1 &
    for _ in $(seq 1 50); do
        ip netns exec "$client" ss -Hlnt "sport = :$redsocks_port" | grep -q . && break
        sleep 0.1
    done
    ip netns exec "$client" iptables -t nat -A "${redirect[@]}"
    pid=$(in_client redsocks)
}

stop_redsocks() {
    ip netns exec "$client" iptables -t nat -D "${redirect[@]}"
    kill "$pid"
    while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
}

hz=$(getconf CLK_TCK)
measure() { # path: appends "path up down cpu_up cpu_down" to results
    local path=$1 t0 t1 t2 w0 w1 w2 up down
    t0=$(ticks "$pid")
    w0=$(date +%s.%N)
    up=$(iperf)
    t1=$(ticks "$pid")
    w1=$(date +%s.%N)
    down=$(iperf -R)
    t2=$(ticks "$pid")
    w2=$(date +%s.%N)
    awk -v p="$path" -v u="$up" -v d="$down" -v a=$((t1 - t0)) -v b=$((t2 - t1)) -v hz="$hz" \
        -v w0="$w0" -v w1="$w1" -v w2="$w2" \
        'BEGIN { printf "%s %s %s %.1f %.1f\n", p, u, d, 100 * a / hz / (w1 - w0), 100 * b / hz / (w2 - w1) }' \
        >>"$work/results"
    tail -1 "$work/results"
}

echo "run path up-Mbit/s down-Mbit/s cpu%-up cpu%-down"
for run in $(seq 1 "$runs"); do
    echo "direct $(iperf) $(iperf -R) - -" >>"$work/results"
    echo "$run $(tail -1 "$work/results")"
    for path in ${PATHS:-fwd-free fwd-dev-free fwd-nft-free redsocks-free \
        fwd-core fwd-dev-core fwd-nft-core redsocks-core}; do
        port=$free_port
        [[ $path == *-core ]] && port=$core_port
        case $path in
        fwd-nft-*) start_tunnel $port iptables ;;
        fwd-*) start_tunnel $port ;;
        redsocks-*) start_redsocks $port ;;
        esac
        if [[ $path == fwd-dev-* ]]; then
            ip netns exec "$client" iptables -t nat -D OUTPUT -o quolva0 -p tcp -j DNAT \
                --to-destination 198.18.0.2:7301
        fi
        echo "$run $(measure $path)"
        case $path in
        fwd-*) stop_tunnel ;;
        redsocks-*) stop_redsocks ;;
        esac
    done
done

echo
python3 - "$work/results" <<'EOF'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    path, *figures = line.split()
    rows.setdefault(path, []).append([None if f == "-" else float(f) for f in figures])
med = {}
for path, runs in rows.items():
    cols = list(zip(*runs))
    med[path] = [None if c[0] is None else statistics.median(c) for c in cols]
print("medians of %d runs" % len(rows["direct"]))
print("%-14s %9s %9s %7s %7s %11s %11s" % ("path", "up Mbit/s", "down", "CPU% up", "down", "%/Gbit up", "down"))
per = {}
for path, (up, down, cu, cd) in med.items():
    if cu is None:
        print("%-14s %9.0f %9.0f %7s %7s %11s %11s" % (path, up, down, "-", "-", "-", "-"))
        continue
    per[path] = (cu / (up / 1000), cd / (down / 1000))
    print("%-14s %9.0f %9.0f %7.1f %7.1f %11.1f %11.1f" % (path, up, down, cu, cd, *per[path]))
for core in ("free", "core"):
    r = "redsocks-" + core
    for f in ("fwd-" + core, "fwd-dev-" + core, "fwd-nft-" + core):
        if f not in per or r not in per:
            continue
        print("%s/%s: throughput up %.2f, down %.2f; CPU per Gbit/s up %.2f, down %.2f" % (
            f, r, med[f][0] / med[r][0], med[f][1] / med[r][1], per[f][0] / per[r][0], per[f][1] / per[r][1]))
EOF

[ "${FLOOD:-1}" = 1 ] || exit 0
# First connects that never complete, then a stream of short connections (which also uses up the
# core's own local ports towards its server for a minute).
start_tunnel $core_port
ip netns exec "$client" setpriv --reuid=nobody --regid=nogroup --clear-groups \
    /usr/bin/python3 "$flood" syn 198.51.100.10 65535
ip netns exec "$client" curl -s -m 5 -o /dev/null -w 'a connection after it: %{time_total} s\n' \
    http://198.51.100.10:8080/
ip netns exec "$client" setpriv --reuid=nobody --regid=nogroup --clear-groups \
    /usr/bin/python3 "$flood" rate 198.51.100.10 "$((seconds * 4))"
echo "after it: fwd RSS $(awk '/VmRSS/ { print $2 " kB" }' "/proc/$pid/status")," \
    "peak $(awk '/VmHWM/ { print $2 " kB" }' "/proc/$pid/status")"
stop_tunnel
