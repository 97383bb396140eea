// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

// Milliseconds from a fixed origin (the monotonic clock), wrapping at 2^32.
uint32_t TickMs();
// End minus start, modulo 2^32, so that a wrap between the two still measures right.
inline uint32_t ElapsedMs(uint32_t AStart, uint32_t AEnd) { return AEnd - AStart; }
// The identifier of the running process.
int OwnProcessId();
