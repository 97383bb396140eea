#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# Installs what is missing, builds in build-run/, installs Quorvane (to
# /usr/local, with the echo helper that holds the raw-socket capability, a
# desktop entry and an icon) and starts it in the folder the command was typed
# in, where its list file lives. The program runs as the user who typed the
# command: under sudo that is SUDO_USER, never root, for the program needs no
# root to run. apt-get and the install ask for sudo when not run as root.
# It needs a display: without one it says so and builds nothing.
#
#   run.sh [QUORVANE-OPTION...]   build, install, start (options go to quorvane)
#   run.sh --uninstall            take back what it installed (scripts/uninstall.sh)
#
# QUORVANE_PREFIX installs elsewhere than /usr/local.
set -euo pipefail
if [ "${1:-}" = "--uninstall" ]; then exec "$(dirname "$0")/uninstall.sh"; fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so nothing was built: run ./scripts/run.sh in a terminal of your X11 or Wayland desktop session (over SSH: ssh -X)" >&2
  exit 1
fi
typed_in=$PWD
cd "$(dirname "$0")/.."
. scripts/privileges.sh
build=build-run
prefix=${QUORVANE_PREFIX:-/usr/local}
hand_back_on_exit "$build"
if [ -w "$prefix" ] || { [ ! -e "$prefix" ] && [ -w "$(dirname "$prefix")" ]; }; then
  root_cmd=()
else
  require_root "installing to $prefix"
fi

./scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target quorvane quorvane-icmp-helper quorvane-ping
"${root_cmd[@]}" ./scripts/install-tree.sh "$build" "$prefix"

# With the Debian package installed as well, two programs share the name:
# the command and the menu entry (whichever entry the menu shows runs
# Exec=quorvane) start the one found first in PATH.
if dpkg-query -W -f='${Status}' quorvane 2>/dev/null | grep -q 'install ok installed'; then
  first=$(command -v quorvane || echo "neither")
  echo "run.sh: the Debian package quorvane is installed too: the command quorvane and the menu entry start" \
    "$first, the first in PATH (the package's is /usr/bin/quorvane); ./scripts/run.sh --uninstall removes this" \
    "install from $prefix"
fi

hand_back "$build"
cd "$typed_in"
exec "${caller_cmd[@]}" "$prefix/bin/quorvane" "$@"
