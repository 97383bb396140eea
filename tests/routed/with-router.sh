#!/usr/bin/env bash
# Runs a test command in a private network namespace wired to a router and a
# host namespace of its own:
#
#   client 10.50.1.1 --veth-- 10.50.1.2 router 10.50.2.1 --veth-- 10.50.2.2 host
#                                                                  10.50.2.3 (drops echoes)
#
# The router answers 10.50.3.3 with "unreachable" and sets TTL 1 on packets
# forwarded to 10.50.2.9, so that it sends "time exceeded" for them. No
# machine has 10.50.1.7: the client's own stack reports it unreachable after
# 100 ms. When QUORVANE_ICMP_FORGER names the forger, it runs as root in the
# host namespace and answers every request to 10.50.2.5 with forged answers
# from 10.50.2.66 before the true reply (TTL 99); the kernel's own replies
# from 10.50.2.5 are dropped.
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
  router_pid=""
  host_pid=""
  forger_pid=""
  cleanup() { kill $router_pid $host_pid $forger_pid 2>/dev/null || true; }
  trap cleanup EXIT
  unshare --net sleep 300 & router_pid=$!
  unshare --net sleep 300 & host_pid=$!
  sleep 0.2
  in_router() { nsenter -t "$router_pid" -n "$@"; }
  in_host() { nsenter -t "$host_pid" -n "$@"; }

  ip link set lo up
  ip link add c0 type veth peer name r0
  ip link set r0 netns "$router_pid"
  ip addr add 10.50.1.1/24 dev c0
  ip link set c0 up
  ip route add 10.50.0.0/16 via 10.50.1.2
  sysctl -qw net.ipv4.neigh.c0.mcast_solicit=1 net.ipv4.neigh.c0.retrans_time_ms=100

  in_router ip link set lo up
  in_router ip addr add 10.50.1.2/24 dev r0
  in_router ip link set r0 up
  in_router ip link add r1 type veth peer name h0
  in_router ip link set h0 netns "$host_pid"
  in_router ip addr add 10.50.2.1/24 dev r1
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
  in_host ip link set h0 up
  in_host ip route add default via 10.50.2.1
  in_host nft -f - <<'NFT'
table ip quorvane_test {
  chain input {
    type filter hook input priority 0; policy accept;
    ip daddr 10.50.2.3 icmp type echo-request drop
  }
  chain output {
    type filter hook output priority 0; policy accept;
    ip saddr 10.50.2.5 ip ttl != 99 icmp type echo-reply drop
  }
}
NFT
  if [ -n "${QUORVANE_ICMP_FORGER:-}" ]; then
    ready=$(mktemp)
    in_host "$QUORVANE_ICMP_FORGER" 10.50.2.5 10.50.2.66 1000 280 >"$ready" 2>/dev/null & forger_pid=$!
    for _ in $(seq 100); do grep -q S "$ready" && break; sleep 0.05; done
    grep -q S "$ready" || { echo "the forger did not start" >&2; exit 1; }
    rm -f "$ready"
  fi
  # The address 10.50.2.9 has a neighbour entry so the router needs no
  # address resolution before it looks at the TTL.
  in_router ip neigh replace 10.50.2.9 lladdr 02:00:00:00:00:09 dev r1 nud permanent

  case "$mode" in
    root)
      "$@" ;;
    user)
      sysctl -qw net.ipv4.ping_group_range="0 2147483647"
      setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all -- "$@" ;;
    user-with-capability)
      sysctl -qw net.ipv4.ping_group_range="1 0"
      copy_dir=$(mktemp -d)
      trap 'cleanup; rm -rf "$copy_dir"' EXIT
      program="$copy_dir/$(basename "$1")"
      cp "$1" "$program"
      shift
      chmod 755 "$copy_dir" "$program"
      setcap cap_net_raw+ep "$program"
      setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all -- "$program" "$@" ;;
    user-without-ping)
      sysctl -qw net.ipv4.ping_group_range="1 0"
      setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all -- "$@" ;;
    *) echo "unknown mode $mode" >&2; exit 2 ;;
  esac
  exit $?
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: the routed network and the switch to an ordinary user need root"
  exit $skip
fi
for tool in nft nsenter setpriv setcap ip; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit $skip; }
done
exec unshare --net -- "$0" --inside "$@"
