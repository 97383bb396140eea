// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Process-wide network functions: name resolution, IPv4 text, error reporting.
#include <cstdint>
#include <string>
#include <string_view>

#include "IpAddress.h"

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

// An IPv6 literal, optionally in brackets ("[2001:db8::5]") and with a zone
// after '%' (an interface name or index: "fe80::1%eth0"). An IPv4-mapped
// address (::ffff:a.b.c.d) gives the IPv4 address it maps. False for anything
// else, a zone that names no interface included.
bool ParseIpv6(std::string_view AText, TIpAddress& AAddress);

// True, with the address, when AHost is LOCALHOST, an IPv4 literal or an IPv6
// literal; false when resolving it means asking the resolver.
bool ResolveWithoutLookup(const std::string& AHost, TIpAddress& AAddress);

// The address an echo request to AHost goes to: a literal as it stands, else
// the first IPv4 address of a name lookup, or, for a name that has no IPv4
// address, its first IPv6 address. Raises EIdSocketError when the lookup
// fails.
TIpAddress ResolveHost(const std::string& AHost);

// Dotted decimal for IPv4 (as FormatIpv4); the kernel's text for IPv6, with
// "%" and the zone's interface name (or its index) when it has a zone.
std::string FormatAddress(const TIpAddress& AAddress);

// Raises EIdSocketError with errno when AResult is -1; nothing otherwise.
void CheckSocketResult(int AResult);

// The "Socket Error # %d\r\n%s" text for a code and its description.
std::string SocketErrorMessage(int ACode, const std::string& ADescription);

}  // namespace TIdStack
