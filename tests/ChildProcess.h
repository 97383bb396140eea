// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Test support: a piece of a test run in a child process, for what must not
// touch the test process itself (another user, another umask, a system-call
// filter, a kill at any moment).
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

inline constexpr uid_t kNobody = 65534;

// Runs ABody in a forked child and gives the text it returned; nothing when
// the child died, or was still running after ASeconds and was killed.
std::optional<std::string> InChild(const std::function<std::string()>& ABody, int ASeconds = 60);

// The same as the ordinary user AUid, with AUid as its only group. The text is
// an error message when the child could not become that user.
std::optional<std::string> AsUser(uid_t AUid, const std::function<std::string()>& ABody, int ASeconds = 60);

// Whether AsUser can switch users here (it needs root).
bool CanSwitchUsers();
