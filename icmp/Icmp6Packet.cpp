// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// ICMPv6 answers, judged by the rules IcmpPacket.cpp applies over IPv4.
#include <algorithm>
#include <cstring>

#include "IcmpPacket.h"

using namespace EchoWire;

namespace {

// The ICMPv6 message behind the IPv6 header at the start of ABytes: at least
// its 8-byte header, or empty when ABytes holds no such thing. Extension
// headers are not followed: neither our requests nor their answers carry any.
std::span<const uint8_t> Icmp6Message(std::span<const uint8_t> ABytes) {
    if (ABytes.size() < kIp6Header + kIcmpHeader || (ABytes[0] >> 4) != 6) return {};
    if (ABytes[kIp6NextHeaderAt] != kNextHeaderIcmp6) return {};
    return ABytes.subspan(kIp6Header);
}

bool IsErrorAboutRequests6(uint8_t AType) {
    return AType == kDestinationUnreachable6 || AType == kTimeExceeded6 || AType == kParameterProblem6;
}

// The echo request an ICMPv6 error quotes (what follows its 8-byte header),
// or empty.
std::span<const uint8_t> QuotedRequest6(std::span<const uint8_t> AQuoted) {
    const auto request = Icmp6Message(AQuoted);
    if (request.empty() || request[0] != kEchoRequest6) return {};
    return request;
}

bool SameAddress6(std::span<const uint8_t> AHeader, size_t AAt, const TIpAddress& AAddress) {
    return AAddress.IsIpv6() && std::memcmp(&AHeader[AAt], AAddress.Bytes.data(), 16) == 0;
}

// The checksum our request carried when it left ASource for ASent's target:
// the kernel summed the IPv6 pseudo-header (RFC 8200, 8.1) with the message.
uint16_t SentChecksum6(const uint8_t ASource[16], const TEchoSent& ASent) {
    std::array<uint8_t, kIp6Header + kIcmpHeader + kEchoedDataLength> sum{};
    const size_t length = kIcmpHeader + ASent.DataLength;
    std::memcpy(&sum[0], ASource, 16);
    std::memcpy(&sum[16], ASent.Target.Bytes.data(), 16);
    sum[34] = static_cast<uint8_t>(length >> 8);
    sum[35] = static_cast<uint8_t>(length);
    sum[39] = kNextHeaderIcmp6;
    auto message = std::span<uint8_t>(sum).subspan(kIp6Header);
    message[0] = kEchoRequest6;
    Store(message, kIdentifierAt, ASent.Identifier, 2);
    Store(message, kSequenceAt, ASent.Sequence, 2);
    std::copy_n(ASent.Data.begin(), ASent.DataLength, message.begin() + kIcmpHeader);
    return InternetChecksum(std::span<const uint8_t>(sum).first(kIp6Header + length));
}

}  // namespace

std::optional<uint16_t> SequenceAbout6(std::span<const uint8_t> ADatagram, uint16_t AIdentifier) {
    const auto icmp = Icmp6Message(ADatagram);
    if (icmp.empty()) return std::nullopt;
    if (icmp[0] == kEchoReply6)
        return Load16(icmp, kIdentifierAt) == AIdentifier ? std::optional(Load16(icmp, kSequenceAt)) : std::nullopt;
    if (!IsErrorAboutRequests6(icmp[0])) return std::nullopt;
    const auto request = QuotedRequest6(icmp.subspan(kIcmpHeader));
    if (request.empty() || Load16(request, kIdentifierAt) != AIdentifier) return std::nullopt;
    return Load16(request, kSequenceAt);
}

TDecodedReply DecodeDatagram6(std::span<const uint8_t> ADatagram, const TEchoSent& ASent) {
    TDecodedReply result;
    const auto icmp = Icmp6Message(ADatagram);
    if (icmp.empty() || !ASent.Target.IsIpv6()) return result;
    const uint8_t type = icmp[0];

    auto answer = [&](TReplyKind AKind) {
        return AnswerOf(AKind, type, ASent, ADatagram[kIp6HopLimitAt], TIpAddress::Ipv6(&ADatagram[kIp6SourceAt]));
    };

    if (type == kEchoReply6) {
        if (NamesOurRequest(icmp, ASent) && SameAddress6(ADatagram, kIp6SourceAt, ASent.Target) &&
            EchoesOurData(icmp, ASent))
            return answer(TReplyKind::ReplyEcho);
        return result;
    }
    // Neighbour discovery, router advertisements, listener reports, echo
    // requests and packet-too-big say nothing about whether the host answers.
    if (!IsErrorAboutRequests6(type)) return result;
    const auto quoted = icmp.subspan(kIcmpHeader);
    const auto request = QuotedRequest6(quoted);
    if (request.empty() || !SameAddress6(quoted, kIp6DestinationAt, ASent.Target)) return result;
    if (!NamesOurRequest(request, ASent)) return result;
    // The checksum sums the secret, and the source address the quote names:
    // an error that quotes a request of ours gives back the checksum it left with.
    if (Load16(request, kChecksumAt) != SentChecksum6(&quoted[kIp6SourceAt], ASent)) return result;
    if (!QuotesOurData(request, ASent)) return result;
    // Our own host reporting on our request is no news from the network.
    if (std::memcmp(&quoted[kIp6SourceAt], &ADatagram[kIp6SourceAt], 16) == 0) return result;
    if (type == kDestinationUnreachable6) return answer(TReplyKind::ReplyUnreachable);
    if (type == kTimeExceeded6) return answer(TReplyKind::ReplyTtlExceeded);
    result.Verdict = TDecodeVerdict::UnexpectedType;
    result.IcmpType = type;
    return result;
}
