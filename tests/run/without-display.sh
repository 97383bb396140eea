#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# run.sh over SSH without a display: one line that says how to run it, a
# failed exit, and nothing built or installed. It runs from a copy of the
# scripts beside an empty source tree, so that a check that let it through
# would leave a build-run/ there (and fail to configure) instead of building
# the real one.
# usage: without-display.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r "$source_dir/scripts" "$copy/"
mkdir "$copy/typed-in"
cd "$copy/typed-in"
env -u DISPLAY -u WAYLAND_DISPLAY QUORVANE_PREFIX="$copy/prefix" "$copy/scripts/run.sh" >"$copy/out" 2>&1
status=$?
failures=0
check() {  # check WHAT COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok - $what"; else echo "FAILED - $what"; failures=$((failures + 1)); fi
}
check "exits with a failure (status $status)" test "$status" -ne 0
check "says it in one line ($(wc -l <"$copy/out") lines)" test "$(wc -l <"$copy/out")" -eq 1
check "the line tells how to run it from a desktop session" grep -q 'desktop session' "$copy/out"
check "nothing was built" test ! -e "$copy/build-run"
check "nothing was installed" test ! -e "$copy/prefix"
sed 's/^/  said: /' "$copy/out"
[ "$failures" -eq 0 ]
