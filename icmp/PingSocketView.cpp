// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "PingSocketView.h"

#include <algorithm>
#include <cstring>

#include "EchoWire.h"

namespace {

constexpr uint8_t kUnknownAddress[4] = {0, 0, 0, 0};

// Writes what fits of ABytes at AAt; the datagram is cut at ACapacity.
void Put(uint8_t* AOut, size_t ACapacity, size_t AAt, const uint8_t* ABytes, size_t ALength) {
    if (AAt >= ACapacity || ALength == 0) return;
    std::memcpy(AOut + AAt, ABytes, std::min(ALength, ACapacity - AAt));
}

void PutIpHeader(uint8_t* AOut, size_t ACapacity, size_t AAt, size_t ATotalLength, uint8_t ATtl,
                 const uint8_t ASource[4], const uint8_t ADestination[4]) {
    uint8_t header[kViewIpHeader] = {};
    header[0] = 0x45;  // version 4, five 32-bit words
    const size_t total = std::min<size_t>(ATotalLength, 0xFFFF);
    header[2] = static_cast<uint8_t>(total >> 8);
    header[3] = static_cast<uint8_t>(total);
    header[8] = ATtl;
    header[EchoWire::kIpProtocolAt] = EchoWire::kProtocolIcmp;
    std::memcpy(header + 12, ASource, 4);
    std::memcpy(header + 16, ADestination, 4);
    Put(AOut, ACapacity, AAt, header, sizeof header);
}

void PutIp6Header(uint8_t* AOut, size_t ACapacity, size_t AAt, size_t APayloadLength, uint8_t AHopLimit,
                  const uint8_t ASource[16], const uint8_t ADestination[16]) {
    uint8_t header[kViewIp6Header] = {};
    header[0] = 0x60;  // version 6
    const size_t payload = std::min<size_t>(APayloadLength, 0xFFFF);
    header[EchoWire::kIp6PayloadLengthAt] = static_cast<uint8_t>(payload >> 8);
    header[EchoWire::kIp6PayloadLengthAt + 1] = static_cast<uint8_t>(payload);
    header[EchoWire::kIp6NextHeaderAt] = EchoWire::kNextHeaderIcmp6;
    header[EchoWire::kIp6HopLimitAt] = AHopLimit;
    std::memcpy(header + EchoWire::kIp6SourceAt, ASource, 16);
    std::memcpy(header + EchoWire::kIp6DestinationAt, ADestination, 16);
    Put(AOut, ACapacity, AAt, header, sizeof header);
}

constexpr uint8_t kUnknownAddress6[16] = {};

// An ICMP or ICMPv6 error's 8-byte header; the checksum is left 0. AInfo is
// the rest of the header in network order: the next-hop MTU of
// "fragmentation needed", the pointer of a parameter problem.
void PutErrorHeader(uint8_t* AOut, size_t ACapacity, size_t AAt, uint8_t AType, uint8_t ACode, uint32_t AInfo) {
    const uint8_t header[8] = {AType,
                               ACode,
                               0,
                               0,
                               static_cast<uint8_t>(AInfo >> 24),
                               static_cast<uint8_t>(AInfo >> 16),
                               static_cast<uint8_t>(AInfo >> 8),
                               static_cast<uint8_t>(AInfo)};
    Put(AOut, ACapacity, AAt, header, sizeof header);
}

}  // namespace

size_t ComposeReceivedDatagram(uint8_t* AOut, size_t ACapacity, const uint8_t ASource[4], uint8_t ATtl,
                               const uint8_t* AIcmp, size_t AIcmpLength) {
    const size_t total = kViewIpHeader + AIcmpLength;
    PutIpHeader(AOut, ACapacity, 0, total, ATtl, ASource, kUnknownAddress);
    Put(AOut, ACapacity, kViewIpHeader, AIcmp, AIcmpLength);
    return std::min(total, ACapacity);
}

size_t ComposeErrorDatagram(uint8_t* AOut, size_t ACapacity, const uint8_t AOffender[4], uint8_t ATtl, uint8_t AType,
                            uint8_t ACode, uint32_t AInfo, const uint8_t AOriginalSource[4],
                            const uint8_t AOriginalTarget[4], const uint8_t* AQuoted, size_t AQuotedLength) {
    const size_t total = kViewIpHeader + 8 + kViewIpHeader + AQuotedLength;
    PutIpHeader(AOut, ACapacity, 0, total, ATtl, AOffender, kUnknownAddress);
    PutErrorHeader(AOut, ACapacity, kViewIpHeader, AType, ACode, AInfo);
    PutIpHeader(AOut, ACapacity, kViewIpHeader + 8, kViewIpHeader + AQuotedLength, 1, AOriginalSource, AOriginalTarget);
    Put(AOut, ACapacity, 2 * kViewIpHeader + 8, AQuoted, AQuotedLength);
    return std::min(total, ACapacity);
}

size_t ComposeReceivedDatagram6(uint8_t* AOut, size_t ACapacity, const uint8_t ASource[16], uint8_t AHopLimit,
                                const uint8_t* AIcmp, size_t AIcmpLength) {
    PutIp6Header(AOut, ACapacity, 0, AIcmpLength, AHopLimit, ASource, kUnknownAddress6);
    Put(AOut, ACapacity, kViewIp6Header, AIcmp, AIcmpLength);
    return std::min(kViewIp6Header + AIcmpLength, ACapacity);
}

size_t ComposeErrorDatagram6(uint8_t* AOut, size_t ACapacity, const uint8_t AOffender[16], uint8_t AHopLimit,
                             uint8_t AType, uint8_t ACode, uint32_t AInfo, const uint8_t AOriginalSource[16],
                             const uint8_t AOriginalTarget[16], const uint8_t* AQuoted, size_t AQuotedLength) {
    const size_t payload = 8 + kViewIp6Header + AQuotedLength;
    PutIp6Header(AOut, ACapacity, 0, payload, AHopLimit, AOffender, kUnknownAddress6);
    PutErrorHeader(AOut, ACapacity, kViewIp6Header, AType, ACode, AInfo);
    PutIp6Header(AOut, ACapacity, kViewIp6Header + 8, AQuotedLength, 1, AOriginalSource, AOriginalTarget);
    Put(AOut, ACapacity, 2 * kViewIp6Header + 8, AQuoted, AQuotedLength);
    return std::min(kViewIp6Header + payload, ACapacity);
}
