// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <span>

// Fills AOut with bytes from the kernel's random number generator
// (getrandom), which blocks only until it is seeded early at boot; 0, or the
// errno of the failure (nothing usable is in AOut then).
int RandomBytes(std::span<uint8_t> AOut);
