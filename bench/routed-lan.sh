#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
#
# Runs a benchmark in a private network namespace wired to a router namespace
# of its own, so that its traffic reaches no other network:
#
#   benchmark 10.50.1.1, fd50:1::1 (lan0) --veth-- (r0) 10.50.1.2, fd50:1::2 router
#
# Behind the router, the office LAN of the benchmarks: of 10.50.2.1 ..
# 10.50.2.254 the router itself answers the 26 addresses 10.50.2.1, .11, ..,
# .251 (they are its own); the other 228 are silent, and so is every address
# of 10.64.0.0/14 (the 100,000-host list): the router drops echo requests to
# them without a word, as a LAN drops those to machines that are switched off.
# The same over IPv6 in fd50:2::/64: the router owns fd50:2::1, ::11, ..,
# ::251 and drops requests to every other address of the /64. The IPv6
# addresses are made without duplicate address detection (nodad), so that
# they are usable at once. Both namespaces go when the benchmark ends.
#
# usage: routed-lan.sh PROGRAM [ARGS...]   (as root)
set -euo pipefail
skip=77

if [ "${1:-}" = "--inside" ]; then
  shift
  router_pid=""
  cleanup() {
    if [ -n "$router_pid" ]; then
      kill "$router_pid" 2>/dev/null || true
      wait "$router_pid" 2>/dev/null || true
    fi
  }
  trap cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM

  own_netns=$(readlink /proc/$$/ns/net)
  # The router's namespace is held by a sleeping child that dies with us;
  # the link moves there only once the child is in it.
  setpriv --pdeathsig KILL -- unshare --net -- sleep 3600 &
  router_pid=$!
  for _ in $(seq 500); do
    netns=$(readlink "/proc/$router_pid/ns/net" 2>/dev/null) || netns=""
    [ -n "$netns" ] && [ "$netns" != "$own_netns" ] && break
    kill -0 "$router_pid" 2>/dev/null || { echo "routed-lan.sh: the router did not start" >&2; exit 1; }
    sleep 0.01
  done
  [ "$netns" != "$own_netns" ] || { echo "routed-lan.sh: no namespace for the router" >&2; exit 1; }
  in_router() { nsenter -t "$router_pid" -n "$@"; }

  ip link set lo up
  ip link add lan0 type veth peer name r0
  ip link set r0 netns "$router_pid"
  ip addr add 10.50.1.1/24 dev lan0
  ip link set lan0 up
  ip route add 10.50.2.0/24 via 10.50.1.2
  ip route add 10.64.0.0/14 via 10.50.1.2
  ip -6 addr add fd50:1::1/64 dev lan0 nodad

  in_router ip link set lo up
  in_router ip addr add 10.50.1.2/24 dev r0
  in_router ip link set r0 up
  in_router ip -6 addr add fd50:1::2/64 dev r0 nodad
  for k in $(seq 1 10 251); do
    in_router ip addr add "10.50.2.$k/32" dev lo
    in_router ip -6 addr add "fd50:2::$k/128" dev lo nodad
  done
  # Nothing is forwarded and nothing is reported: requests to an address the
  # router does not own end here, before any route or address resolution.
  in_router sysctl -qw net.ipv4.ip_forward=0
  in_router sysctl -qw net.ipv6.conf.all.forwarding=0
  in_router nft -f - <<'NFT'
table ip quorvane_bench {
  chain prerouting {
    type filter hook prerouting priority -150; policy accept;
    ip daddr { 10.50.2.0/24, 10.64.0.0/14 } fib daddr type != local drop
  }
}
table ip6 quorvane_bench {
  chain prerouting {
    type filter hook prerouting priority -150; policy accept;
    ip6 daddr fd50:2::/64 fib daddr type != local drop
  }
}
NFT
  # An IPv6 route through the router is taken once the link carries and
  # the kernel has made the on-link route of lan0's prefix.
  for _ in $(seq 200); do
    ip -6 route add fd50:2::/64 via fd50:1::2 dev lan0 2>/dev/null && break
    sleep 0.01
  done
  ip -6 route show fd50:2::/64 | grep -q . || { echo "routed-lan.sh: no IPv6 route to the router" >&2; exit 1; }
  # The router answers our pings without a rate limit; the silent hosts need
  # no neighbour entries, since nothing is sent on to them.
  "$@" &
  program_pid=$!
  status=0
  wait "$program_pid" || status=$?
  exit "$status"
fi

if [ "$(id -u)" -ne 0 ] || ! grep -qE '^ *0 +0 +4294967295$' /proc/self/uid_map; then
  echo "SKIPPED: the routed network needs root"
  exit $skip
fi
for tool in nft nsenter setpriv ip unshare; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit $skip; }
done
exec unshare --net -- "$0" --inside "$@"
