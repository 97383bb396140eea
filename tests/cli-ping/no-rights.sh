#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# quorvane-ping from a build tree as nobody without ping sockets and without
# an installed helper: exit status 2, the window's advice on standard error,
# no result and no --output file. Run by with-router.sh user-without-ping.
#
# usage: no-rights.sh PROGRAM
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

printf 'loop : 127.0.0.1\r\n' >PClist.txt
for format in "" --json "--openmetrics --output metrics.prom"; do
  # shellcheck disable=SC2086 # the options are words
  timeout 20 "$program" $format >out 2>err
  status=$?
  [ "$status" -eq 2 ] || fail "${format:-lines}: exit status $status, not 2"
  [ ! -s out ] || fail "${format:-lines}: stdout not empty: $(cat out)"
  grep -q 'Quorvane cannot send ICMP echo requests' err || fail "${format:-lines}: no advice: $(cat err)"
  grep -qF 'net.ipv4.ping_group_range="0 2147483647"' err || fail "${format:-lines}: advice lacks the sysctl"
  [ ! -e metrics.prom ] || fail "${format:-lines}: metrics.prom written"
done
[ "$failures" -eq 0 ] || exit 1
echo "refused as it should be (as $(id -un))"
