// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// The bytes of IPv4 and ICMP echo as this program reads and writes them: field
// offsets, message types, sizes, and the loads and stores over byte spans.
// Multi-byte fields of our own requests are stored least significant byte
// first; addresses are in network order.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "IpAddress.h"

// Random bytes drawn afresh for each echo request: what an answer must give
// back (or quote, or sum into the checksum it quotes) and nobody who did not
// see the request can know. The tick is no such thing: a whole burst of
// requests shares one, and any local process reads the same clock.
using TEchoSecret = std::array<uint8_t, 8>;

namespace EchoWire {

// IPv4 header
constexpr size_t kMinIpHeader = 20;
constexpr size_t kIpTtlAt = 8;
constexpr size_t kIpProtocolAt = 9;
constexpr size_t kIpSourceAt = 12;
constexpr size_t kIpDestinationAt = 16;
constexpr uint8_t kProtocolIcmp = 1;

// IPv6 header, as the transports put it before an ICMPv6 message (ICMPv6
// sockets hand up the message alone, and the hop limit and addresses beside it)
constexpr size_t kIp6Header = 40;
constexpr size_t kIp6PayloadLengthAt = 4;
constexpr size_t kIp6NextHeaderAt = 6;
constexpr size_t kIp6HopLimitAt = 7;
constexpr size_t kIp6SourceAt = 8;
constexpr size_t kIp6DestinationAt = 24;
constexpr uint8_t kNextHeaderIcmp6 = 58;

// ICMP header and echo fields, from the start of the ICMP message
constexpr size_t kIcmpHeader = 8;
constexpr size_t kChecksumAt = 2;
constexpr size_t kIdentifierAt = 4;
constexpr size_t kSequenceAt = 6;
constexpr size_t kTickAt = 8;     // our requests: the tick when built,
constexpr size_t kSecretAt = 12;  // then the request's secret, then our data
constexpr size_t kSecretLength = 8;

// ICMP types
constexpr uint8_t kEchoReply = 0;
constexpr uint8_t kDestinationUnreachable = 3;
constexpr uint8_t kSourceQuench = 4;
constexpr uint8_t kRedirect = 5;
constexpr uint8_t kEchoRequest = 8;
constexpr uint8_t kTimeExceeded = 11;
constexpr uint8_t kParameterProblem = 12;

// ICMPv6 types
constexpr uint8_t kDestinationUnreachable6 = 1;
constexpr uint8_t kTimeExceeded6 = 3;
constexpr uint8_t kParameterProblem6 = 4;
constexpr uint8_t kEchoRequest6 = 128;
constexpr uint8_t kEchoReply6 = 129;

// Our echo request: 8-byte header, 4-byte tick, 8-byte secret, 32 bytes of data.
constexpr size_t kEchoRequestLength = 52;
constexpr size_t kEchoPayloadAt = 20;
constexpr size_t kEchoPayloadLength = 32;
// What an echo reply must give back of the request: everything after the header.
constexpr size_t kEchoedDataLength = kEchoRequestLength - kIcmpHeader;
// One received datagram, IP header first: the client's receive area.
constexpr size_t kReceiveAreaSize = 1024;

inline uint16_t Load16(std::span<const uint8_t> ABytes, size_t AAt) {
    return static_cast<uint16_t>(ABytes[AAt] | (ABytes[AAt + 1] << 8));
}

inline uint32_t Load32(std::span<const uint8_t> ABytes, size_t AAt) {
    return static_cast<uint32_t>(ABytes[AAt]) | (static_cast<uint32_t>(ABytes[AAt + 1]) << 8) |
           (static_cast<uint32_t>(ABytes[AAt + 2]) << 16) | (static_cast<uint32_t>(ABytes[AAt + 3]) << 24);
}

// The low ABytes bytes of AValue at AAt, least significant first.
inline void Store(std::span<uint8_t> AOut, size_t AAt, uint32_t AValue, size_t ABytes) {
    for (size_t i = 0; i < ABytes; ++i) AOut[AAt + i] = static_cast<uint8_t>(AValue >> (8 * i));
}

inline TIpv4Address LoadAddress(std::span<const uint8_t> ABytes, size_t AAt) {
    return {ABytes[AAt], ABytes[AAt + 1], ABytes[AAt + 2], ABytes[AAt + 3]};
}

}  // namespace EchoWire
