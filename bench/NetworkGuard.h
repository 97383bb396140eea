// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Benchmarks change network settings (icmp_echo_ignore_all) and flood
// loopback; they do it only in a private network namespace that holds nothing
// but loopback (scripts/netns-run.sh), never in the machine's own.
#include <string>

// Empty when the only network interface this process sees is lo; otherwise
// why it may not go on.
std::string WhyNotPrivateNetwork();

// Prints "SKIPPED: <reason>" and gives true when raw ICMP sockets or a private
// network namespace are out of reach, so that the caller can stop.
bool SkipWithoutPrivateRawNetwork(const char* ABenchmark);
