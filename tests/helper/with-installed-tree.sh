#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# Installs a build tree with `cmake --install` into a temporary prefix (the
# echo helper gets its capability there, the window's program none), copies a
# test program into its bin/ so that it finds the helper as the window does,
# and runs it there:
#
#   with-installed-tree.sh BUILD_DIR PROGRAM [ARGS...]
#       in a private network namespace of its own with loopback up and
#       ping_group_range "1 0", as root (the program drops to nobody itself).
#       10.9.9.9 is silent: the namespace reaches it from 10.9.9.1 over a veth
#       link whose other end has no address, with a fixed neighbour entry so
#       that no address resolution fails and nothing answers or reports.
#       fd00:9::9 is silent the same way, from fd00:9::1; q0 also has the
#       link-local fe80::1. IPv6 addresses are added without duplicate
#       address detection, so that none waits to be usable.
#   with-installed-tree.sh --router MODE BUILD_DIR PROGRAM [ARGS...]
#       through with-router.sh MODE (which switches to nobody)
#
# The prefix is removed afterwards; QUORVANE_PREFIX names it for the program.
set -euo pipefail
skip=77
router_mode=""
if [ "${1:-}" = "--router" ]; then
  router_mode=$2
  shift 2
fi
build=$1
program=$2
shift 2

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: installing with the helper's capability and switching to nobody need root"
  exit $skip
fi
# The system's tools live in /usr/sbin and /sbin, which an ordinary user's
# PATH may leave out (Debian's does).
export PATH="$PATH:/usr/sbin:/sbin"
for tool in setcap getcap setpriv unshare ip; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit $skip; }
done

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
chmod 755 "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
cp "$program" "$prefix/bin/"
installed="$prefix/bin/$(basename "$program")"
export QUORVANE_PREFIX=$prefix

status=0
if [ -n "$router_mode" ]; then
  "$(dirname "$0")/../routed/with-router.sh" "$router_mode" "$installed" "$@" || status=$?
else
  unshare --net -- sh -c 'ip link set lo up && sysctl -qw net.ipv4.ping_group_range="1 0" &&
    ip link add q0 type veth peer name q1 && ip addr add 10.9.9.1/24 dev q0 &&
    ip addr add fd00:9::1/64 dev q0 nodad && ip addr add fe80::1/64 dev q0 nodad &&
    ip link set q0 up && ip link set q1 up &&
    ip neigh replace 10.9.9.9 lladdr 02:00:00:00:09:09 dev q0 nud permanent &&
    ip -6 neigh replace fd00:9::9 lladdr 02:00:00:00:09:09 dev q0 nud permanent && exec "$@"' \
    sh "$installed" "$@" || status=$?
fi
exit $status
