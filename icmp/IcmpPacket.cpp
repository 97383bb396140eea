// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "IcmpPacket.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kEchoReply = 0;
constexpr uint8_t kDestinationUnreachable = 3;
constexpr uint8_t kRedirect = 5;
constexpr uint8_t kEchoRequest = 8;
constexpr uint8_t kTimeExceeded = 11;
constexpr uint8_t kProtocolIcmp = 1;
constexpr size_t kMinIpHeader = 20;
constexpr size_t kIcmpHeader = 8;
constexpr size_t kSourceAt = 12;       // in an IPv4 header
constexpr size_t kDestinationAt = 16;  // in an IPv4 header

uint16_t WordLsbFirst(std::span<const uint8_t> ABytes, size_t AAt) {
    return static_cast<uint16_t>(ABytes[AAt] | (ABytes[AAt + 1] << 8));
}

void StoreLsbFirst(std::span<uint8_t> AArea, size_t AAt, uint32_t AValue, size_t ABytes) {
    for (size_t i = 0; i < ABytes; ++i) AArea[AAt + i] = static_cast<uint8_t>(AValue >> (8 * i));
}

// Length of the IPv4 header at the start of ABytes, or 0 when it is not a
// whole IPv4 header that lies within ABytes.
size_t IpHeaderLength(std::span<const uint8_t> ABytes) {
    if (ABytes.size() < kMinIpHeader) return 0;
    if ((ABytes[0] >> 4) != 4) return 0;
    const size_t length = 4u * (ABytes[0] & 0x0Fu);
    if (length < kMinIpHeader || length > ABytes.size()) return 0;
    return length;
}

bool SameAddress(std::span<const uint8_t> AIpHeader, size_t AAt, const TIpv4Address& AAddress) {
    return std::memcmp(&AIpHeader[AAt], AAddress.data(), AAddress.size()) == 0;
}

// True when AQuoted (the part of an ICMP error after its 8-byte header) holds
// the IP header and the first 8 bytes of our echo request to ATarget.
bool QuotesOurRequest(std::span<const uint8_t> AQuoted, uint16_t AIdentifier, uint16_t ASequence,
                      const TIpv4Address& ATarget) {
    const size_t header = IpHeaderLength(AQuoted);
    if (header == 0 || AQuoted[9] != kProtocolIcmp) return false;
    if (AQuoted.size() < header + kIcmpHeader) return false;
    if (!SameAddress(AQuoted, kDestinationAt, ATarget)) return false;
    const auto request = AQuoted.subspan(header);
    return request[0] == kEchoRequest && WordLsbFirst(request, 4) == AIdentifier &&
           WordLsbFirst(request, 6) == ASequence;
}

}  // namespace

uint16_t InternetChecksum(std::span<const uint8_t> ABytes) {
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < ABytes.size(); i += 2) sum += WordLsbFirst(ABytes, i);
    if (i < ABytes.size()) sum += ABytes[i];
    sum = (sum >> 16) + (sum & 0xFFFFu);
    sum = (sum >> 16) + (sum & 0xFFFFu);
    return static_cast<uint16_t>(~sum);
}

void BuildEchoRequest(std::span<uint8_t> AArea, uint16_t AIdentifier, uint16_t ASequence, uint32_t ATick,
                      std::string_view AData) {
    auto request = AArea.first(kEchoRequestLength);
    std::fill(request.begin(), request.end(), uint8_t{0});
    request[0] = kEchoRequest;
    request[1] = 0;
    StoreLsbFirst(request, 4, AIdentifier, 2);
    StoreLsbFirst(request, 6, ASequence, 2);
    StoreLsbFirst(request, 8, ATick, 4);
    for (size_t i = 0; i < kEchoPayloadLength; ++i)
        request[kEchoPayloadOffset + i] = i < AData.size() ? static_cast<uint8_t>(AData[i]) : uint8_t{'E'};
    StoreLsbFirst(request, 2, InternetChecksum(request), 2);
}

TDecodedReply DecodeDatagram(std::span<const uint8_t> ADatagram, uint16_t AIdentifier, uint16_t ASequence,
                             const TIpv4Address& ATarget) {
    TDecodedReply result;
    const size_t header = IpHeaderLength(ADatagram);
    if (header == 0 || ADatagram.size() < header + kIcmpHeader) return result;  // too short to judge
    const auto icmp = ADatagram.subspan(header);
    const uint8_t type = icmp[0];

    auto answer = [&](TReplyKind AKind, uint16_t ASeq) {
        result.Verdict = TDecodeVerdict::Answer;
        result.Kind = AKind;
        result.IcmpType = type;
        result.Sequence = ASeq;
        result.Ttl = ADatagram[8];
        std::memcpy(result.Source, &ADatagram[kSourceAt], 4);
        return result;
    };

    switch (type) {
    case kEchoReply:
        // Identifier and sequence can be guessed: only the pinged host answers.
        if (WordLsbFirst(icmp, 4) == AIdentifier && WordLsbFirst(icmp, 6) == ASequence &&
            SameAddress(ADatagram, kSourceAt, ATarget))
            return answer(TReplyKind::ReplyEcho, ASequence);
        return result;
    case kEchoRequest:  // our own request looping back, or someone pinging us
    case kRedirect:     // advisory: the request may still be answered
        return result;
    default: break;
    }
    const auto quoted = icmp.subspan(kIcmpHeader);
    if (!QuotesOurRequest(quoted, AIdentifier, ASequence, ATarget)) return result;
    // Sent by the host our request left from: our own stack reporting on it
    // (the neighbour did not answer, say). That is no news from the network,
    // and the request simply goes unanswered.
    if (std::memcmp(&quoted[kSourceAt], &ADatagram[kSourceAt], 4) == 0) return result;
    if (type == kDestinationUnreachable) return answer(TReplyKind::ReplyUnreachable, ASequence);
    if (type == kTimeExceeded) return answer(TReplyKind::ReplyTtlExceeded, ASequence);
    result.Verdict = TDecodeVerdict::UnexpectedType;
    result.IcmpType = type;
    return result;
}
