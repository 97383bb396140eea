#!/usr/bin/env bash
# Installs what is missing (fping among it), builds the benchmarks in a release
# build and runs each of them inside a private network namespace with only
# loopback up (see netns-run.sh). Every benchmark prints a table and the ratios
# of figures measured in the same run; the RESULT lines are repeated at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/privileges.sh
hand_back_on_exit build-bench
./scripts/install-deps.sh

if ! command -v fping >/dev/null 2>&1; then
  require_root "installing fping"
  export DEBIAN_FRONTEND=noninteractive
  "${root_cmd[@]}" apt-get update
  "${root_cmd[@]}" apt-get install -y --no-install-recommends fping
fi

benchmarks=(bench_echo_exchange bench_ping_all bench_large_list bench_long_log bench_timeout)
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUORVANE_BUILD_TESTS=OFF
cmake --build build-bench -j "$(nproc)" --target "${benchmarks[@]}"

export QT_QPA_PLATFORM=offscreen
# Qt's notes about the offscreen platform are not figures.
export QT_LOGGING_RULES="qt.qpa.*=false"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"

results=$(mktemp)
trap 'rm -f "$results"; hand_back build-bench' EXIT
cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
echo "Machine: ${cpu}, $(nproc) cores, Linux $(uname -r)"
echo "Command: scripts/bench.sh ($(git rev-parse --short HEAD 2>/dev/null || echo 'no git'))"
for bench in "${benchmarks[@]}"; do
  echo
  ./scripts/netns-run.sh "build-bench/bench/${bench}" 2> >(grep -v 'propagateSizeHints' >&2) | tee -a "$results"
done
echo
echo "Summary"
grep '^RESULT' "$results" || true
