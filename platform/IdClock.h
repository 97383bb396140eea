// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

// Milliseconds from a fixed origin (the monotonic clock), wrapping at 2^32.
uint32_t TickMs();
// Nanoseconds of the monotonic clock: the time base of requests in flight,
// the same in every process of the machine (the echo helper reports in it).
int64_t MonotonicNs();
// The monotonic time of an event the kernel stamped with the real-time clock
// (a socket's receive timestamp), found by its age now; never later than now.
int64_t MonotonicFromRealtimeNs(int64_t ARealtimeNs);
// End minus start, modulo 2^32, so that a wrap between the two still measures right.
inline uint32_t ElapsedMs(uint32_t AStart, uint32_t AEnd) { return AEnd - AStart; }
// The identifier of the running process.
int OwnProcessId();
