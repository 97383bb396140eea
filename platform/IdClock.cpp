// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "IdClock.h"

#include <atomic>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

uint32_t TickMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

namespace {

int64_t ClockNs(clockid_t AClock) {
    timespec now{};
    clock_gettime(AClock, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

int64_t MonotonicNs() { return ClockNs(CLOCK_MONOTONIC); }

namespace {
// getpid is a system call, and every echo request carries the identifier:
// it is asked once, and once more in a child after fork.
std::atomic<int> gProcessId{0};
void ForgetProcessId() { gProcessId.store(0, std::memory_order_relaxed); }
}  // namespace

int OwnProcessId() {
    static const bool watchingForks = pthread_atfork(nullptr, nullptr, ForgetProcessId) == 0;
    (void)watchingForks;
    int id = gProcessId.load(std::memory_order_relaxed);
    if (id == 0) {
        id = static_cast<int>(getpid());
        gProcessId.store(id, std::memory_order_relaxed);
    }
    return id;
}
