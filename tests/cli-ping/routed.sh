#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# quorvane-ping over the routed test network (run by with-router.sh, directly
# or through with-installed-tree.sh): answering hosts, silent ones, one the
# router reports unreachable and a name that does not resolve. The lines, the
# JSON and the exit status are exact (round trips aside); each run ends
# within one time-out and a margin.
#
# usage: routed.sh [PROGRAM]   (default: quorvane-ping of the installed tree
#                               that QUORVANE_PREFIX names)
set -uo pipefail
program=${1:-${QUORVANE_PREFIX:-}/bin/quorvane-ping}
limit_ms=1500
margin_ms=1500
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# Over the helper the program itself holds nothing: the installed helper
# sends for it.
if [ "${QUORVANE_EXPECT_SOCKET:-}" = helper ] && [ -n "$(getcap "$program" 2>/dev/null)" ]; then
  fail "$program carries a capability: $(getcap "$program")"
fi

# Runs the program with a bound, keeping stdout, stderr, status and time.
run() {
  local start end
  start=$(date +%s%N)
  timeout 30 "$program" "$@" >out 2>err
  status=$?
  end=$(date +%s%N)
  elapsed_ms=$(((end - start) / 1000000))
}

expect_run() {  # what, wanted status, then the arguments
  local what=$1 want=$2
  shift 2
  run "$@"
  [ "$status" -eq "$want" ] || fail "$what: exit status $status, not $want (stderr: $(cat err))"
  [ "$elapsed_ms" -le $((limit_ms + margin_ms)) ] ||
    fail "$what: took $elapsed_ms ms, more than one time-out ($limit_ms ms) and $margin_ms ms"
  [ ! -s err ] || fail "$what: stderr not empty: $(cat err)"
}

printf '%s\r\n' \
  'loop : 127.0.0.1' \
  'host : 10.50.2.2' \
  'silent : 10.50.2.3' \
  'four : 10.50.2.4' \
  'silent 13 : 10.50.2.13' \
  'six : 10.50.2.6' \
  'silent 14 : 10.50.2.14' \
  'beyond the router : 10.50.3.3' \
  'no name : no-such-host.invalid' >PClist.txt

# Round trips vary; everything else is exact.
wanted_lines='loop : 127.0.0.1  On  N ms
host : 10.50.2.2  On  N ms
silent : 10.50.2.3  Off
four : 10.50.2.4  On  N ms
silent 13 : 10.50.2.13  Off
six : 10.50.2.6  On  N ms
silent 14 : 10.50.2.14  Off
beyond the router : 10.50.3.3  On  N ms
no name : no-such-host.invalid  Off
given : given  Off
127.0.0.1 : 127.0.0.1  On  N ms'
printf 'given : given\n' >>PClist.txt
expect_run "lines" 1 -t "$limit_ms" -f PClist.txt 127.0.0.1
got=$(sed -E 's/  On  [0-9]+\.[0-9] ms$/  On  N ms/' out)
[ "$got" = "$wanted_lines" ] || fail "lines: got
$(cat out)"

wanted_json='{"alias":"loop","address":"127.0.0.1","status":"On","rtt_ms":N,"ttl":64,"kind":"reply"}
{"alias":"host","address":"10.50.2.2","status":"On","rtt_ms":N,"ttl":63,"kind":"reply"}
{"alias":"silent","address":"10.50.2.3","status":"Off","rtt_ms":null,"ttl":null,"kind":"timeout"}
{"alias":"four","address":"10.50.2.4","status":"On","rtt_ms":N,"ttl":63,"kind":"reply"}
{"alias":"silent 13","address":"10.50.2.13","status":"Off","rtt_ms":null,"ttl":null,"kind":"timeout"}
{"alias":"six","address":"10.50.2.6","status":"On","rtt_ms":N,"ttl":63,"kind":"reply"}
{"alias":"silent 14","address":"10.50.2.14","status":"Off","rtt_ms":null,"ttl":null,"kind":"timeout"}
{"alias":"beyond the router","address":"10.50.3.3","status":"On","rtt_ms":N,"ttl":64,"kind":"unreachable"}
{"alias":"no name","address":"no-such-host.invalid","status":"Off","rtt_ms":null,"ttl":null,"kind":"error"}
{"alias":"given","address":"given","status":"Off","rtt_ms":null,"ttl":null,"kind":"error"}'
expect_run "json" 1 --json -t "$limit_ms"
got=$(sed -E 's/"rtt_ms":[0-9]+\.[0-9]{3}/"rtt_ms":N/' out)
[ "$got" = "$wanted_json" ] || fail "json: got
$(cat out)"

# Standard error on a terminal: the hosts done out of all, wiped at the end;
# the results on standard output are the same.
if command -v script >/dev/null; then
  script -qec "timeout 30 $program -t $limit_ms >tty-out" typescript >/dev/null 2>&1
  grep -q ' / 10 hosts' typescript || fail "no progress on a terminal: $(cat -A typescript)"
  [ "$(sed -E 's/  On  [0-9]+\.[0-9] ms$/  On  N ms/' tty-out)" = "$(sed -n 1,10p <<<"$wanted_lines")" ] ||
    fail "lines with a terminal: $(cat tty-out)"
else
  fail "script (bsdutils) is not installed: no terminal for the progress"
fi

# Every host answers: 0. The list from standard input, hosts after it.
printf 'loop : 127.0.0.1\nhost : 10.50.2.2\n' >answering.txt
expect_run "all On" 0 -t "$limit_ms" -f - 10.50.2.6 <answering.txt
got=$(sed -E 's/  On  [0-9]+\.[0-9] ms$/  On  N ms/' out)
[ "$got" = "loop : 127.0.0.1  On  N ms
host : 10.50.2.2  On  N ms
10.50.2.6 : 10.50.2.6  On  N ms" ] || fail "all On: got
$(cat out)"

# OpenMetrics into a file: replaced whole, one series per host.
echo old >metrics.prom
expect_run "openmetrics" 1 --openmetrics --output metrics.prom -t "$limit_ms"
[ ! -s out ] || fail "openmetrics --output: stdout not empty"
[ "$(grep -c '^quorvane_host_up{' metrics.prom)" -eq 10 ] || fail "openmetrics: not 10 quorvane_host_up series"
grep -qx 'quorvane_host_up{alias="silent 13",address="10.50.2.13"} 0' metrics.prom || fail "openmetrics: silent 13 not 0"
grep -qx 'quorvane_host_up{alias="host",address="10.50.2.2"} 1' metrics.prom || fail "openmetrics: host not 1"
[ "$(tail -n 1 metrics.prom)" = "# EOF" ] || fail "openmetrics: does not end in # EOF"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s) (as $(id -un), over $program)"
  exit 1
fi
echo "all passed (as $(id -un), over $program)"
