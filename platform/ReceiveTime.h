// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// When a datagram reached this machine, as the kernel stamped it on receipt:
// a reader that comes late still knows when it came. The kernel stamps on the
// real-time clock; readers judge on the monotonic one (see MonotonicNs),
// which every process of the machine shares and no one can set.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <sys/socket.h>

// Room in a receive's control data for the stamp.
constexpr size_t kReceiveTimeControl = CMSG_SPACE(sizeof(timespec));

// Asks the kernel to stamp every datagram the socket AHandle receives
// (SO_TIMESTAMPNS); 0, or the errno of the refusal.
int EnableReceiveTimes(int AHandle);

// The monotonic time of a real-time stamp, by its age: now on the monotonic
// clock less the time since the stamp on the real-time clock. A clock set
// back since the stamp gives no future time, and an age beyond the monotonic
// clock's origin gives 0.
constexpr int64_t MonotonicOfRealtime(int64_t AStampRealNs, int64_t ANowRealNs, int64_t ANowMonoNs) {
    return std::clamp<int64_t>(ANowMonoNs - (ANowRealNs - AStampRealNs), 0, ANowMonoNs);
}

// The monotonic time of the stamp in a received message's control data, in
// nanoseconds; 0 when it carries none.
int64_t ReceiveTimeOf(msghdr& AMessage);
