#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# Runs a program on the X display that xvfb-run opened, under a window manager
# (openbox): one that draws decorations around the window, tells Qt their
# size only once the window is shown, and maximizes it when asked.
# usage: with-window-manager.sh PROGRAM [ARGS...]
set -euo pipefail
for tool in openbox xprop; do
  command -v "$tool" >/dev/null ||
    { echo "SKIPPED: $tool is not installed (scripts/install-deps.sh test installs it)"; exit 77; }
done
log=$(mktemp)
openbox --sm-disable >"$log" 2>&1 &
window_manager=$!
trap 'kill "$window_manager" 2>/dev/null || true; rm -f "$log"' EXIT
# It is up once it names itself on the root window: at most thirty seconds
# (a loaded machine starts it slowly).
for _ in $(seq 300); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then break; fi
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || { echo "openbox did not start (is it running: $(kill -0 "$window_manager" 2>/dev/null && echo yes || echo no)):"; cat "$log"; exit 1; }
"$@"
