#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# Installs what is missing (fping among it), builds the benchmarks in a release
# build and runs each of them inside a private network namespace: with only
# loopback up (see netns-run.sh), or, for those that need hosts behind a
# router, wired to a router namespace of their own (bench/routed-lan.sh).
# Every benchmark prints a table and the ratios of figures measured in the
# same run; the RESULT lines are repeated at the end.
# The tree is installed into a temporary prefix, where the echo helper gets its
# capability, and the benchmarks run from its bin/ folder: a process without
# rights finds the helper there, next to it, as the installed window does.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/privileges.sh
hand_back_on_exit build-bench
./scripts/install-deps.sh bench

benchmarks=(bench_echo_exchange bench_ping_all bench_large_list bench_long_log bench_timeout)
# On a /24 and a long list of silent hosts behind the router of routed-lan.sh:
# the long list over a raw socket for 20,000 hosts with fping beside it, over
# a ping socket and over the helper for 5,000 (the same pace; what they hold).
routed_benchmarks=(bench_lan_ping_all bench_silent_hosts)
routed_runs=("bench_lan_ping_all" "bench_lan_ping_all --ipv6" "bench_silent_hosts --kind raw"
  "bench_silent_hosts --kind ping --hosts 5000 --fping-hosts 0"
  "bench_silent_hosts --kind helper --hosts 5000 --fping-hosts 0")
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUORVANE_BUILD_BENCH=ON -DQUORVANE_BUILD_TESTS=OFF
cmake --build build-bench -j "$(nproc)" --target "${benchmarks[@]}" "${routed_benchmarks[@]}" quorvane \
  quorvane-icmp-helper quorvane-ping

prefix=$(mktemp -d)
results=$(mktemp)
trap 'rm -rf "$prefix" "$results"; hand_back build-bench' EXIT
chmod 755 "$prefix"  # the benchmarks' unprivileged children run the helper from it
cmake --install build-bench --prefix "$prefix" >/dev/null
for bench in "${benchmarks[@]}" "${routed_benchmarks[@]}"; do cp "build-bench/bench/${bench}" "$prefix/bin/"; done

export QT_QPA_PLATFORM=offscreen
# Qt's notes about the offscreen platform are not figures.
export QT_LOGGING_RULES="qt.qpa.*=false"
# Inside the prefix, so that it is removed with it.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$prefix/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
fi

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
echo "Machine: ${cpu}, $(nproc) cores, Linux $(uname -r)"
echo "Command: scripts/bench.sh ($(git rev-parse --short HEAD 2>/dev/null || echo 'no git'))"
echo "Echo helper: $(getcap "$prefix/libexec/quorvane/quorvane-icmp-helper" 2>/dev/null || true)"
for bench in "${benchmarks[@]}"; do
  echo
  # The machine may be shared: its load says how far to trust the figures.
  echo "Load before ${bench}: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 minutes)"
  ./scripts/netns-run.sh "$prefix/bin/${bench}" 2> >(grep -v 'propagateSizeHints' >&2) | tee -a "$results"
done
# The same exchange with ::1 over ICMPv6.
echo
echo "Load before bench_echo_exchange --ipv6: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 minutes)"
./scripts/netns-run.sh "$prefix/bin/bench_echo_exchange" --ipv6 | tee -a "$results"
for run in "${routed_runs[@]}"; do
  read -r -a command <<<"$run"
  echo
  echo "Load before ${run}: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 minutes)"
  # 77: it printed why it skipped (a tool missing); the others still run.
  { ./bench/routed-lan.sh "$prefix/bin/${command[0]}" "${command[@]:1}" || [ $? -eq 77 ]; } \
    2> >(grep -v 'propagateSizeHints' >&2) | tee -a "$results"
done
# quorvane-ping against fping on the same routed network and on loopback.
echo
echo "Load before quorvane-ping: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 minutes)"
{ ./bench/routed-lan.sh python3 "$PWD/bench/cli-ping.py" "$prefix" || [ $? -eq 77 ]; } | tee -a "$results"
echo
echo "Summary"
grep '^RESULT' "$results" || true
