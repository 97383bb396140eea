// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Process-wide network functions: name resolution, IPv4 text, error reporting.
#include <cstdint>
#include <string>
#include <string_view>

namespace TIdStack {

// Dotted IPv4 text for a host: "127.0.0.1" for LOCALHOST in any letter case,
// the text itself when it is an IPv4 literal, else the first IPv4 address of a
// name lookup. Raises EIdSocketError when the lookup fails.
std::string ResolveAddress(const std::string& AHost);

// The same as four bytes in network order.
void ResolveAddressBytes(const std::string& AHost, uint8_t ABytes[4]);

// True, with the address, when AHost needs no name lookup (LOCALHOST or an
// IPv4 literal); false when resolving it means asking the resolver.
bool ResolveWithoutLookup(const std::string& AHost, uint8_t ABytes[4]);

// Dotted text of one to four decimal numbers: a.b.c.d, a.b.c (c: 16 bits),
// a.b (b: 24 bits) or a (32 bits). ABytes receives the address in network order.
bool ParseIpv4(std::string_view AText, uint8_t ABytes[4]);

// Four bytes in network order as dotted decimal without leading zeros.
std::string FormatIpv4(const uint8_t ABytes[4]);

// Raises EIdSocketError with errno when AResult is -1; nothing otherwise.
void CheckSocketResult(int AResult);

// The "Socket Error # %d\r\n%s" text for a code and its description.
std::string SocketErrorMessage(int ACode, const std::string& ADescription);

}  // namespace TIdStack
