#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# The install recipe's plain configure needs no test framework: with
# GoogleTest made unfindable it succeeds, and defines the program and its
# helper but no test or benchmark.
# usage: configure-without-gtest.sh SOURCE-FOLDER
set -euo pipefail
source_dir=$1
build=$(mktemp -d /tmp/quorvane-plain.XXXXXX)
trap 'rm -rf "$build"' EXIT
failures=0
failed() { echo "FAILED - $*"; failures=$((failures + 1)); }

if ! cmake -S "$source_dir" -B "$build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=TRUE >"$build.log" 2>&1; then
  cat "$build.log"; rm -f "$build.log"
  echo "FAILED - the configure without GoogleTest"
  exit 1
fi
rm -f "$build.log"
echo "ok - the configure without GoogleTest succeeds"

tests=$(ctest --test-dir "$build" -N | sed -n 's/^Total Tests: //p')
[ "${tests:-0}" -eq 0 ] || failed "it defines $tests tests"
targets=$(cmake --build "$build" --target help | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p')
for wanted in quorvane quorvane-icmp-helper; do
  grep -qx "$wanted" <<<"$targets" || failed "no target $wanted"
done
unwanted=$(grep -E '(_tests|^bench_|_fuzz|^gtest|^icmp_forger|^icmp_flooder)$|^bench_' <<<"$targets" || true)
[ -z "$unwanted" ] || failed "test or benchmark targets: $(echo $unwanted)"
[ "$failures" -eq 0 ] && echo "ok - no test or benchmark target; quorvane and quorvane-icmp-helper are there"
exit $((failures > 0))
