#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# Takes back what the run command installed (scripts/run.sh --uninstall runs
# this): every file in the list that install-tree.sh kept in the prefix, and
# the folders of Quorvane's own that this leaves empty. The echo helper loses
# its capability before it is removed, for a hard link that someone made to
# it would otherwise keep a capable copy alive. Nothing else is touched: the
# Debian package's files under /usr are dpkg's (apt remove quorvane).
# The prefix is QUORVANE_PREFIX, /usr/local by default, as for run.sh.
# usage: uninstall.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/privileges.sh
prefix=${QUORVANE_PREFIX:-/usr/local}
prefix=${prefix%/}
record="$prefix/share/quorvane/installed-files.txt"
export PATH="$PATH:/usr/sbin:/sbin"

if [ ! -f "$record" ]; then
  echo "$script_name: nothing to uninstall: $record, the list the run command keeps of what it installed, is not there"
  exit 0
fi
if [ -w "$prefix" ]; then root_cmd=(); else require_root "uninstalling from $prefix"; fi

# Only the files the list names inside the prefix, never a path that climbs out of it.
mapfile -t files < <(awk -v inside="$prefix/" 'index($0, inside) == 1 && $0 !~ /\/\.\.\//' "$record")
helpers=()
others=()
for f in "${files[@]}"; do
  case "$f" in
    */libexec/quorvane/quorvane-icmp-helper) helpers+=("$f") ;;
    "$record") ;;
    *) others+=("$f") ;;
  esac
done

removed=0
for helper in "${helpers[@]}"; do
  [ -e "$helper" ] || [ -L "$helper" ] || continue
  if [ -f "$helper" ] && [ ! -L "$helper" ]; then
    if command -v setcap >/dev/null; then
      if [ -n "$(getcap "$helper" 2>/dev/null)" ]; then "${root_cmd[@]}" setcap -r "$helper"; fi
    else
      echo "$script_name: setcap is not installed: $helper is removed without its capability taken off first" >&2
    fi
  fi
  "${root_cmd[@]}" rm -f -- "$helper"
  removed=$((removed + 1))
done
for f in "${others[@]}"; do
  if [ -e "$f" ] || [ -L "$f" ]; then
    "${root_cmd[@]}" rm -f -- "$f"
    removed=$((removed + 1))
  fi
done
"${root_cmd[@]}" rm -f -- "$record"
for dir in "$prefix/libexec/quorvane" "$prefix/share/doc/quorvane" "$prefix/share/quorvane"; do
  if [ -d "$dir" ]; then "${root_cmd[@]}" rmdir --ignore-fail-on-non-empty -- "$dir"; fi
done
echo "$script_name: removed Quorvane's $removed installed files from $prefix"
if dpkg-query -W -f='${Status}' quorvane 2>/dev/null | grep -q 'install ok installed'; then
  echo "$script_name: the Debian package quorvane stays installed: quorvane and the menu entry now start /usr/bin/quorvane"
fi
