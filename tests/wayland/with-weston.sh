#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# Runs a command as a client of a headless Weston compositor of its own (no
# display, no GPU): a private runtime folder, a socket in it, and the
# compositor ended with the command. Fails when the compositor does not come up.
# usage: with-weston.sh COMMAND [ARG...]
set -euo pipefail
runtime=$(mktemp -d /tmp/quorvane-wayland.XXXXXX)
chmod 700 "$runtime"
weston_pid=""
cleanup() {
  if [ -n "$weston_pid" ]; then kill "$weston_pid" 2>/dev/null || true; wait "$weston_pid" 2>/dev/null || true; fi
  rm -rf "$runtime"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR=$runtime
socket=quorvane-test
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --no-config \
  --log="$runtime/weston.log" &
weston_pid=$!
for _ in $(seq 100); do
  [ -S "$runtime/$socket" ] && break
  if ! kill -0 "$weston_pid" 2>/dev/null; then break; fi
  sleep 0.1
done
if [ ! -S "$runtime/$socket" ]; then
  echo "with-weston.sh: the headless compositor did not start:" >&2
  cat "$runtime/weston.log" >&2 || true
  exit 1
fi

export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
unset DISPLAY
status=0
"$@" || status=$?
exit "$status"
