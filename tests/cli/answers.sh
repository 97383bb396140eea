#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# --help, --version and an option nobody knows, with no display at all: each
# answers on its stream with its exit status and opens no window (without a
# display, a window would end the program with Qt's abort instead).
# usage: answers.sh PATH-TO-quorvane
set -uo pipefail
program=$1
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# arguments | exit status | what stdout holds (a grep pattern, empty: nothing) | lines on stderr
cases=(
  "--help|0|^Usage: quorvane|0"
  "-h|0|PClist.txt   the host list, in the working directory|0"
  "--version|0|^quorvane [0-9]+\.[0-9]+\.[0-9]+$|0"
  "-style=Fusion --version|0|^quorvane [0-9]|0"
  "--platform xcb --help|0|^Usage: quorvane|0"
  "--no-such-option|2||1"
  "--help --no-such-option|2||1"
  "stray-argument|2||1"
  "-platform|2||1"
)
for row in "${cases[@]}"; do
  IFS='|' read -r arguments want_status want_out want_err_lines <<<"$row"
  # shellcheck disable=SC2086 # the arguments are words
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work" \
    timeout 20 "$program" $arguments >out 2>err
  status=$?
  problems=()
  [ "$status" -eq "$want_status" ] || problems+=("exit status $status, not $want_status")
  if [ -n "$want_out" ]; then
    grep -Eq -- "$want_out" out || problems+=("stdout lacks /$want_out/")
  else
    [ ! -s out ] || problems+=("stdout not empty")
  fi
  err_lines=$(wc -l <err)
  [ "$err_lines" -eq "$want_err_lines" ] || problems+=("$err_lines lines on stderr, not $want_err_lines")
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok - quorvane $arguments"
  else
    echo "FAILED - quorvane $arguments: ${problems[*]}"
    sed 's/^/  stdout: /' out | head -5
    sed 's/^/  stderr: /' err | head -5
    failures=$((failures + 1))
  fi
done
# The usage names where the list is read from: the folder it was started in.
env -u DISPLAY -u WAYLAND_DISPLAY "$program" --help | grep -qF "(now $work)" ||
  { echo "FAILED - --help does not name the working directory $work"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] || exit 1
echo "command line: all answered"
