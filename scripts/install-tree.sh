#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# The run command's install: `cmake --install` of a build tree into a prefix
# (the echo helper gets its capability there), and the list of what it put
# there, which cmake writes as install_manifest.txt, kept beside it as
# PREFIX/share/quorvane/installed-files.txt so that scripts/uninstall.sh can
# take back exactly that, whatever became of the build tree.
# Run as a user who may write PREFIX (root for /usr/local).
# usage: install-tree.sh BUILD_DIR PREFIX
set -euo pipefail
build=$1
prefix=$2
record="$prefix/share/quorvane/installed-files.txt"

cmake --install "$build" --prefix "$prefix"
mkdir -p "$(dirname "$record")"
# The list names itself too: uninstalling removes it last.
{ cat "$build/install_manifest.txt"; echo; echo "$record"; } | grep -v '^$' >"$record.new"
chmod 644 "$record.new"
mv -f "$record.new" "$record"
