// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// An ICMP datagram socket hands over the ICMP message alone, and ICMP errors
// about our requests through its error queue. These functions put such a
// message back into the shape a raw socket delivers, IPv4 header first, so the
// code above the socket sees one kind of datagram.
#include <cstddef>
#include <cstdint>

constexpr size_t kViewIpHeader = 20;

// IPv4 header (from ASource, with ATtl, protocol ICMP) followed by AIcmp.
// Returns the bytes written, cut at ACapacity.
size_t ComposeReceivedDatagram(uint8_t* AOut, size_t ACapacity, const uint8_t ASource[4], uint8_t ATtl,
                               const uint8_t* AIcmp, size_t AIcmpLength);

// An ICMP error of AType/ACode from AOffender that quotes our request: outer
// IPv4 header, 8-byte ICMP header, the quoted IPv4 header (from
// AOriginalSource to AOriginalTarget) and the quoted ICMP message AQuoted.
// Returns the bytes written, cut at ACapacity.
size_t ComposeErrorDatagram(uint8_t* AOut, size_t ACapacity, const uint8_t AOffender[4], uint8_t ATtl, uint8_t AType,
                            uint8_t ACode, uint32_t AInfo, const uint8_t AOriginalSource[4],
                            const uint8_t AOriginalTarget[4], const uint8_t* AQuoted, size_t AQuotedLength);

// The same over IPv6: the ICMPv6 message behind a 40-byte IPv6 header made up
// of the details the socket gives (hop limit, addresses); no IPv6 socket
// hands up the header itself.
constexpr size_t kViewIp6Header = 40;

size_t ComposeReceivedDatagram6(uint8_t* AOut, size_t ACapacity, const uint8_t ASource[16], uint8_t AHopLimit,
                                const uint8_t* AIcmp, size_t AIcmpLength);

size_t ComposeErrorDatagram6(uint8_t* AOut, size_t ACapacity, const uint8_t AOffender[16], uint8_t AHopLimit,
                             uint8_t AType, uint8_t ACode, uint32_t AInfo, const uint8_t AOriginalSource[16],
                             const uint8_t AOriginalTarget[16], const uint8_t* AQuoted, size_t AQuotedLength);
