#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# Input quorvane-ping refuses: each case ends with exit status 2, one line on
# standard error, nothing on standard output, and the --output file as it was.
# Run as root in a private network namespace (the unreadable list is read as
# nobody).
#
# usage: bad-input.sh PROGRAM
set -uo pipefail
program=$1
failures=0
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: reading a list as nobody needs root"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cd "$work" || exit 1

fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

printf 'loop : 127.0.0.1\r\n' >good.txt
printf 'secret : 127.0.0.1\r\n' >unreadable.txt
chmod 600 unreadable.txt
printf 'loop : 127.0.0.1\r\nbinary \0 : 127.0.0.2\r\n' >binary.txt
head -c 131073 /dev/zero | tr '\0' '\n' >too-many.txt
mkdir folder.txt
chmod 644 good.txt binary.txt too-many.txt

# what | who runs it | the words the message holds | arguments
cases=(
  "missing list|root|could not read the host list \"missing.txt\": no such file|-f missing.txt"
  "folder as list|root|could not read the host list \"folder.txt\"|-f folder.txt"
  "unreadable list|nobody|could not read the host list \"unreadable.txt\": Permission denied|-f unreadable.txt"
  "too many entries|root|too many entries (more than 131072)|-f too-many.txt"
  "binary list|root|it holds NUL bytes|-f binary.txt"
  "default list missing|root|could not read the host list \"PClist.txt\": no such file|"
  "unknown option|root|unknown option --colour|--colour -f good.txt"
  "unknown short option|root|unknown option -x|-x -f good.txt"
  "time-out 0|root|from 1 to 60000, not \"0\"|-t 0 -f good.txt"
  "time-out too long|root|from 1 to 60000, not \"60001\"|-t 60001 -f good.txt"
  "time-out not a number|root|not \"3s\"|-t 3s -f good.txt"
  "time-out missing|root|option -t needs a value|-f good.txt -t"
  "json and openmetrics|root|--json and --openmetrics exclude each other|--json --openmetrics -f good.txt"
  "output without openmetrics|root|--output goes with --openmetrics|--json -f good.txt"
  "export of no kind|root|--export takes prometheus or smokeping, not \"nagios\"|--export nagios -f good.txt"
  "export with hosts|root|--export takes only -f FILE|--export prometheus 127.0.0.1"
)
for row in "${cases[@]}"; do
  IFS='|' read -r what who words arguments <<<"$row"
  printf 'old\n' >out.prom
  chmod 666 out.prom
  runner=()
  [ "$who" = nobody ] && runner=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  # --output is asked for in every case where the command line allows it.
  extra=(--openmetrics --output out.prom)
  case "$arguments" in *--json* | *--export* | *--openmetrics*) extra=() ;; esac
  [ "$what" = "output without openmetrics" ] && extra=(--output out.prom)
  # shellcheck disable=SC2086 # the arguments are words
  timeout 20 "${runner[@]}" "$program" "${extra[@]}" $arguments >out 2>err
  status=$?
  [ "$status" -eq 2 ] || fail "$what: exit status $status, not 2"
  [ ! -s out ] || fail "$what: stdout not empty: $(head -c 200 out)"
  [ "$(wc -l <err)" -eq 1 ] || fail "$what: not one line on stderr: $(cat err)"
  grep -qF -- "$words" err || fail "$what: stderr lacks \"$words\": $(cat err)"
  [ "$(cat out.prom)" = old ] || fail "$what: the --output file changed"
done

# A link another user planted in a shared sticky folder, in place of the
# output file: root's run refuses to write through it, and its target stays.
mkdir -m 1777 shared
printf 'target\n' >target.prom
setpriv --reuid=65534 --regid=65534 --clear-groups -- ln -s "$work/target.prom" shared/metrics.prom
timeout 20 "$program" --openmetrics --output shared/metrics.prom -f good.txt >out 2>err
status=$?
[ "$status" -eq 2 ] || fail "planted link: exit status $status, not 2"
[ "$(cat target.prom)" = target ] || fail "planted link: its target was written"
grep -qF 'could not write "shared/metrics.prom"' err || fail "planted link: stderr: $(cat err)"

# An output file nobody may write, while nobody may ping (ping sockets for
# every group, in this private namespace only): the run happens, the write is
# refused, the file stays.
sysctl -qw net.ipv4.ping_group_range="0 2147483647"
printf 'old\n' >readonly.prom
chmod 444 readonly.prom
timeout 20 setpriv --reuid=65534 --regid=65534 --clear-groups -- "$program" --openmetrics --output readonly.prom \
  -f good.txt >out 2>err
status=$?
[ "$status" -eq 2 ] || fail "read-only output: exit status $status, not 2"
[ "$(cat readonly.prom)" = old ] || fail "read-only output: the file changed"
grep -qF 'could not write "readonly.prom": Permission denied' err || fail "read-only output: stderr: $(cat err)"
[ ! -s out ] || fail "read-only output: stdout not empty"
for left in .readonly.prom.*; do
  [ -e "$left" ] && fail "read-only output: a temporary file was left: $left"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all ${#cases[@]} cases passed"
