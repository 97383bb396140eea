// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Any bytes as one received ICMPv6 datagram (the message behind the 40-byte
// IPv6 header the transports make up), any byte count up to the client's
// 1024-byte receive area. The first four input bytes choose the identifier
// and sequence being waited for (least significant byte first), the next 16
// the address the request went to, the next four its tick, the next eight its
// secret; the rest is the datagram, copied into a buffer of exactly its size
// so that a read past its end is an AddressSanitizer report.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "FuzzCheck.h"
#include "IcmpPacket.h"

namespace {

constexpr size_t kReceiveArea = 1024;
constexpr size_t kHeader = 40;

uint16_t LsbFirst(const uint8_t* AAt) { return static_cast<uint16_t>(AAt[0] | (AAt[1] << 8)); }

// An IPv6 header carrying ICMPv6 at AFrom, with at least AFollowing bytes
// after it.
bool Icmp6At(const std::vector<uint8_t>& ABytes, size_t AFrom, size_t AFollowing) {
    return ABytes.size() >= AFrom + kHeader + AFollowing && (ABytes[AFrom] >> 4) == 6 && ABytes[AFrom + 6] == 58;
}

// The checksum the kernel gave our request (ARequest, its checksum field
// zero) on its way from ASource to ATarget: the one's complement sum of the
// pseudo-header and the message in big-endian words, as the two bytes stored.
std::array<uint8_t, 2> KernelChecksum(const uint8_t* ASource, const uint8_t* ATarget,
                                      const std::array<uint8_t, 52>& ARequest) {
    uint32_t sum = 0;
    for (size_t i = 0; i < 16; i += 2)
        sum += ((ASource[i] << 8) | ASource[i + 1]) + ((ATarget[i] << 8) | ATarget[i + 1]);
    sum += ARequest.size() + 58;
    for (size_t i = 0; i < ARequest.size(); i += 2) sum += (ARequest[i] << 8) | ARequest[i + 1];
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return {static_cast<uint8_t>(~sum >> 8), static_cast<uint8_t>(~sum)};
}

// The ICMPv6 error at AIcmp quotes our echo request to ATarget (identifier,
// sequence, the checksum it left with from the quoted source, and as much of
// its data as it quotes), and was sent by another host than the request's.
bool QuotesRequest(const std::vector<uint8_t>& ABytes, size_t AIcmp, const uint8_t* ATarget,
                   const std::array<uint8_t, 52>& ARequest) {
    const size_t quote = AIcmp + 8;
    if (!Icmp6At(ABytes, quote, 8)) return false;
    const uint8_t* source = &ABytes[quote + 8];
    if (std::memcmp(&ABytes[quote + 24], ATarget, 16) != 0) return false;
    if (std::memcmp(source, &ABytes[8], 16) == 0) return false;
    const uint8_t* request = &ABytes[quote + kHeader];
    const size_t data = std::min<size_t>(ABytes.size() - (quote + kHeader) - 8, 44);
    const auto checksum = KernelChecksum(source, ATarget, ARequest);
    return request[0] == 128 && request[2] == checksum[0] && request[3] == checksum[1] &&
           std::memcmp(request + 4, &ARequest[4], 4) == 0 && std::memcmp(request + 8, &ARequest[8], data) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    constexpr size_t kChosen = 32;  // identifier, sequence, target, tick, secret
    if (ASize < kChosen) return 0;
    const uint16_t id = LsbFirst(AData);
    const uint16_t seq = LsbFirst(AData + 2);
    const uint8_t* target = AData + 4;
    const uint32_t tick = LsbFirst(AData + 20) | (static_cast<uint32_t>(LsbFirst(AData + 22)) << 16);
    TEchoSecret secret;
    std::memcpy(secret.data(), AData + 24, secret.size());
    const size_t count = std::min(ASize - kChosen, kReceiveArea);
    const std::vector<uint8_t> datagram(AData + kChosen, AData + kChosen + count);
    std::array<uint8_t, 52> request{};
    BuildEchoRequest(request, id, seq, tick, secret, "");
    MakeIcmpv6Request(request);
    const TEchoSent sent = DescribeSent(request, TIpAddress::Ipv6(target));

    const TDecodedReply reply = DecodeDatagram6(datagram, sent);
    const TDecodedReply dispatched = DecodeDatagram(datagram, sent);
    const std::optional<uint16_t> about = SequenceAbout(datagram, id);

    // What the decoder must say, from the rules in IcmpPacket.h.
    TDecodeVerdict verdict = TDecodeVerdict::Skip;
    TReplyKind kind = TReplyKind::ReplyError;
    const uint8_t type = Icmp6At(datagram, 0, 8) ? datagram[kHeader] : 0;
    if (!Icmp6At(datagram, 0, 8)) {
        // Skip
    } else if (type == 129) {
        if (LsbFirst(&datagram[kHeader + 4]) == id && LsbFirst(&datagram[kHeader + 6]) == seq &&
            std::memcmp(&datagram[8], target, 16) == 0 && datagram.size() >= kHeader + 52 &&
            std::memcmp(&datagram[kHeader + 8], &request[8], 44) == 0) {
            verdict = TDecodeVerdict::Answer;
            kind = TReplyKind::ReplyEcho;
        }
    } else if ((type == 1 || type == 3 || type == 4) && QuotesRequest(datagram, kHeader, target, request)) {
        verdict = type == 4 ? TDecodeVerdict::UnexpectedType : TDecodeVerdict::Answer;
        kind = type == 1 ? TReplyKind::ReplyUnreachable : type == 3 ? TReplyKind::ReplyTtlExceeded : kind;
    }
    FUZZ_CHECK(reply.Verdict == verdict);
    FUZZ_CHECK(dispatched.Verdict == verdict);
    if (verdict == TDecodeVerdict::Skip) return 0;
    FUZZ_CHECK(about == std::optional<uint16_t>(seq));
    FUZZ_CHECK(reply.IcmpType == type);
    if (verdict == TDecodeVerdict::UnexpectedType) return 0;
    FUZZ_CHECK(reply.Kind == kind);
    FUZZ_CHECK(reply.Sequence == seq);
    FUZZ_CHECK(reply.Ttl == datagram[7]);
    FUZZ_CHECK(reply.Source.IsIpv6());
    FUZZ_CHECK(std::memcmp(reply.Source.Bytes.data(), &datagram[8], 16) == 0);
    return 0;
}
