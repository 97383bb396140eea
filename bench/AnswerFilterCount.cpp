// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "AnswerFilterCount.h"

#include <atomic>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::atomic<long> GAttached{0};
}  // namespace

long AnswerFiltersAttached() { return GAttached; }

// The program's calls bind to this definition before the C library's; it makes
// the same system call the library would.
extern "C" int setsockopt(int AHandle, int ALevel, int AName, const void* AValue, socklen_t ALength) noexcept {
    if (ALevel == SOL_SOCKET && AName == SO_ATTACH_FILTER) ++GAttached;
    return static_cast<int>(syscall(SYS_setsockopt, AHandle, ALevel, AName, AValue, ALength));
}
