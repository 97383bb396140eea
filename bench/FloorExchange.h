// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// The floor that the echo client is measured against: the least work one echo
// exchange over its own raw socket needs. Open a raw ICMP socket with the same
// ICMP_FILTER as the client (so that our own request looped back is never
// read), send one 52-byte echo request, poll for the matching reply, close.
#include <cstdint>

struct TFloorOptions {
    int LimitMs = 1000;
};

// One exchange with AAddress (host byte order, e.g. 0x7F000001). True when the
// echo reply with this identifier and sequence came within the limit.
bool FloorExchange(uint32_t AAddress, uint16_t AIdentifier, uint16_t ASequence, const TFloorOptions& AOptions = {});

// The same over ICMPv6 with AAddress (16 bytes, network order; ::1 in the
// benchmarks): a raw ICMPv6 socket with the client's ICMP6_FILTER (echo
// replies and the three error types), the same 52-byte request as type 128
// (the kernel sums its checksum), a poll and a recv for the reply (which a
// raw ICMPv6 socket hands up without an IP header), close.
bool FloorExchange6(const uint8_t AAddress[16], uint16_t AIdentifier, uint16_t ASequence,
                    const TFloorOptions& AOptions = {});

// Empty when this process may open raw ICMP sockets; otherwise the reason.
const char* RawSocketsUnavailable();
