#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# Runs a test command in a private network namespace wired to a router and a
# host namespace of its own:
#
#   client 10.50.1.1 --veth-- 10.50.1.2 router 10.50.2.1 --veth-- 10.50.2.2 host
#                                                                  10.50.2.3 (drops echoes)
#
# The host namespace also answers at 10.50.2.4 and 10.50.2.6, drops the echo
# requests to 10.50.2.13 and 10.50.2.14 as it does those to 10.50.2.3, and
# holds 10.50.2.53, a name server that never answers: everything sent to it
# is dropped, so a lookup there waits for the resolver's own time-out.
#
# The router answers 10.50.3.3 with "unreachable" and sets TTL 1 on packets
# forwarded to 10.50.2.9, so that it sends "time exceeded" for them. No
# machine has 10.50.1.7: the client's own stack reports it unreachable after
# 100 ms. When QUORVANE_ICMP_FORGER names the forger, it runs as root in the
# host namespace and answers every request to 10.50.2.5 with forged answers
# from 10.50.2.66 before the true reply (TTL 99); the kernel's own replies
# from 10.50.2.5 are dropped. When QUORVANE_BLIND_SPRAYER names the blind
# sprayer, it runs as root beside the program and sprays guessed answers for
# the silent 10.50.2.3 once the program writes what to guess into the file
# QUORVANE_SPRAY_ORDERS names. When QUORVANE_HOSTILE_HOST names the hostile
# host program, the network gains addresses no other test uses: in the host
# namespace a hostile host 10.50.2.7 that forges answers for the silent
# 10.50.2.20-27 once it sees a request (it knows the list: 10.50.2.20 just
# before it, 10.50.2.21-27 just after), 10.50.2.8 that floods the requester
# with ICMP errors once it sees one, and 10.50.2.100-120, answered 300 ms late;
# on the router 10.50.3.8, for which the router sends an unreachable that
# quotes only 8 bytes of the request.
#
# Beside it, an IPv6 network of the same shape (every address without
# duplicate address detection, no link-local address made by the kernel):
#
#   client fd50:1::1 --veth-- fd50:1::2 router fd50:2::1 --veth-- fd50:2::2 host
#          fe80::1 (c0)       fe80::2 (r0)       fe80::3 (r1)      fe80::4 (h0)
#
# The host answers fd50:2::2 and fd50:2::4 and drops the echo requests to
# fd50:2::3. The router answers fd50:3::3 with "unreachable" (no route) and
# fd50:3::4 with "unreachable" (prohibited), and sets hop limit 1 on packets
# forwarded to fd50:2::9, so that it sends "time exceeded" for them; it sends
# its ICMPv6 errors without a rate limit. No machine has fd50:1::7: the
# client's own stack reports it unreachable after 100 ms. The client's only
# interface besides loopback is c0, so that a link-local address without a
# zone goes out of it.
#
# The program runs in a mount namespace of its own whose /etc/hosts adds
# "fd50:2::4 v6only.quorvane.test" to the system's, a name with an IPv6
# address only, and whose /etc/nsswitch.conf looks names up in that file
# alone, never at a name server. When QUORVANE_BLIND_SPRAYER names the blind
# sprayer, a second one watches c0 for echo requests to the silent fd50:2::3
# and sprays guessed answers for each (a reply from fd50:2::3, errors from
# fd50:1::2 quoting it) for 1500 ms; it appends a line per request it sprayed
# for to the file QUORVANE_SPRAY6_REPORT names.
#
# usage: with-router.sh MODE PROGRAM [ARGS...]
#   root                  run PROGRAM as root (raw ICMP socket)
#   user                  run as nobody, ping sockets allowed for every group
#   user-with-capability  run a copy of PROGRAM that has cap_net_raw as nobody,
#                         without ping sockets (how an installed copy runs)
#   user-without-ping     run as nobody, no ping sockets, no capability
set -euo pipefail
skip=77

if [ "${1:-}" = "--inside" ]; then
  shift
  mode=$1
  shift
  children=()
  copy_dir=""
  # The router's and the host's namespaces, with their links and nft tables,
  # go with their helper processes; the client's goes with this script and
  # the program it runs.
  cleanup() {
    if [ ${#children[@]} -gt 0 ]; then
      kill "${children[@]}" 2>/dev/null || true
      wait "${children[@]}" 2>/dev/null || true
    fi
    if [ -n "$copy_dir" ]; then rm -rf "$copy_dir"; fi
    if [ -n "${orders:-}" ]; then rm -f "$orders"; fi
    if [ -n "${report6:-}" ]; then rm -f "$report6"; fi
    if [ -n "${hosts:-}" ]; then rm -f "$hosts"; fi
    if [ -n "${nsswitch:-}" ]; then rm -f "$nsswitch"; fi
  }
  trap cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP

  own_netns=$(readlink "/proc/$$/ns/net")
  # Starts a helper that holds a network namespace of its own and stores its
  # pid in the variable named $1 once the helper is in it: links moved there
  # before then would stay here. The helper dies with this script, however it
  # ends.
  start_netns_helper() {
    setpriv --pdeathsig KILL -- unshare --net -- sleep 300 &
    local pid=$! waited=0 netns
    children+=("$pid")
    while :; do
      netns=$(readlink "/proc/$pid/ns/net" 2>/dev/null) || netns=""
      if [ -n "$netns" ] && [ "$netns" != "$own_netns" ]; then break; fi
      if ! kill -0 "$pid" 2>/dev/null || [ "$waited" -ge 500 ]; then
        echo "with-router.sh: a helper did not get a network namespace of its own" >&2
        exit 1
      fi
      sleep 0.01
      waited=$((waited + 1))
    done
    printf -v "$1" '%s' "$pid"
  }
  start_netns_helper router_pid
  start_netns_helper host_pid
  in_router() { nsenter -t "$router_pid" -n "$@"; }
  in_host() { nsenter -t "$host_pid" -n "$@"; }

  ip link set lo up
  ip link add c0 type veth peer name r0
  ip link set r0 netns "$router_pid"
  ip addr add 10.50.1.1/24 dev c0
  # No link-local address of the kernel's making, which would wait for
  # duplicate address detection: the IPv6 part below adds its own.
  ip link set dev c0 addrgenmode none
  ip link set c0 up
  ip route add 10.50.0.0/16 via 10.50.1.2
  sysctl -qw net.ipv4.neigh.c0.mcast_solicit=1 net.ipv4.neigh.c0.retrans_time_ms=100
  sysctl -qw net.ipv6.neigh.c0.mcast_solicit=1 net.ipv6.neigh.c0.retrans_time_ms=100

  in_router ip link set lo up
  in_router ip addr add 10.50.1.2/24 dev r0
  in_router ip link set dev r0 addrgenmode none
  in_router ip link set r0 up
  in_router ip link add r1 type veth peer name h0
  in_router ip link set h0 netns "$host_pid"
  in_router ip addr add 10.50.2.1/24 dev r1
  in_router ip link set dev r1 addrgenmode none
  in_router ip link set r1 up
  in_router sysctl -qw net.ipv4.ip_forward=1
  in_router ip route add unreachable 10.50.3.3
  in_router nft -f - <<'NFT'
table ip quorvane_test {
  chain prerouting {
    type filter hook prerouting priority -150; policy accept;
    ip daddr 10.50.2.9 ip ttl set 1
  }
}
NFT

  in_host ip link set lo up
  in_host ip addr add 10.50.2.2/24 dev h0
  in_host ip addr add 10.50.2.3/24 dev h0
  in_host ip addr add 10.50.2.5/24 dev h0
  for address in 10.50.2.4 10.50.2.6 10.50.2.13 10.50.2.14 10.50.2.53; do
    in_host ip addr add "$address/24" dev h0
  done
  in_host ip link set dev h0 addrgenmode none
  in_host ip link set h0 up
  in_host ip route add default via 10.50.2.1
  in_host nft -f - <<'NFT'
table ip quorvane_test {
  chain input {
    type filter hook input priority 0; policy accept;
    ip daddr { 10.50.2.3, 10.50.2.13, 10.50.2.14 } icmp type echo-request drop
    ip daddr 10.50.2.53 drop
  }
  chain output {
    type filter hook output priority 0; policy accept;
    ip saddr 10.50.2.5 ip ttl != 99 icmp type echo-reply drop
  }
}
NFT

  # IPv6: every address with nodad, so that it is usable at once.
  ip -6 addr add fd50:1::1/64 dev c0 nodad
  ip -6 addr add fe80::1/64 dev c0 nodad
  in_router sysctl -qw net.ipv6.conf.all.forwarding=1 net.ipv6.icmp.ratelimit=0
  in_router ip -6 addr add fd50:1::2/64 dev r0 nodad
  in_router ip -6 addr add fe80::2/64 dev r0 nodad
  in_router ip -6 addr add fd50:2::1/64 dev r1 nodad
  in_router ip -6 addr add fe80::3/64 dev r1 nodad
  for address in fd50:2::2 fd50:2::3 fd50:2::4; do
    in_host ip -6 addr add "$address/64" dev h0 nodad
  done
  in_host ip -6 addr add fe80::4/64 dev h0 nodad
  ip -6 route add fd50::/16 via fd50:1::2
  in_host ip -6 route add default via fd50:2::1
  in_router ip -6 route add unreachable fd50:3::3/128
  in_router ip -6 route add prohibit fd50:3::4/128
  in_router ip -6 neigh replace fd50:2::9 lladdr 02:00:00:00:00:09 dev r1 nud permanent
  in_router nft -f - <<'NFT'
table ip6 quorvane_test {
  chain prerouting {
    type filter hook prerouting priority -150; policy accept;
    ip6 daddr fd50:2::9 ip6 hoplimit set 1
  }
}
NFT
  in_host nft -f - <<'NFT'
table ip6 quorvane_test {
  chain input {
    type filter hook input priority 0; policy accept;
    ip6 daddr fd50:2::3 icmpv6 type echo-request drop
  }
}
NFT
  if [ -n "${QUORVANE_ICMP_FORGER:-}" ]; then
    ready=$(mktemp)
    in_host "$QUORVANE_ICMP_FORGER" 10.50.2.5 10.50.2.66 1000 280 >"$ready" 2>/dev/null &
    children+=("$!")
    for _ in $(seq 100); do grep -q S "$ready" && break; sleep 0.05; done
    started=$(cat "$ready")
    rm -f "$ready"
    [[ $started == *S* ]] || { echo "the forger did not start" >&2; exit 1; }
  fi
  if [ -n "${QUORVANE_BLIND_SPRAYER:-}" ]; then
    # The blind attacker runs here, as root, and sprays once the program
    # under test writes its identifier and sequences into the orders file.
    orders=$(mktemp)
    chmod 666 "$orders"
    export QUORVANE_SPRAY_ORDERS=$orders
    "$QUORVANE_BLIND_SPRAYER" "$orders" 10.50.1.1 10.50.2.3 10.50.1.2 1500 >/dev/null 2>&1 &
    children+=("$!")
    # Over IPv6 it needs no orders: it takes the identifier and sequence of
    # each request to the silent host from c0, but never its data.
    report6=$(mktemp)
    chmod 644 "$report6"
    export QUORVANE_SPRAY6_REPORT=$report6
    ready=$(mktemp)
    "$QUORVANE_BLIND_SPRAYER" --watch c0 fd50:1::1 fd50:2::3 fd50:1::2 1500 "$report6" >"$ready" 2>/dev/null &
    children+=("$!")
    for _ in $(seq 100); do grep -q S "$ready" && break; sleep 0.05; done
    started=$(cat "$ready")
    rm -f "$ready"
    [[ $started == *S* ]] || { echo "the IPv6 blind sprayer did not start" >&2; exit 1; }
  fi
  if [ -n "${QUORVANE_HOSTILE_HOST:-}" ]; then
    hostile=$QUORVANE_HOSTILE_HOST
    # Runs a hostile host's role in the background; waits until it listens.
    start_hostile() {
      local ready started
      ready=$(mktemp)
      "$@" >"$ready" &
      children+=("$!")
      for _ in $(seq 100); do grep -q S "$ready" && break; sleep 0.05; done
      started=$(cat "$ready")
      rm -f "$ready"
      [[ $started == *S* ]] || { echo "the hostile host ($*) did not start" >&2; exit 1; }
    }
    in_host ip addr add 10.50.2.7/24 dev h0
    in_host ip addr add 10.50.2.8/24 dev h0
    for i in $(seq 20 27) $(seq 100 120); do in_host ip addr add "10.50.2.$i/24" dev h0; done
    in_host nft -f - <<'NFT'
table ip quorvane_hostile {
  chain input {
    type filter hook input priority 0; policy accept;
    ip daddr 10.50.2.20-10.50.2.27 icmp type echo-request drop
  }
  chain output {
    type filter hook output priority 0; policy accept;
    ip saddr 10.50.2.100-10.50.2.120 ip ttl != 99 icmp type echo-reply drop
  }
}
NFT
    in_router ip addr add 10.50.3.8/32 dev lo
    in_router nft -f - <<'NFT'
table ip quorvane_hostile {
  chain output {
    type filter hook output priority 0; policy accept;
    ip saddr 10.50.3.8 icmp type echo-reply drop
  }
}
NFT
    start_hostile nsenter -t "$host_pid" -n "$hostile" forge 10.50.2.7 10.50.2.7 2 500 \
      -1:10.50.2.20 $(for i in $(seq 21 27); do echo "$((i - 20)):10.50.2.$i"; done)
    start_hostile nsenter -t "$host_pid" -n "$hostile" flood 10.50.2.8 1000000 3300
    start_hostile nsenter -t "$host_pid" -n "$hostile" late 10.50.2.100 21 300
    start_hostile nsenter -t "$router_pid" -n "$hostile" quote8 10.50.3.8 10.50.1.2
  fi
  # The address 10.50.2.9 has a neighbour entry so the router needs no
  # address resolution before it looks at the TTL.
  in_router ip neigh replace 10.50.2.9 lladdr 02:00:00:00:00:09 dev r1 nud permanent

  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all --)
  case "$mode" in
    root)
      as_user=() ;;
    user)
      sysctl -qw net.ipv4.ping_group_range="0 2147483647" ;;
    user-with-capability)
      sysctl -qw net.ipv4.ping_group_range="1 0"
      copy_dir=$(mktemp -d)
      program="$copy_dir/$(basename "$1")"
      cp "$1" "$program"
      shift
      set -- "$program" "$@"
      chmod 755 "$copy_dir" "$program"
      setcap cap_net_raw+ep "$program" ;;
    user-without-ping)
      sysctl -qw net.ipv4.ping_group_range="1 0" ;;
    *) echo "unknown mode $mode" >&2; exit 2 ;;
  esac
  # The name with an IPv6 address only, for the program's eyes alone. Names
  # are looked up in the hosts file only: no name server is reachable from
  # here, and one that cannot be asked would leave open whether the name has
  # an IPv4 address too; a name the file lacks is not found at once.
  hosts=$(mktemp)
  nsswitch=$(mktemp)
  cat /etc/hosts >"$hosts"
  echo "fd50:2::4 v6only.quorvane.test" >>"$hosts"
  { grep -v '^hosts:' /etc/nsswitch.conf 2>/dev/null || true; echo "hosts: files"; } >"$nsswitch"
  chmod 644 "$hosts" "$nsswitch"
  # In the background, so that a signal ends this script at once and the
  # cleanup stops the program before the network goes.
  unshare --mount --propagation private -- \
    sh -c 'mount --bind "$0" /etc/hosts && mount --bind "$1" /etc/nsswitch.conf && shift && exec "$@"' \
    "$hosts" "$nsswitch" "${as_user[@]}" "$@" &
  program_pid=$!
  children=("$program_pid" "${children[@]}")
  status=0
  wait "$program_pid" || status=$?
  exit "$status"
fi

# Root of a user namespace of its own (an ordinary user's reduced run) may
# neither load the router's nft rules nor give a file a capability that holds
# outside it: only the initial namespace's root will do.
if [ "$(id -u)" -ne 0 ] || ! grep -qE '^ *0 +0 +4294967295$' /proc/self/uid_map; then
  echo "SKIPPED: the routed network and the switch to an ordinary user need root"
  exit $skip
fi
# The system's tools live in /usr/sbin and /sbin, which an ordinary user's
# PATH may leave out (Debian's does).
export PATH="$PATH:/usr/sbin:/sbin"
for tool in nft nsenter setpriv setcap ip unshare mount; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit $skip; }
done
exec unshare --net -- "$0" --inside "$@"
