#!/bin/bash
# The tunnel helper, run as root:
#
#   quolva-tun.sh up <app pid> <socks port> tunnel|bypass [server IPv4 address ...]
#
# Runs the forwarder, which creates the TUN interface quolva0 and carries its traffic into the
# local SOCKS port; sends all IPv4 traffic into it while the given server addresses keep their
# physical route, sends the system's own DNS resolvers into it too, and keeps IPv6 from going
# around the tunnel. With "tunnel" the public DNS servers go through the tunnel, with "bypass"
# they keep the physical route; when the network goes away and comes back, those physical routes
# are set again through the way out that there is then. Prints READY once all of it stands.
# Standard input closing, SIGTERM, or the app's process ending takes everything down again.
# Diagnostics go to standard error as "quolva-tun: <reason>".
#
# Killed outright, it still leaves nothing behind: the interface is not persistent, so the kernel
# removes it, and every route through it, when the forwarder's handle closes; a watcher that
# outlives this script removes the rest (the routes that keep addresses outside the tunnel, the
# IPv6 block, the firewall exception and the redirect, in iptables or nftables) and the lock file.

set -u
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
export LC_ALL=C
umask 022

readonly TUN=quolva0
readonly TUN_NET=198.18.0.1/30 # benchmarking range: never a real destination
readonly LISTEN_ADDR=198.18.0.2 # where the forwarder takes the tunnel's TCP connections
# The forwarder's listener takes the tunnel's TCP connections as new connections coming in
# through the interface; a firewall that drops those (ufw's default) must let them through.
readonly ACCEPT_RULE=(INPUT -i "$TUN" -d "$LISTEN_ADDR/32" -p tcp -j ACCEPT)
# Local programs' TCP connections into the tunnel go straight to the forwarder's other listener
# instead of through the device (much less work per byte); they arrive through the loopback
# device, which firewalls let in. iptables' nat table takes the translation where it can, else a
# table of our own in nftables; with neither they take the device.
readonly REDIRECT_RULE=(OUTPUT -o "$TUN" -p tcp -j DNAT --to-destination "$LISTEN_ADDR:7301")
readonly NFT_TABLE=(ip quolva)
# Added and replaced in one transaction (a table left by an earlier helper goes first).
readonly NFT_REDIRECT="add table ${NFT_TABLE[*]}
delete table ${NFT_TABLE[*]}
table ${NFT_TABLE[*]} {
    chain output {
        type nat hook output priority -100; policy accept;
        oifname \"$TUN\" meta l4proto tcp dnat to $LISTEN_ADDR:7301
    }
}"
readonly RT_PROTO=151 # every route added here carries this tag, so cleanup removes exactly those
readonly MAX_SERVERS=256
readonly DEFAULT_PUBLIC_DNS="8.8.8.8 8.8.4.4 1.1.1.1 1.0.0.1"

say() { printf 'quolva-tun: %s\n' "$*" >&2; }
fail() {
    say "$*"
    exit 1
}

fwd_pid=""
watch_fd=""
resolved_set=0
cleanup() {
    trap - EXIT TERM INT HUP
    if [ -n "$fwd_pid" ]; then
        kill -TERM "$fwd_pid" 2>/dev/null
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            kill -0 "$fwd_pid" 2>/dev/null || break
            sleep 0.2
        done
        kill -KILL "$fwd_pid" 2>/dev/null
    fi
    if [ "$resolved_set" = 1 ]; then
        resolvectl revert "$TUN" >/dev/null 2>&1
    fi
    remove_routes
    close_firewall
    # The watcher removes them once more, and then the lock file.
    [ -n "$watch_fd" ] && exec {watch_fd}>&-
}
remove_routes() {
    ip -4 route flush table main proto "$RT_PROTO" >/dev/null 2>&1
    ip -6 route flush table main proto "$RT_PROTO" >/dev/null 2>&1
}
have() { command -v "$1" >/dev/null; }
open_firewall() {
    # The exception is for a firewall kept in iptables (ufw's); in nftables an accept in a table of
    # our own would not overrule another table's drop.
    if have iptables; then
        iptables -w 5 -I "${ACCEPT_RULE[@]}" 2>/dev/null || say "cannot add the firewall exception for $TUN"
        iptables -w 5 -t nat -I "${REDIRECT_RULE[@]}" 2>/dev/null && return 0
    fi
    have nft && printf '%s\n' "$NFT_REDIRECT" | nft -f - >/dev/null 2>&1
}
close_firewall() {
    if have iptables; then
        while iptables -w 5 -D "${ACCEPT_RULE[@]}" 2>/dev/null; do :; done
        while iptables -w 5 -t nat -D "${REDIRECT_RULE[@]}" 2>/dev/null; do :; done
    fi
    if have nft; then
        nft delete table "${NFT_TABLE[@]}" >/dev/null 2>&1
    fi
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

# ---- arguments, each checked before it is used ----

is_decimal() { [[ $1 =~ ^[1-9][0-9]{0,9}$ ]]; }
readonly OCTET='(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])'
is_ipv4() { [[ $1 =~ ^$OCTET\.$OCTET\.$OCTET\.$OCTET$ ]]; }
# A destination that a host route may be pinned for: not "this network", loopback, the tunnel's
# own range, multicast or reserved.
is_routable() {
    local first=${1%%.*}
    ((first != 0 && first != 127 && first < 224)) && [[ $1 != 198.18.0.* ]]
}
# An IPv6 address that a host route may be given: hexadecimal groups, not loopback, link-local
# (those need their interface), multicast or unspecified.
is_routable6() {
    [[ $1 =~ ^[0-9a-fA-F:]{2,39}$ ]] && [[ $1 == *:*:* || $1 == *::* ]] || return 1
    local lower=${1,,}
    [[ $lower != ::1 && $lower != :: && $lower != fe[89ab]* && $lower != ff* ]]
}

[ $# -ge 4 ] || fail "usage: quolva-tun.sh up <pid> <socks port> tunnel|bypass [address ...]"
[ "$1" = up ] || fail "unknown command: $1"
app_pid=$2
socks_port=$3
dns_mode=$4
shift 4

is_decimal "$app_pid" && ((app_pid <= 4194304)) || fail "invalid process id: $app_pid"
is_decimal "$socks_port" && ((socks_port <= 65535)) || fail "invalid SOCKS port: $socks_port"
[ "$dns_mode" = tunnel ] || [ "$dns_mode" = bypass ] || fail "invalid DNS mode: $dns_mode"
[ $# -le "$MAX_SERVERS" ] || fail "too many server addresses: $#"
servers=()
for a in "$@"; do
    is_ipv4 "$a" || fail "invalid server address: $a"
    is_routable "$a" || fail "server address cannot be routed: $a"
    servers+=("$a")
done

# The public DNS servers can be named for test networks; they are checked like the arguments.
public_dns=()
for a in ${QUOLVA_TUN_PUBLIC_DNS-$DEFAULT_PUBLIC_DNS}; do
    is_ipv4 "$a" && is_routable "$a" || fail "invalid public DNS server: $a"
    public_dns+=("$a")
done

# Start time of a process, so that a reused process id is not taken for the app.
proc_start() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    # shellcheck disable=SC2086
    set -- $stat
    printf '%s\n' "${20}"
}
app_start=$(proc_start "$app_pid") || fail "process $app_pid is not running"

[ "$(id -u)" = 0 ] || fail "must run as root"
[ -c /dev/net/tun ] || fail "the kernel has no TUN device (/dev/net/tun)"
command -v ip >/dev/null || fail "the ip tool (iproute2) is missing"

here=$(dirname "$(readlink -f "$0")")
forwarder=$here/quolva-tun-forward
[ -x "$forwarder" ] || fail "forwarder not found: $forwarder"
# Root runs only what no one but root can change: the forwarder and every folder above it, so
# that nobody can swap the file between this check and its start.
root_only() { # path: owned by root, writable by neither group nor others
    local uid mode
    read -r uid mode < <(stat -L -c '%u %a' "$1" 2>/dev/null) || return 1
    [ "$uid" = 0 ] && (((8#$mode & 8#022) == 0))
}
root_only_folder() { # a folder as root_only, or root's sticky one like /tmp: no one else can
    local uid mode     # rename or remove root's entries in it
    read -r uid mode < <(stat -L -c '%u %a' "$1" 2>/dev/null) || return 1
    [ "$uid" = 0 ] && { (((8#$mode & 8#022) == 0)) || (((8#$mode & 8#1000) != 0)); }
}
root_only "$forwarder" || fail "forwarder must be owned by root and writable by no one else: $forwarder"
folder=$here
while :; do
    root_only_folder "$folder" ||
        fail "the forwarder's folder must be owned by root and writable by no one else: $folder"
    [ "$folder" = / ] && break
    folder=$(dirname "$folder")
done

# One helper per network namespace. The lock file is removed when the helper's last process
# ends, so a lock taken on a file that is gone by then does not count.
lock=/run/quolva-tun.$(stat -L -c %i /proc/self/ns/net).lock
locked=0
for _ in 1 2 3; do
    exec 9>>"$lock" || fail "cannot open the lock file $lock"
    # A helper that was just stopped may still be clearing up: it holds the lock till then.
    flock -w 10 9 || fail "another tunnel helper is running"
    if [ "$(stat -L -c %d:%i /proc/self/fd/9)" = "$(stat -c %d:%i "$lock" 2>/dev/null)" ]; then
        locked=1
        break
    fi
    exec 9>&-
done
[ "$locked" = 1 ] || fail "cannot take the lock $lock"

# What an earlier helper may have left: a persistent interface of an older version, routes, the
# firewall exception, the redirect.
ip link delete dev "$TUN" >/dev/null 2>&1
remove_routes
close_firewall

# The watcher holds the lock and the read end of a pipe whose only writer is this script; when
# the pipe closes, however this script ended, it removes what the kernel does not, then the lock
# file. It runs in a session of its own, so a signal to this script's group leaves it running.
exec {watch_fd}> >(
    exec 3<&0 </dev/null >/dev/null 2>&1
    exec setsid bash -c '
        trap "" HUP INT TERM
        read -r _ <&3
        ip -4 route flush table main proto "$1"
        ip -6 route flush table main proto "$1"
        # The two rules and the table come as one word each (their own words hold no spaces).
        if command -v iptables >/dev/null; then
            while iptables -w 5 -D $3; do :; done
            while iptables -w 5 -t nat -D $4; do :; done
        fi
        if command -v nft >/dev/null; then
            nft delete table $5
        fi
        rm -f "$2"' quolva-tun-watch "$RT_PROTO" "$lock" "${ACCEPT_RULE[*]}" "${REDIRECT_RULE[*]}" \
        "${NFT_TABLE[*]}"
)

# ---- the physical routes of the addresses that stay outside the tunnel ----

# Prints "via GW dev DEV" (or "dev DEV") of the route the kernel takes now to an address.
current_route() {
    ip -4 route get "$1" 2>/dev/null | awk '
        NR == 1 {
            if ($1 == "local" || $1 == "broadcast" || $1 == "multicast" || $1 == "unreachable" ||
                $1 == "prohibit" || $1 == "blackhole") exit 1
            for (i = 1; i < NF; i++) {
                if ($i == "via") via = $(i + 1)
                if ($i == "dev") dev = $(i + 1)
            }
            if (dev == "" || dev == "'"$TUN"'") exit 1
            if (via != "") printf "via %s ", via
            printf "dev %s\n", dev
        }'
}

pinned=()
pin_list=("${servers[@]}")
[ "$dns_mode" = bypass ] && pin_list+=("${public_dns[@]}")
for a in "${pin_list[@]}"; do
    route=$(current_route "$a") || fail "no route to $a outside the tunnel"
    pinned+=("$a $route")
done

# ---- the system's own DNS resolvers ----

# A resolver on the local network has a route more specific than the tunnel's, so its queries
# would leave in clear: each one gets a host route into the tunnel (IPv4) or is made unreachable
# (IPv6, which the tunnel does not carry), unless it is to stay outside anyway.
resolved_runs=0
if command -v resolvectl >/dev/null && resolvectl status >/dev/null 2>&1 &&
    [ "$(stat -L -c %i /proc/self/ns/net)" = "$(stat -L -c %i /proc/1/ns/net 2>/dev/null)" ]; then
    resolved_runs=1 # it sees this interface only in the host's own network namespace
fi
system_resolvers() {
    awk '$1 == "nameserver" { print $2 }' /etc/resolv.conf 2>/dev/null
    # systemd-resolved's own servers, global and per link ("Link 2 (eth0): 192.0.2.53 ...").
    if [ "$resolved_runs" = 1 ]; then
        resolvectl dns 2>/dev/null | sed 's/^[^:]*://' | tr ' ' '\n'
    fi
}
resolvers4=()
resolvers6=()
while read -r a; do
    a=${a%%#*} # a TLS server name, if any
    a=${a%%%*} # a link-local scope, if any
    [ -n "$a" ] || continue
    if is_ipv4 "$a"; then
        is_routable "$a" || continue
        [[ " ${pin_list[*]} ${resolvers4[*]} " == *" $a "* ]] && continue
        resolvers4+=("$a")
    elif is_routable6 "$a"; then
        [[ " ${resolvers6[*]} " == *" $a "* ]] || resolvers6+=("$a")
    fi
done < <(system_resolvers | head -n 64)

# ---- the forwarder and its interface ----

# The forwarder creates the interface, which lasts as long as the forwarder has it open.
coproc FWD { exec 9>&- {watch_fd}>&- && exec "$forwarder" --tun "$TUN" --socks-port "$socks_port" --address "$LISTEN_ADDR" </dev/null; }
fwd_pid=$FWD_PID
fwd_line=""
read -r -t 10 -u "${FWD[0]}" fwd_line
if [ "$fwd_line" != forwarding ]; then
    # The forwarder has said why on standard error; only a silent hang needs words here.
    kill -0 "$fwd_pid" 2>/dev/null && fail "the forwarder did not start in time"
    exit 1
fi
if [ -e "/proc/sys/net/ipv6/conf/$TUN/disable_ipv6" ]; then
    echo 1 >"/proc/sys/net/ipv6/conf/$TUN/disable_ipv6"
fi
ip addr add "$TUN_NET" dev "$TUN" || fail "cannot give $TUN its address"
ip addr add "$LISTEN_ADDR/32" dev "$TUN" || fail "cannot give $TUN its address"
open_firewall
ip link set dev "$TUN" mtu 1500 up || fail "cannot bring $TUN up"
echo 0 >"/proc/sys/net/ipv4/conf/$TUN/rp_filter" 2>/dev/null

# ---- routes ----

add_route() {
    local out
    out=$(ip "$@" proto "$RT_PROTO" 2>&1) && return 0
    [[ $out == *"File exists"* ]] && return 0 # a route of the user's stays in charge
    fail "cannot add route $*: $out"
}

for entry in "${pinned[@]}"; do
    # shellcheck disable=SC2086
    add_route -4 route add ${entry%% *}/32 ${entry#* }
done
for a in "${resolvers4[@]}"; do
    add_route -4 route add "$a/32" dev "$TUN"
done
add_route -4 route add 0.0.0.0/1 dev "$TUN"
add_route -4 route add 128.0.0.0/1 dev "$TUN"

# IPv6 is not carried by the tunnel, so it must not bypass it either: every global destination
# becomes unreachable, which programs notice at once and answer by using IPv4.
if [ -e /proc/net/if_inet6 ] && [ "$(cat /proc/sys/net/ipv6/conf/all/disable_ipv6 2>/dev/null)" != 1 ]; then
    for prefix in ::/1 8000::/1 2000::/3; do
        add_route -6 route add unreachable "$prefix" metric 1
    done
    for a in "${resolvers6[@]}"; do
        add_route -6 route add unreachable "$a/128" metric 1
    done
fi

# With "tunnel", systemd-resolved must ask through the tunnel: its per-link DNS servers on quolva0,
# for every name, so no query leaves by another link. (It sends a link's queries out of that link,
# which is also why "bypass" leaves resolved as it is.) Only in the host's own network namespace,
# where resolved sees this interface.
if [ "$dns_mode" = tunnel ] && [ "$resolved_runs" = 1 ]; then
    resolved_set=1
    resolvectl dns "$TUN" "${public_dns[@]}" >/dev/null 2>&1 &&
        resolvectl domain "$TUN" '~.' >/dev/null 2>&1 &&
        resolvectl default-route "$TUN" yes >/dev/null 2>&1 ||
        fail "cannot set the tunnel's DNS servers in systemd-resolved"
fi

echo READY

# ---- wait for the end ----

# The way out for an address now: its own route when that is not the tunnel, else the default
# route of lowest metric that is not the tunnel. Prints "via GW dev DEV" (or "dev DEV").
way_out() {
    local route
    route=$(current_route "$1") && [ -n "$route" ] && {
        echo "$route"
        return 0
    }
    ip -4 route show default 2>/dev/null | awk -v tun="$TUN" '
        {
            via = ""; dev = ""; metric = 0
            for (i = 1; i < NF; i++) {
                if ($i == "via") via = $(i + 1)
                if ($i == "dev") dev = $(i + 1)
                if ($i == "metric") metric = $(i + 1)
            }
            if (dev == "" || dev == tun) next
            if (best == "" || metric < best_metric) {
                best = (via != "" ? "via " via " " : "") "dev " dev
                best_metric = metric
            }
        }
        END { if (best == "") exit 1; print best }'
}

# A link that goes down takes the pinned routes with it, and when the network comes back (through
# the same gateway or another) nothing brings them back: the core's own traffic to its servers
# would then go into the tunnel. So they are pinned again once there is a way out.
repin_lost_routes() {
    local present entry a route
    present=$'\n'$(ip -4 route show proto "$RT_PROTO" 2>/dev/null)$'\n' || return 0
    for entry in "${pinned[@]}"; do
        a=${entry%% *}
        [[ $present == *$'\n'"$a via "* || $present == *$'\n'"$a dev "* ]] && continue
        route=$(way_out "$a") || continue
        # shellcheck disable=SC2086
        ip -4 route replace "$a/32" $route proto "$RT_PROTO" 2>/dev/null
    done
}

while :; do
    read -r -t 1 _
    rc=$?
    # 0: a line (ignored), above 128: the second passed, else: standard input is closed.
    if ((rc > 0 && rc <= 128)); then
        exit 0
    fi
    repin_lost_routes
    if [ "$(proc_start "$app_pid")" != "$app_start" ]; then
        exit 0
    fi
    if ! kill -0 "$fwd_pid" 2>/dev/null; then
        fail "the forwarder stopped"
    fi
done
