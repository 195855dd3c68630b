#!/bin/bash
# Two network namespaces for the tunnel tests and the benchmark, joined by one veth pair:
#
#   client qtc-ID: 192.0.2.1/24 and fd00:51::1/64, default route via 192.0.2.2; a proxy core with
#                  a SOCKS inbound on 127.0.0.1:SOCKS_PORT and a vmess outbound to the server; its
#                  resolv.conf names the LAN's resolvers fd00:51::2 and 192.0.2.2
#   server qts-ID: 192.0.2.2/24 and fd00:51::2/64, a resolver on 192.0.2.2 answering with the
#                  caller's address; on lo 198.51.100.1 (the proxy server) and 198.51.100.10 (a
#                  host answering HTTP on 8080 and DNS on 53 with the caller's address)
#
# Only documentation ranges are used, and nothing leaves the two namespaces.
#
#   lab.sh up ID DIR [SOCKS_PORT]   create them, start the servers; logs and configs go to DIR
#   lab.sh down ID                  stop every process in them and remove them
#   lab.sh sweep                    remove the namespaces of test runs (numeric ID) that are gone
set -u
export PATH=/usr/sbin:/usr/bin:/sbin:/bin

cmd=${1-}
id=${2-}
if [ "$cmd" = sweep ]; then
    for ns in $(ip netns list 2>/dev/null | awk '{ print $1 }' | grep -E '^qtc-[0-9]+$'); do
        pid=${ns#qtc-}
        [ -d "/proc/$pid" ] || "$0" down "$pid"
    done
    exit 0
fi
[[ $id =~ ^[a-z0-9]{1,8}$ ]] || {
    echo "lab.sh: the id must be 1 to 8 lower-case letters or digits" >&2
    exit 2
}
client=qtc-$id
server=qts-$id
here=$(dirname "$(readlink -f "$0")")

down() {
    rm -rf "/etc/netns/$client"
    for ns in "$client" "$server"; do
        if ip netns list | grep -qw "^$ns"; then
            pids=$(ip netns pids "$ns")
            [ -n "$pids" ] && kill $pids 2>/dev/null
            for _ in 1 2 3 4 5 6 7 8 9 10; do
                [ -z "$(ip netns pids "$ns")" ] && break
                sleep 0.2
            done
            pids=$(ip netns pids "$ns")
            [ -n "$pids" ] && kill -KILL $pids 2>/dev/null
            ip netns delete "$ns" 2>/dev/null
        fi
    done
    return 0
}

wait_port() { # ns proto address port
    for _ in $(seq 1 50); do
        if ip netns exec "$1" ss -Hln"$2" "src $3" "sport = :$4" 2>/dev/null | grep -q .; then
            return 0
        fi
        sleep 0.1
    done
    echo "lab.sh: nothing listens on $3:$4 in $1" >&2
    return 1
}

up() {
    local dir=$1 socks=${2-10809}
    mkdir -p "$dir" || return 1
    down
    ip netns add "$client" && ip netns add "$server" || return 1
    ip link add "qc$id" type veth peer name "qs$id" || return 1
    ip link set "qc$id" netns "$client" && ip link set "qs$id" netns "$server" || return 1
    ip -n "$client" link set lo up
    ip -n "$server" link set lo up
    ip -n "$client" addr add 192.0.2.1/24 dev "qc$id"
    ip -n "$server" addr add 192.0.2.2/24 dev "qs$id"
    ip -n "$server" addr add 198.51.100.1/32 dev lo
    ip -n "$server" addr add 198.51.100.10/32 dev lo
    # No duplicate address detection: the link-local route would otherwise appear a moment later
    # and make a route table taken before it differ from one taken after.
    ip netns exec "$client" sh -c "echo 0 >/proc/sys/net/ipv6/conf/qc$id/accept_dad" 2>/dev/null
    ip netns exec "$server" sh -c "echo 0 >/proc/sys/net/ipv6/conf/qs$id/accept_dad" 2>/dev/null
    ip -n "$client" addr add fd00:51::1/64 dev "qc$id" nodad
    ip -n "$server" addr add fd00:51::2/64 dev "qs$id" nodad
    ip -n "$client" link set "qc$id" up
    ip -n "$server" link set "qs$id" up
    ip -n "$client" route add default via 192.0.2.2 || return 1
    # "ip netns exec" shows programs in the client namespace this file as /etc/resolv.conf.
    mkdir -p "/etc/netns/$client" &&
        printf 'nameserver fd00:51::2\nnameserver 192.0.2.2\noptions timeout:2 attempts:1\n' \
            >"/etc/netns/$client/resolv.conf" || return 1

    local uuid
    uuid=$(cat /proc/sys/kernel/random/uuid)
    cat >"$dir/server.json" <<EOF
{"log": {"loglevel": "warning"},
 "inbounds": [{"listen": "198.51.100.1", "port": 10086, "protocol": "vmess",
               "settings": {"clients": [{"id": "$uuid", "alterId": 0}]}}],
 "outbounds": [{"protocol": "freedom"}]}
EOF
    cat >"$dir/client.json" <<EOF
{"log": {"loglevel": "warning"},
 "inbounds": [{"listen": "127.0.0.1", "port": $socks, "protocol": "socks",
               "settings": {"auth": "noauth", "udp": true, "ip": "127.0.0.1"}}],
 "outbounds": [{"protocol": "vmess",
                "settings": {"vnext": [{"address": "198.51.100.1", "port": 10086,
                                        "users": [{"id": "$uuid", "alterId": 0}]}]}}]}
EOF
    ip netns exec "$server" setsid v2ray -config "$dir/server.json" </dev/null >"$dir/server.log" 2>&1 &
    ip netns exec "$server" setsid python3 "$here/peer_server.py" 198.51.100.10 </dev/null \
        >"$dir/peer.log" 2>&1 &
    ip netns exec "$server" setsid python3 "$here/peer_server.py" 192.0.2.2 </dev/null \
        >"$dir/resolver.log" 2>&1 &
    ip netns exec "$client" setsid v2ray -config "$dir/client.json" </dev/null >"$dir/client.log" 2>&1 &
    wait_port "$server" t 198.51.100.1 10086 && wait_port "$server" t 198.51.100.10 8080 &&
        wait_port "$server" u 198.51.100.10 53 && wait_port "$server" u 192.0.2.2 53 &&
        wait_port "$client" t 127.0.0.1 "$socks"
}

case $cmd in
up)
    up "${3:?a folder for the logs}" "${4-10809}" || {
        down
        exit 1
    }
    ;;
down) down ;;
*)
    echo "usage: lab.sh up|down ID [DIR [SOCKS_PORT]]" >&2
    exit 2
    ;;
esac
