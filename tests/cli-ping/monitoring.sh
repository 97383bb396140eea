#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# quorvane-ping's output read by the monitoring programs of Debian's packages,
# started here in the routed test network's client namespace (with-router.sh
# root), listening on loopback only:
# - promtool check metrics accepts the OpenMetrics output;
# - prometheus-node-exporter's textfile collector serves quorvane_host_up for
#   each alias;
# - Prometheus, configured with the README's own scrape example and fed the
#   exported file_sd file, and the blackbox exporter report probe_success 1
#   for the answering hosts and 0 for the silent ones.
# Every wait is bounded.
#
# usage: monitoring.sh PROGRAM
set -uo pipefail
program=$1
readme=$(cd "$(dirname "$0")/../.." && pwd)/README.md
for tool in promtool prometheus prometheus-node-exporter prometheus-blackbox-exporter python3; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
children=()
cleanup() {
  if [ ${#children[@]} -gt 0 ]; then
    kill "${children[@]}" 2>/dev/null
    wait "${children[@]}" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# GET on loopback; prints the body, fails on anything but 200.
get() {
  python3 -c 'import sys, urllib.request; sys.stdout.write(urllib.request.urlopen(sys.argv[1], timeout=2).read().decode())' "$1" 2>/dev/null
}
# Waits up to $1 seconds for the command after it to succeed.
await() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.5
  done
}

printf '%s\r\n' \
  'router side : 10.50.2.2' \
  'four : 10.50.2.4' \
  'silent : 10.50.2.3' \
  'silent 13 : 10.50.2.13' \
  'say "hi" \ back : 10.50.2.6' >PClist.txt

# --- promtool
timeout 30 "$program" -t 1000 --openmetrics >metrics.prom 2>err
[ $? -eq 1 ] || fail "openmetrics run: exit status not 1: $(cat err)"
promtool check metrics <metrics.prom >promtool.txt 2>&1 || fail "promtool check metrics: $(cat promtool.txt)"

# --- node exporter's textfile collector
mkdir textfile
timeout 30 "$program" -t 1000 --openmetrics --output textfile/quorvane.prom 2>err
prometheus-node-exporter --collector.disable-defaults --collector.textfile \
  --collector.textfile.directory="$work/textfile" --web.listen-address=127.0.0.1:9100 >node.log 2>&1 &
children+=("$!")
node_serves() { get http://127.0.0.1:9100/metrics >node.txt; }
if await 20 node_serves; then
  grep -q '^node_textfile_scrape_error 0$' node.txt || fail "node exporter: textfile scrape error: $(grep textfile node.txt)"
  for row in 'router side|10.50.2.2|1' 'four|10.50.2.4|1' 'silent|10.50.2.3|0' 'silent 13|10.50.2.13|0' \
    'say \"hi\" \\ back|10.50.2.6|1'; do
    IFS='|' read -r alias address up <<<"$row"
    grep -qxF "quorvane_host_up{address=\"$address\",alias=\"$alias\"} $up" node.txt ||
      fail "node exporter: no quorvane_host_up for $alias = $up: $(grep quorvane_host_up node.txt)"
  done
else
  fail "node exporter did not serve within 20 s: $(cat node.log)"
fi

# --- Prometheus and the blackbox exporter, by the README's example
timeout 30 "$program" --export prometheus >quorvane-targets.json 2>err || fail "export: $(cat err)"
{
  printf 'global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n'
  sed -n '/<!-- prometheus-scrape-example -->/,/^```$/p' "$readme" | sed '1,2d;$d' |
    sed "s|/etc/prometheus/quorvane-targets.json|$work/quorvane-targets.json|"
} >prometheus.yml
grep -q 'job_name: quorvane-hosts' prometheus.yml || fail "the README's example was not found: $(cat prometheus.yml)"
promtool check config prometheus.yml >check.txt 2>&1 || fail "promtool check config: $(cat check.txt)"
prometheus-blackbox-exporter --config.file=/etc/prometheus/blackbox.yml --web.listen-address=127.0.0.1:9115 \
  >blackbox.log 2>&1 &
children+=("$!")
prometheus --config.file="$work/prometheus.yml" --storage.tsdb.path="$work/data" \
  --web.listen-address=127.0.0.1:9090 >prometheus.log 2>&1 &
children+=("$!")
query='http://127.0.0.1:9090/api/v1/query?query=probe_success%7Bjob%3D%22quorvane-hosts%22%7D'
all_probed() {
  get "$query" >probes.json &&
    [ "$(python3 -c 'import json; print(len(json.load(open("probes.json"))["data"]["result"]))')" -eq 5 ]
}
if await 60 all_probed; then
  python3 - <<'PY' || failures=$((failures + 1))
import json, sys
result = json.load(open("probes.json"))["data"]["result"]
got = {r["metric"]["instance"]: (r["metric"].get("alias"), r["value"][1]) for r in result}
want = {"10.50.2.2": ("router side", "1"), "10.50.2.4": ("four", "1"), "10.50.2.3": ("silent", "0"),
        "10.50.2.13": ("silent 13", "0"), "10.50.2.6": ('say "hi" \\ back', "1")}
if got != want:
    print("FAILED: probe_success", got, "wanted", want)
    sys.exit(1)
PY
else
  fail "Prometheus did not report probe_success for the 5 hosts within 60 s: $(cat probes.json 2>/dev/null)
$(tail -5 prometheus.log)
$(tail -5 blackbox.log)"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "promtool, the node exporter, Prometheus and the blackbox exporter read it"
