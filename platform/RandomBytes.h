// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <span>

// Fills AOut with bytes from the kernel's random number generator
// (getrandom), which blocks only until it is seeded early at boot; 0, or the
// errno of the failure (nothing usable is in AOut then). Small requests are
// served from a per-thread store of 4 KB drawn at once and refilled when used
// up, so that one request costs no system call; bytes once handed out are
// wiped from it. (A child made by fork without exec would hand out the same
// bytes again: nothing here forks without exec.)
int RandomBytes(std::span<uint8_t> AOut);
