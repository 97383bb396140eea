#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# Builds the Debian package (scripts/package.sh) and checks it: its file list
# is exactly tests/package/expected-contents.txt, lintian reports no error or
# warning, and, as root, a real install into a throwaway root (see
# tests/package/install-in-throwaway-root.sh): dpkg -i, the helper's
# capability, the desktop entry and metainfo validated, the installed program
# pinging 127.0.0.1 as nobody through the helper, and dpkg --purge leaving
# nothing behind. Exits 1 when any check failed.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/package.sh
version=$(sed -n 's/^project(Quorvane VERSION \([^ ]*\) .*/\1/p' CMakeLists.txt)
deb="$PWD/build-package/quorvane_${version}_$(dpkg --print-architecture).deb"
contents=tests/package/expected-contents.txt
failures=0
ok() { echo "ok - $*"; }
failed() { echo "FAILED - $*"; failures=$((failures + 1)); }

echo "== package checks: $deb"
if [ -f "$deb" ]; then ok "the package is built as $(basename "$deb")"; else failed "no $deb"; exit 1; fi

listed=$(dpkg-deb --contents "$deb" | awk '{print $1, $2, $6}')
if diff <(grep -v '^#' "$contents") <(echo "$listed"); then
    ok "dpkg-deb --contents lists exactly the expected files"
else
    failed "dpkg-deb --contents differs from $contents (< expected, > built)"
fi

# Every tag at warning level or above fails; info tags are shown.
if lintian --fail-on error,warning --info "$deb"; then ok "lintian reports no error or warning"; else failed "lintian"; fi

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED - the install into a throwaway root: needs root (mounts and dpkg -i)"
else
    cmake -S tests/package -B build-package/driver -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build-package/driver -j "$(nproc)" >/dev/null
    scratch=$(mktemp -d /tmp/quorvane-package.XXXXXX)
    trap 'rmdir "$scratch"' EXIT
    chmod 0755 "$scratch"
    if timeout 300 unshare --mount --propagation private --net -- \
        tests/package/install-in-throwaway-root.sh "$deb" "$PWD/build-package/driver/plugins" "$PWD/$contents" "$scratch"; then
        ok "the install into a throwaway root"
    else
        failed "the install into a throwaway root"
    fi
fi

if [ "$failures" -eq 0 ]; then echo "Package checks: all passed"; else echo "Package checks: $failures FAILED"; fi
exit $((failures > 0))
