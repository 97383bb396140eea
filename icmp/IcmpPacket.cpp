// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "IcmpPacket.h"

#include <algorithm>
#include <cstring>

using namespace EchoWire;

static_assert(std::tuple_size_v<TEchoSecret> == kSecretLength && kSecretAt + kSecretLength == kEchoPayloadAt);

namespace {

// Length of the IPv4 header at the start of ABytes, or 0 when it is not a
// whole IPv4 header that lies within ABytes.
size_t IpHeaderLength(std::span<const uint8_t> ABytes) {
    if (ABytes.size() < kMinIpHeader) return 0;
    if ((ABytes[0] >> 4) != 4) return 0;
    const size_t length = 4u * (ABytes[0] & 0x0Fu);
    if (length < kMinIpHeader || length > ABytes.size()) return 0;
    return length;
}

bool SameAddress(std::span<const uint8_t> AIpHeader, size_t AAt, const TIpAddress& AAddress) {
    return std::memcmp(&AIpHeader[AAt], AAddress.Bytes.data(), 4) == 0;
}

bool IsErrorAboutRequests(uint8_t AType) {
    return AType == kDestinationUnreachable || AType == kSourceQuench || AType == kTimeExceeded ||
           AType == kParameterProblem;
}

// The ICMP message of the echo request that AQuoted (what follows an ICMP
// error's 8-byte header) quotes, from its IP header's end: at least its 8-byte
// header, or empty when AQuoted holds no echo request.
std::span<const uint8_t> QuotedRequest(std::span<const uint8_t> AQuoted) {
    const size_t header = IpHeaderLength(AQuoted);
    if (header == 0 || AQuoted[kIpProtocolAt] != kProtocolIcmp) return {};
    if (AQuoted.size() < header + kIcmpHeader) return {};
    const auto request = AQuoted.subspan(header);
    if (request[0] != kEchoRequest) return {};
    return request;
}

}  // namespace

bool EchoesOurData(std::span<const uint8_t> AIcmp, const TEchoSent& ASent) {
    if (AIcmp.size() < kIcmpHeader + ASent.DataLength) return false;
    return std::memcmp(&AIcmp[kIcmpHeader], ASent.Data.data(), ASent.DataLength) == 0;
}

bool NamesOurRequest(std::span<const uint8_t> AIcmp, const TEchoSent& ASent) {
    return Load16(AIcmp, kIdentifierAt) == ASent.Identifier && Load16(AIcmp, kSequenceAt) == ASent.Sequence;
}

TDecodedReply AnswerOf(TReplyKind AKind, uint8_t AType, const TEchoSent& ASent, uint8_t ATtl,
                       const TIpAddress& ASource) {
    TDecodedReply answer;
    answer.Verdict = TDecodeVerdict::Answer;
    answer.Kind = AKind;
    answer.IcmpType = AType;
    answer.Sequence = ASent.Sequence;
    answer.Ttl = ATtl;
    answer.Source = ASource;
    return answer;
}

bool QuotesOurData(std::span<const uint8_t> ARequest, const TEchoSent& ASent) {
    const size_t quotedData = std::min<size_t>(ARequest.size() - kIcmpHeader, ASent.DataLength);
    return std::memcmp(&ARequest[kIcmpHeader], ASent.Data.data(), quotedData) == 0;
}

uint16_t InternetChecksum(std::span<const uint8_t> ABytes) {
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < ABytes.size(); i += 2) sum += Load16(ABytes, i);
    if (i < ABytes.size()) sum += ABytes[i];
    sum = (sum >> 16) + (sum & 0xFFFFu);
    sum = (sum >> 16) + (sum & 0xFFFFu);
    return static_cast<uint16_t>(~sum);
}

void BuildEchoRequest(std::span<uint8_t> AArea, uint16_t AIdentifier, uint16_t ASequence, uint32_t ATick,
                      std::span<const uint8_t, kSecretLength> ASecret, std::string_view AData) {
    auto request = AArea.first(EchoWire::kEchoRequestLength);
    std::fill(request.begin(), request.end(), uint8_t{0});
    request[0] = kEchoRequest;
    request[1] = 0;
    Store(request, kIdentifierAt, AIdentifier, 2);
    Store(request, kSequenceAt, ASequence, 2);
    Store(request, kTickAt, ATick, 4);
    std::copy(ASecret.begin(), ASecret.end(), request.begin() + kSecretAt);
    for (size_t i = 0; i < kEchoPayloadLength; ++i)
        request[kEchoPayloadAt + i] = i < AData.size() ? static_cast<uint8_t>(AData[i]) : uint8_t{'E'};
    Store(request, kChecksumAt, InternetChecksum(request), 2);
}

void MakeIcmpv6Request(std::span<uint8_t> ARequest) {
    if (ARequest.size() < kIcmpHeader) return;
    ARequest[0] = kEchoRequest6;
    Store(ARequest, kChecksumAt, 0, 2);
}

TEchoSent DescribeSent(std::span<const uint8_t> ARequest, const TIpAddress& ATarget,
                       std::optional<uint16_t> AWireIdentifier) {
    TEchoSent sent;
    sent.Target = ATarget;
    if (ARequest.size() < kIcmpHeader) return sent;
    sent.Identifier = Load16(ARequest, kIdentifierAt);
    sent.Sequence = Load16(ARequest, kSequenceAt);
    sent.Checksum = Load16(ARequest, kChecksumAt);
    const auto data = ARequest.subspan(kIcmpHeader);
    sent.DataLength = static_cast<uint16_t>(std::min(data.size(), sent.Data.size()));
    std::copy_n(data.begin(), sent.DataLength, sent.Data.begin());
    if (AWireIdentifier && *AWireIdentifier != sent.Identifier) {
        // The checksum moves with the identifier (RFC 1624): one's-complement
        // arithmetic, so the rest of the message need not be summed again.
        uint32_t sum = static_cast<uint16_t>(~sent.Checksum);
        sum += static_cast<uint16_t>(~sent.Identifier);
        sum += *AWireIdentifier;
        sum = (sum >> 16) + (sum & 0xFFFFu);
        sum = (sum >> 16) + (sum & 0xFFFFu);
        sent.Checksum = static_cast<uint16_t>(~sum);
        sent.Identifier = *AWireIdentifier;
    }
    return sent;
}

std::optional<uint16_t> SequenceAbout(std::span<const uint8_t> ADatagram, uint16_t AIdentifier) {
    if (!ADatagram.empty() && (ADatagram[0] >> 4) == 6) return SequenceAbout6(ADatagram, AIdentifier);
    const size_t header = IpHeaderLength(ADatagram);
    if (header == 0 || ADatagram.size() < header + kIcmpHeader) return std::nullopt;
    const auto icmp = ADatagram.subspan(header);
    if (icmp[0] == kEchoReply)
        return Load16(icmp, kIdentifierAt) == AIdentifier ? std::optional(Load16(icmp, kSequenceAt)) : std::nullopt;
    if (!IsErrorAboutRequests(icmp[0])) return std::nullopt;
    const auto request = QuotedRequest(icmp.subspan(kIcmpHeader));
    if (request.empty() || Load16(request, kIdentifierAt) != AIdentifier) return std::nullopt;
    return Load16(request, kSequenceAt);
}

TDecodedReply DecodeDatagram(std::span<const uint8_t> ADatagram, const TEchoSent& ASent) {
    if (!ADatagram.empty() && (ADatagram[0] >> 4) == 6) return DecodeDatagram6(ADatagram, ASent);
    TDecodedReply result;
    if (ASent.Target.IsIpv6()) return result;
    const size_t header = IpHeaderLength(ADatagram);
    if (header == 0 || ADatagram.size() < header + kIcmpHeader) return result;  // too short to judge
    const auto icmp = ADatagram.subspan(header);
    const uint8_t type = icmp[0];

    auto answer = [&](TReplyKind AKind) {
        return AnswerOf(AKind, type, ASent, ADatagram[kIpTtlAt], LoadAddress(ADatagram, kIpSourceAt));
    };

    if (type == kEchoReply) {
        // Identifier, sequence and tick can be guessed: only the pinged
        // host answers, and only with what it was sent, the secret included.
        if (NamesOurRequest(icmp, ASent) && SameAddress(ADatagram, kIpSourceAt, ASent.Target) &&
            EchoesOurData(icmp, ASent))
            return answer(TReplyKind::ReplyEcho);
        return result;
    }
    // Echo requests (our own looping back, or someone pinging us), redirects
    // (advisory: the request may still be answered) and the rest say nothing
    // about our request.
    if (!IsErrorAboutRequests(type)) return result;
    const auto quoted = icmp.subspan(kIcmpHeader);
    const auto request = QuotedRequest(quoted);
    if (request.empty() || !SameAddress(quoted, kIpDestinationAt, ASent.Target)) return result;
    if (!NamesOurRequest(request, ASent) || Load16(request, kChecksumAt) != ASent.Checksum) return result;
    // The quoted checksum sums the secret, so an error quoting 8 bytes is
    // known by it. Routers that quote more quote the tick, secret and data
    // too: what they quote must be ours.
    if (!QuotesOurData(request, ASent)) return result;
    // Sent by the host our request left from: our own stack reporting on it
    // (the neighbour did not answer, say). That is no news from the network,
    // and the request simply goes unanswered.
    if (std::memcmp(&quoted[kIpSourceAt], &ADatagram[kIpSourceAt], 4) == 0) return result;
    if (type == kDestinationUnreachable) return answer(TReplyKind::ReplyUnreachable);
    if (type == kTimeExceeded) return answer(TReplyKind::ReplyTtlExceeded);
    result.Verdict = TDecodeVerdict::UnexpectedType;
    result.IcmpType = type;
    return result;
}
