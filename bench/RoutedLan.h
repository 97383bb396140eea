// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// The office LAN that bench/routed-lan.sh builds behind a router namespace:
// the /24 10.50.2.0 where 26 hosts answer and 228 are silent, the same slice
// of the /64 fd50:2::/64 over IPv6, and the silent range 10.64.0.0/14.
// Benchmarks that send there check first that they run in that namespace and
// nowhere else.
#include <string>
#include <vector>

constexpr int kLanHosts = 254;

enum class TLanFamily { Ipv4, Ipv6 };

// Host k (1 .. 254): 10.50.2.<k>, or fd50:2::<k> with k's decimal digits
// read as hexadecimal (fd50:2::11 is host 11), so that both lists show the
// same numbers.
std::string LanHostAddress(int AHost, TLanFamily AFamily);
// "Host <k> : <its address>" for k = 1 .. 254, and whether each answers
// (the router owns hosts 1, 11, .., 251).
std::vector<std::string> LanHostEntries(TLanFamily AFamily = TLanFamily::Ipv4);
std::vector<bool> LanHostsAnswering();
// The same addresses, one a line, as fping reads a list file.
std::string LanHostList(TLanFamily AFamily = TLanFamily::Ipv4);

// The AIndex-th address of the silent range, from 10.64.0.1 on (AIndex below
// 262,000).
std::string SilentAddress(int AIndex);

// Empty when this process runs in routed-lan.sh's namespace: a network
// namespace whose only interfaces are lo and lan0, and not the first
// process's; otherwise why it may not send there.
std::string WhyNotRoutedLan();
