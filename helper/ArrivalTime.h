// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// When a datagram reached the host, on the clock the window judges deadlines
// by. The kernel stamps every datagram of a socket with SO_TIMESTAMPNS as it
// receives it, on the real-time clock; the helper reports it on the monotonic
// clock, which the window's process reads too and which no one can set.
#include <algorithm>
#include <cstdint>
#include <ctime>

// Turns on the kernel's receive stamps for ASocket. False when refused.
bool AskArrivalTimes(int ASocket);

inline int64_t Nanoseconds(const timespec& ATime) {
    return static_cast<int64_t>(ATime.tv_sec) * 1'000'000'000 + ATime.tv_nsec;
}

// The monotonic time of a real-time stamp, by its age: now on the monotonic
// clock less the time since the stamp on the real-time clock. A clock set
// back since the stamp gives no future arrival, and an age beyond the
// monotonic clock's origin gives 0.
constexpr int64_t MonotonicArrivalNs(int64_t AStampRealNs, int64_t ANowRealNs, int64_t ANowMonoNs) {
    return std::clamp<int64_t>(ANowMonoNs - (ANowRealNs - AStampRealNs), 0, ANowMonoNs);
}
