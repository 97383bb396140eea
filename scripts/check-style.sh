#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# The style checks, run by the test command and runnable on their own:
#   format     every C++ file as .clang-format lays it out (clang-format)
#   licences   every file with its copyright and licence (reuse lint)
#   clang-tidy the checks of .clang-tidy, clean on the program's code
#              (platform/, icmp/, helper/, app/), from the compile commands of
#              a configure in build-style/
# Installs what it needs first. All three run to their end before the verdict;
# exits 1 when any failed. To lay the code out again: see HACKING.md.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/privileges.sh
hand_back_on_exit build-style
./scripts/install-deps.sh style

failed=()
elapsed() { echo "($((SECONDS - started)) s)"; }

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
else
  mapfile -t sources < <(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi

started=$SECONDS
echo "== format: ${#sources[@]} files"
if clang-format --dry-run -Werror "${sources[@]}"; then
  echo "ok - format $(elapsed)"
else
  echo "FAILED - format: clang-format -i on the files above lays them out $(elapsed)"
  failed+=(format)
fi

started=$SECONDS
echo "== licences"
# Not in the tree, which it would count as a file without a licence.
reuse_log=$(mktemp)
if reuse lint >"$reuse_log" 2>&1; then
  echo "ok - reuse lint $(elapsed)"
else
  cat "$reuse_log"
  echo "FAILED - reuse lint: every file needs its SPDX header (or a line in .reuse/dep5) $(elapsed)"
  failed+=(licences)
fi
rm -f "$reuse_log"

started=$SECONDS
echo "== clang-tidy"
cmake -S . -B build-style -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DQUORVANE_BUILD_TESTS=OFF \
  -DQUORVANE_BUILD_BENCH=OFF >/dev/null
if run-clang-tidy -p build-style -j "$(nproc)" -quiet "$PWD/(platform|icmp|helper|app)/" \
    >build-style/clang-tidy.log 2>&1; then
  echo "ok - clang-tidy $(elapsed)"
else
  grep -E -A3 '(warning|error): ' build-style/clang-tidy.log || tail -n 40 build-style/clang-tidy.log
  echo "FAILED - clang-tidy, see build-style/clang-tidy.log $(elapsed)"
  failed+=(clang-tidy)
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "Style checks FAILED: ${failed[*]}"
  exit 1
fi
echo "Style checks: all passed"
