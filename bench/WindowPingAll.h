// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Ping All in the real window, timed as the user sees it, and the echo
// transport a process gets: what the Ping All benchmarks share.
#include <string>
#include <vector>

#include "EchoTransport.h"

// The whole run as the user sees it, from the click to the final state
// painted, in milliseconds. AExpectOn[i] is whether host i should end "On";
// AFailures counts rows that end otherwise, and a log that is not three lines
// per host.
double TimedPingAll(const std::vector<std::string>& AEntries, const std::vector<bool>& AExpectOn, int& AFailures);

// Makes the application object of a benchmark's child on first use (the
// child is forked before the parent makes its own).
void EnsureChildApplication();

// The transport the window of this process would use, found without sending
// anything (the helper is not started); and its name for tables.
TIcmpAccess ProbedAccess();
const char* AccessName(TIcmpAccess AAccess);
