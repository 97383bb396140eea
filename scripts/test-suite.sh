#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# Configures and builds one build folder and runs all of its tests to the end
# in a private network namespace. Fails when a test fails, and when a test was
# skipped unless QUORVANE_REDUCED_RUN=1 asked for a run that allows skips.
# usage: test-suite.sh BUILD-FOLDER [CMAKE-OPTION...]   (called by test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
shift
cmake -S . -B "$build" "$@"
cmake --build "$build" -j "$(nproc)"

results=$PWD/$build/test-results.xml
rm -f "$results"
status=0
# The whole output of a passed test is kept, so that a skip inside it is seen
# (see skipped-tests.sh).
./scripts/netns-run.sh ctest --test-dir "$build" --output-on-failure --no-tests=error \
  --output-junit "$results" --test-output-size-passed 4194304 --test-output-truncation middle || status=$?
if [ ! -f "$results" ]; then
  echo "$build: ctest wrote no results" >&2
  exit 1
fi

skipped=$(./scripts/skipped-tests.sh "$results")
if [ -n "$skipped" ]; then
  echo "Skipped in $build/:"
  printf '%s\n' "$skipped" | sed 's/^/  /'
  if [ "${QUORVANE_REDUCED_RUN:-}" = 1 ]; then
    echo "(allowed: QUORVANE_REDUCED_RUN=1)"
  else
    echo "A skipped test is a failure here: every test must run (QUORVANE_REDUCED_RUN=1 allows skips)."
    status=1
  fi
fi
exit "$status"
