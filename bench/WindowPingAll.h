// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Ping All in the real window, timed as the user sees it: what the Ping All
// benchmarks share.
#include <string>
#include <vector>

// The whole run as the user sees it, from the click to the final state
// painted, in milliseconds. AExpectOn[i] is whether host i should end "On";
// AFailures counts rows that end otherwise, and a log that is not three lines
// per host.
// ACpuMs, when given, receives the processor time this process spent in that
// span: on a shared machine the wall time also counts the other processes
// that got the processor, the processor time only this one's own work.
double TimedPingAll(const std::vector<std::string>& AEntries, const std::vector<bool>& AExpectOn, int& AFailures,
                    double* ACpuMs = nullptr);

// Processor time of this process so far, in milliseconds.
double ProcessCpuMs();

// Makes the application object of a benchmark's child on first use (the
// child is forked before the parent makes its own).
void EnsureChildApplication();
