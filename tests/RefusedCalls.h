// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Test support: makes one system call of this process fail as it would on a
// system that lacks a feature, by a seccomp filter that stays for the rest of
// the process's life (so use it in a child process).
#include <cstdint>

// From now on, the system call ANumber fails with AError whenever its argument
// AArgument (counted from 0) has any of ABits set. False when the filter
// cannot be installed.
bool RefuseCallWithFlag(int ANumber, unsigned AArgument, std::uint32_t ABits, int AError);
