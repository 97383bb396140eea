#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# The run command's install (scripts/install-tree.sh, which run.sh calls) of a
# build tree into a throwaway prefix, then `run.sh --uninstall` with
# QUORVANE_PREFIX naming it: every installed file is gone, the helper lost its
# capability before it went (a hard link to it, made before, holds none
# after), and a file the install did not put there is left alone.
# usage: install-and-uninstall.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
skip=77
source_dir=$1
build=$2
export PATH="$PATH:/usr/sbin:/sbin"
if [ "$(id -u)" -ne 0 ] || ! grep -qE '^ *0 +0 +4294967295$' /proc/self/uid_map; then
  echo "SKIPPED: giving the helper its capability, and taking it off, needs root"
  exit $skip
fi
for tool in setcap getcap; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit $skip; }
done
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
chmod 755 "$prefix"
failures=0
check() {  # check WHAT COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok - $what"; else echo "FAILED - $what"; failures=$((failures + 1)); fi
}

"$source_dir/scripts/install-tree.sh" "$build" "$prefix" >/dev/null || { echo "FAILED - install"; exit 1; }
helper="$prefix/libexec/quorvane/quorvane-icmp-helper"
mapfile -t installed < <(cd "$prefix" && find . \( -type f -o -type l \) | sort)
check "the install put the program, the helper and its list in place (${#installed[@]} files)" \
  test -x "$prefix/bin/quorvane" -a -x "$helper" -a -f "$prefix/share/quorvane/installed-files.txt"
check "the helper holds cap_net_raw" grep -q cap_net_raw <<<"$(getcap "$helper")"
mkdir "$prefix/kept"
ln "$helper" "$prefix/kept/helper-link"
echo "not Quorvane's" >"$prefix/bin/someone-elses"

QUORVANE_PREFIX=$prefix "$source_dir/scripts/run.sh" --uninstall
check "the uninstall ends well" test $? -eq 0
mapfile -t left < <(cd "$prefix" && find . \( -type f -o -type l \) | sort)
check "every installed file is gone (left: ${left[*]})" \
  test "${left[*]}" = "./bin/someone-elses ./kept/helper-link"
check "the helper lost its capability before it went" test -z "$(getcap "$prefix/kept/helper-link")"
check "Quorvane's own folders are gone" test ! -e "$prefix/libexec/quorvane" -a ! -e "$prefix/share/quorvane"
QUORVANE_PREFIX=$prefix "$source_dir/scripts/run.sh" --uninstall >/dev/null
check "a second uninstall finds nothing to do and ends well" test $? -eq 0
[ "$failures" -eq 0 ]
