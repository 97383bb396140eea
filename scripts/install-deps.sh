#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# The one place that installs what Quorvane needs on Debian 12: what building
# and running the program needs, always, and what a command needs in addition,
# named by the groups below (or as package names). Every script calls it.
# Safe to run again: only what is missing is installed.
# usage: install-deps.sh [GROUP-OR-PACKAGE...]
#   test     the test command: the test framework, test networks, X and
#            Wayland servers without a display, a window manager for the X
#            one, DejaVu fonts, and the package and style checks below
#   package  building and checking the Debian package
#   style    the format check, the licence check and clang-tidy
#   bench    the benchmarks (fping as the baseline)
#   fuzz     the libFuzzer targets (clang and its fuzzer runtime)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/privileges.sh

# Building and running: the Qt Widgets toolchain, Qt's Wayland platform plugin
# (the window runs natively on a Wayland session), the fonts with the metrics
# of the layout's, and setcap for the helper's capability at install time.
packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-wayland
  fonts-liberation fontconfig
  libcap2-bin
)
group_package=(dpkg-dev file lintian desktop-file-utils appstream man-db)
group_style=(clang-format clang-tidy reuse)
group_test=(
  libgtest-dev
  iproute2 nftables util-linux procps
  xvfb xauth openbox x11-utils weston fonts-dejavu-core
  # quorvane-ping's output checked by the monitoring programs that read it
  prometheus prometheus-node-exporter prometheus-blackbox-exporter python3
  "${group_package[@]}" "${group_style[@]}"
)
group_bench=(libbenchmark-dev fping iproute2 util-linux procps python3)
# The fuzzer runtime comes with clang's runtime libraries.
group_fuzz=(clang libclang-rt-14-dev)

for wanted in "$@"; do
  case "$wanted" in
    test) packages+=("${group_test[@]}") ;;
    package) packages+=("${group_package[@]}") ;;
    style) packages+=("${group_style[@]}") ;;
    bench) packages+=("${group_bench[@]}") ;;
    fuzz) packages+=("${group_fuzz[@]}") ;;
    -*) echo "usage: $0 [test|package|style|bench|fuzz|PACKAGE...]" >&2; exit 2 ;;
    *) packages+=("$wanted") ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
# Each once, in the order first named.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')

require_root "installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${root_cmd[@]}" apt-get update
"${root_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
