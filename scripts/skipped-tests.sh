#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# Lists the tests that did not really run, one "name: reason" a line, from a
# ctest JUnit report: those ctest marks skipped (a skip exit code, or GoogleTest's
# skip marker on a test of its own), and those that passed while their output
# carries GoogleTest's skip marker (a command that runs several tests, one of
# which skipped). A failed test is a failure, not a skip, and is not listed.
# usage: skipped-tests.sh RESULTS.xml
set -euo pipefail
awk '
  function unescape(s) {
    gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s); gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s)
    gsub(/&amp;/, "\\&", s)
    return s
  }
  /<testcase / {
    name = ""
    if (match($0, /name="[^"]*"/)) name = unescape(substr($0, RSTART + 6, RLENGTH - 7))
    passed = ($0 ~ /status="run"/)
    skipped = 0; marked = 0; reason = ""
  }
  /<skipped / { skipped = 1 }
  /\[  SKIPPED \]/ { marked = 1 }
  /SKIPPED: / && reason == "" { reason = unescape($0); sub(/.*SKIPPED: /, "", reason) }
  /<\/testcase>/ {
    if (skipped || (passed && marked)) print name ": " (reason == "" ? "no reason given" : reason)
  }
' "$1"
