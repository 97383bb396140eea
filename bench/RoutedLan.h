// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// The office LAN that bench/routed-lan.sh builds behind a router namespace:
// the /24 10.50.2.0 where 26 hosts answer and 228 are silent, and the silent
// range 10.64.0.0/14. Benchmarks that send there check first that they run
// in that namespace and nowhere else.
#include <string>
#include <vector>

constexpr int kLanHosts = 254;

// "Host <k> : 10.50.2.<k>" for k = 1 .. 254, and whether each answers
// (the router owns 10.50.2.1, .11, .., .251).
std::vector<std::string> LanHostEntries();
std::vector<bool> LanHostsAnswering();
// The same addresses, one a line, as fping reads a list file.
std::string LanHostList();

// The AIndex-th address of the silent range, from 10.64.0.1 on (AIndex below
// 262,000).
std::string SilentAddress(int AIndex);

// Empty when this process runs in routed-lan.sh's namespace: a network
// namespace whose only interfaces are lo and lan0, and not the first
// process's; otherwise why it may not send there.
std::string WhyNotRoutedLan();
