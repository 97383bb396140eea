#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# Aliases with quotes, backslashes, non-ASCII letters, control characters and
# bytes that are not UTF-8 come out valid in every format: one result line per
# host, JSON that parses to the alias, OpenMetrics that promtool accepts and
# whose labels read back as the alias, a file_sd document and a Smokeping
# Targets section. Run in a private network namespace (loopback only).
#
# usage: formats.sh PROGRAM
set -uo pipefail
program=$1
for tool in python3 promtool; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

printf '%s\r\n' \
  'plain : 127.0.0.1' \
  'say "hi" : 127.0.0.2' \
  'back\slash\\ : 127.0.0.3' \
  'Müller straße ✓ : 127.0.0.4' \
  $'tab\there bell\a esc\e del\x7f cr\rmid : 127.0.0.5' \
  $'latin1 \xe9t\xe9 \xff\xfe : 127.0.0.6' \
  'same : 127.0.0.7' 'same : 127.0.0.7' >PClist.txt

timeout 30 "$program" -t 1000 >lines.txt 2>err
status=$?
[ "$status" -eq 0 ] || fail "lines: exit status $status: $(cat err)"
[ "$(wc -l <lines.txt)" -eq 8 ] || fail "lines: not one line per host: $(cat -A lines.txt)"
LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]' lines.txt && fail "lines: control characters: $(cat -A lines.txt)"

timeout 30 "$program" -t 1000 --json >lines.json 2>err || fail "json: exit status $?: $(cat err)"
timeout 30 "$program" -t 1000 --openmetrics >metrics.prom 2>err || fail "openmetrics: exit status $?: $(cat err)"
promtool check metrics <metrics.prom >promtool.txt 2>&1 || fail "promtool check metrics: $(cat promtool.txt)"
timeout 30 "$program" --export prometheus >targets.json 2>err || fail "export prometheus: exit status $?"
timeout 30 "$program" --export smokeping >Targets 2>err || fail "export smokeping: exit status $?"

python3 - <<'PY' || failures=$((failures + 1))
import json, re, sys
raw = open("PClist.txt", "rb").read().split(b"\r\n")[:-1]
aliases = [line.split(b" : ")[0].decode("utf-8", "replace") for line in raw]
problems = []
got = [json.loads(line)["alias"] for line in open("lines.json", encoding="utf-8", newline="").read().split("\n")[:-1]]
if got != aliases:
    problems.append(f"json aliases {got!r} != {aliases!r}")
series = {}
for line in open("metrics.prom", encoding="utf-8", newline="").read().split("\n"):
    m = re.fullmatch(r'quorvane_host_up\{alias="((?:[^"\\\n]|\\[\\"n])*)",address="([^"]*)"\} ([01])', line)
    if m:
        alias = re.sub(r'\\(.)', lambda e: {"n": "\n"}.get(e.group(1), e.group(1)), m.group(1))
        series.setdefault(alias, 0)
        series[alias] += 1
if sorted(series) != sorted(set(aliases)) or any(n != 1 for n in series.values()):
    problems.append(f"openmetrics series {series!r}")
groups = json.load(open("targets.json", encoding="utf-8"))
if [g["labels"]["alias"] for g in groups] != aliases:
    problems.append(f"file_sd aliases {[g['labels']['alias'] for g in groups]!r}")
smoke = open("Targets", encoding="utf-8", newline="").read()
names = re.findall(r"^\+ (.*)$", smoke, re.M)
if len(names) != len(aliases) or len(set(names)) != len(names) or not all(
        re.fullmatch(r"[A-Za-z][A-Za-z0-9_-]*", n) for n in names):
    problems.append(f"smokeping names {names!r}")
if re.search(r"[\x00-\x09\x0b-\x1f\x7f]", smoke):
    problems.append("smokeping: control characters")
titles = re.findall(r"^title = (.*)$", smoke, re.M)[1:]
if len(titles) != len(aliases):
    problems.append(f"smokeping titles {titles!r}")
for p in problems:
    print("FAILED:", p)
sys.exit(1 if problems else 0)
PY

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all formats valid"
