#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# Builds the Debian package quorvane_<version>_<arch>.deb into build-package/
# from a clean Release build configured for /usr, with Debian's hardening flags.
# The helper's capability is given by the package's postinst, not at build time.
# Install it with: sudo apt install ./build-package/quorvane_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh package

out="build-package"
build="$out/build"
rm -rf "$build"
rm -f "$out"/quorvane_*.deb
mkdir -p "$out"

# dpkg-buildflags gives the flags Debian builds its own packages with.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DQUORVANE_BUILD_TESTS=OFF -DQUORVANE_BUILD_BENCH=OFF -DQUORVANE_INSTALL_SETCAP=OFF
cmake --build "$build" -j "$(nproc)"
# cpack stages the install as the user who runs it: root-owned in the package
# either way.
(cd "$build" && cpack -G DEB -B "$PWD/../")
deb=$(ls "$out"/quorvane_*.deb)
echo "Built $deb"
