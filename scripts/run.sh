#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# Installs what is missing, builds in build-run/, installs Quorvane (to
# /usr/local, with the echo helper that holds the raw-socket capability, a
# desktop entry and an icon) and starts it in the folder the command was typed
# in, where its list file lives. The program runs as the user who typed the
# command: under sudo that is SUDO_USER, never root, for the program needs no
# root to run. apt-get and the install ask for sudo when not run as root.
set -euo pipefail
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
cmake --build "$build" -j "$(nproc)" --target quorvane quorvane-icmp-helper
"${root_cmd[@]}" cmake --install "$build" --prefix "$prefix"

hand_back "$build"
cd "$typed_in"
exec "${caller_cmd[@]}" "$prefix/bin/quorvane" "$@"
