#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, and runs every test: once in a plain build
# (build/) and once under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-sanitize/), all in a private network namespace (see netns-run.sh);
# then builds the Debian package and checks it (check-package.sh). First come
# the style checks (check-style.sh: format, licences, clang-tidy). The style
# checks, both suites and the package checks run to their end before the
# verdict, so that a failure in one does not hide one in the other. A skipped
# test fails the run: every test must run, which needs root. QUORVANE_REDUCED_RUN=1 asks for a run with fewer
# rights (as an ordinary user), in which tests that lack a right may skip.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/privileges.sh
if [ "$(id -u)" -ne 0 ] && [ "${QUORVANE_REDUCED_RUN:-}" != 1 ]; then
  how="run sudo ./scripts/test.sh"
  command -v sudo >/dev/null 2>&1 || how="sudo is not installed: run ./scripts/test.sh as root"
  echo "test.sh: every test must run, and the tests need root (raw sockets, network namespaces, mounts):" \
       "$how (QUORVANE_REDUCED_RUN=1 allows skips)" >&2
  exit 1
fi
hand_back_on_exit build build-sanitize build-package build-style
./scripts/install-deps.sh test

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"

failed=()
./scripts/check-style.sh || failed+=("style (format, licences, clang-tidy)")
# The plain build builds the benchmarks too, so that a change that breaks them
# is seen here; scripts/bench.sh runs them.
./scripts/test-suite.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_BUILD_TESTS=ON -DQUORVANE_BUILD_BENCH=ON \
  || failed+=("plain (build/)")
./scripts/test-suite.sh build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON -DQUORVANE_BUILD_TESTS=ON \
  -DQUORVANE_BUILD_BENCH=OFF \
  || failed+=("sanitizer (build-sanitize/)")
./scripts/check-package.sh || failed+=("Debian package (build-package/)")

echo
if [ ${#failed[@]} -gt 0 ]; then
  printf 'FAILED: %s\n' "${failed[@]}"
  exit 1
fi
if [ "${QUORVANE_REDUCED_RUN:-}" = 1 ]; then
  echo "Passed: style, plain and sanitizer builds and the package, in a reduced run (what it skipped is listed above)"
else
  echo "Passed: style, plain and sanitizer builds and the package, every test run"
fi
