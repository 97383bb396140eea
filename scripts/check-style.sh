#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# The style checks, run by the test command and runnable on their own:
#   format     every C++ file as .clang-format lays it out (clang-format)
#   licences   every file with its copyright and licence (reuse lint)
#   clang-tidy the checks of .clang-tidy, clean on the program's code
#              (platform/, icmp/, helper/, app/), from the compile commands of
#              a configure in build-style/; on a terminal it shows the files
#              done out of all, and it prints one line a finding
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
# The program's own sources as the configure compiles them (not the moc output).
mapfile -t tidy_files < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' build-style/compile_commands.json |
  grep -E "^$PWD/(platform|icmp|helper|app|cli)/" | sort -u)
tidy_logs=build-style/clang-tidy
rm -rf "$tidy_logs"
mkdir -p "$tidy_logs"
# One log a file, named after its path and written whole when it is done,
# ending in clang-tidy's exit status: the count of logs is the progress.
printf '%s\0' "${tidy_files[@]}" | xargs -0 -P "$(nproc)" -I{} sh -c '
  log="$1/$(printf %s "$2" | tr / _).log"
  clang-tidy -p build-style --quiet "$2" >"$log.part" 2>&1
  echo "exit status $?" >>"$log.part"
  mv "$log.part" "$log"' _ "$tidy_logs" {} &
tidy=$!
if [ -t 1 ]; then
  while kill -0 "$tidy" 2>/dev/null; do
    printf '\rclang-tidy: %d/%d files %s' "$(find "$tidy_logs" -name '*.log' | wc -l)" "${#tidy_files[@]}" "$(elapsed)"
    sleep 1
  done
  printf '\r\033[K'
fi
wait "$tidy" || true
cat "$tidy_logs"/*.log >build-style/clang-tidy.log 2>/dev/null || true
# One line a finding, with its path in the tree; a header's finding once,
# however many files include it.
findings=$(grep -hE '^/[^:]+:[0-9]+:[0-9]+: (warning|error): ' "$tidy_logs"/*.log | sed "s|^$PWD/||" | sort -u || true)
failed_files=$(grep -L '^exit status 0$' "$tidy_logs"/*.log || true)
if [ ${#tidy_files[@]} -eq 0 ]; then
  echo "FAILED - clang-tidy: build-style/compile_commands.json names none of the program's files $(elapsed)"
  failed+=(clang-tidy)
elif [ -z "$failed_files" ] && [ -z "$findings" ] && [ "$(find "$tidy_logs" -name '*.log' | wc -l)" -eq "${#tidy_files[@]}" ]; then
  echo "ok - clang-tidy: ${#tidy_files[@]} files $(elapsed)"
else
  if [ -n "$findings" ]; then
    printf '%s\n' "$findings"
  else
    for log in $failed_files; do tail -n 5 "$log"; done
  fi
  echo "FAILED - clang-tidy: $(printf '%s' "$findings" | grep -c . || true) findings in ${#tidy_files[@]} files," \
    "the whole output in build-style/clang-tidy.log $(elapsed)"
  failed+=(clang-tidy)
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "Style checks FAILED: ${failed[*]}"
  exit 1
fi
echo "Style checks: all passed"
