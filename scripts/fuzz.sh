#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs each for a bounded time over a working
# copy of its seed corpus (build-fuzz/corpus/<target>, kept between runs).
# Usage: fuzz.sh [seconds-per-target]   (default 60)
# A crash or sanitizer report stops that target, keeps the input under
# build-fuzz/artifacts/ and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
case "$seconds" in '' | *[!0-9]*) echo "usage: $0 [seconds-per-target]" >&2; exit 2 ;; esac

. scripts/privileges.sh
hand_back_on_exit build-fuzz
# Fuzzing is not part of the test command: clang comes with its own group.
./scripts/install-deps.sh fuzz

build=build-fuzz
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVANE_BUILD_FUZZ=ON -DQUORVANE_BUILD_TESTS=OFF -DQUORVANE_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)" --target fuzz_targets

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/artifacts" "$build/logs"
# target, maximum input length (the datagram targets: identifier, sequence,
# target address, tick and secret, 20 bytes over IPv4 and 32 over IPv6, before
# a datagram of up to the 1024-byte receive area; a helper record a little
# longer than the longest the format allows)
targets=(
  "decode_datagram 1044"
  "decode_datagram6 1056"
  "helper_record 1100"
  "parse_ipv4 64"
  "extract_address 4096"
  "list_file 4096"
)
failed=0
summary=()
for entry in "${targets[@]}"; do
  read -r name max_len <<<"$entry"
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  for seed in fuzz/corpus/"$name"/*; do
    [ -e "$corpus/$(basename "$seed")" ] || cp "$seed" "$corpus/"
  done
  log="$build/logs/$name.log"
  echo "== $name: $seconds s (log: $log)"
  status=0
  "$build/fuzz/${name}_fuzz" "$corpus" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/${name}-" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$status" -ne 0 ]; then
    failed=1
    summary+=("$name: FAILED after ${runs:-?} executions (exit $status), see $log and $build/artifacts/")
    tail -n 40 "$log" >&2
  else
    summary+=("$name: ${runs:-?} executions in $seconds s, nothing found")
  fi
done
echo "== summary"
printf '%s\n' "${summary[@]}"
exit "$failed"
