// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Any bytes as one received datagram, any byte count up to the client's
// 1024-byte receive area. The first four input bytes choose the identifier
// and sequence being waited for (least significant byte first), the next four
// the address the request went to, the next four its tick, the next eight its
// secret; the rest is the datagram, copied into a buffer of exactly its size
// so that a read past its end is an AddressSanitizer report.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzCheck.h"
#include "IcmpPacket.h"

namespace {

constexpr size_t kReceiveArea = 1024;

uint16_t LsbFirst(const uint8_t* AAt) { return static_cast<uint16_t>(AAt[0] | (AAt[1] << 8)); }

// Header length of an IPv4 datagram that holds its whole header and at least
// AFollowing more bytes; 0 otherwise.
size_t WholeHeader(const std::vector<uint8_t>& ABytes, size_t AFrom, size_t AFollowing) {
    if (ABytes.size() < AFrom + 20 || (ABytes[AFrom] >> 4) != 4) return 0;
    const size_t header = 4u * (ABytes[AFrom] & 0x0Fu);
    if (header < 20 || ABytes.size() < AFrom + header + AFollowing) return 0;
    return header;
}

// The ICMP error at AIcmp quotes our echo request to ATarget (identifier,
// sequence, checksum, and as much of its data as it quotes), and was sent by
// another host than the request's.
bool QuotesRequest(const std::vector<uint8_t>& ABytes, size_t AIcmp, uint16_t AId, uint16_t ASeq,
                   const TIpv4Address& ATarget, const std::array<uint8_t, 52>& ARequest) {
    const size_t quote = AIcmp + 8;
    const size_t header = WholeHeader(ABytes, quote, 8);
    if (header == 0 || ABytes[quote + 9] != 1) return false;
    if (std::memcmp(&ABytes[quote + 16], ATarget.data(), 4) != 0) return false;
    if (std::memcmp(&ABytes[quote + 12], &ABytes[12], 4) == 0) return false;
    const uint8_t* request = &ABytes[quote + header];
    const size_t data = std::min<size_t>(ABytes.size() - (quote + header) - 8, 44);
    return request[0] == 8 && LsbFirst(request + 4) == AId && LsbFirst(request + 6) == ASeq &&
           LsbFirst(request + 2) == LsbFirst(&ARequest[2]) && std::memcmp(request + 8, &ARequest[8], data) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    constexpr size_t kChosen = 20;  // identifier, sequence, target, tick, secret
    if (ASize < kChosen) return 0;
    const uint16_t id = LsbFirst(AData);
    const uint16_t seq = LsbFirst(AData + 2);
    const TIpv4Address target{AData[4], AData[5], AData[6], AData[7]};
    const uint32_t tick = LsbFirst(AData + 8) | (static_cast<uint32_t>(LsbFirst(AData + 10)) << 16);
    TEchoSecret secret;
    std::memcpy(secret.data(), AData + 12, secret.size());
    const size_t count = std::min(ASize - kChosen, kReceiveArea);
    const std::vector<uint8_t> datagram(AData + kChosen, AData + kChosen + count);
    std::array<uint8_t, 52> request{};
    BuildEchoRequest(request, id, seq, tick, secret, "");

    const TDecodedReply reply = DecodeDatagram(datagram, DescribeSent(request, target));

    // What the decoder must say, from the rules in IcmpPacket.h.
    const size_t header = WholeHeader(datagram, 0, 8);
    if (header == 0) {
        FUZZ_CHECK(reply.Verdict == TDecodeVerdict::Skip);
        return 0;
    }
    const uint8_t type = datagram[header];
    TDecodeVerdict verdict = TDecodeVerdict::Skip;
    TReplyKind kind = TReplyKind::ReplyError;
    if (type == 0) {
        if (LsbFirst(&datagram[header + 4]) == id && LsbFirst(&datagram[header + 6]) == seq &&
            std::memcmp(&datagram[12], target.data(), 4) == 0 && datagram.size() >= header + 52 &&
            std::memcmp(&datagram[header + 8], &request[8], 44) == 0) {
            verdict = TDecodeVerdict::Answer;
            kind = TReplyKind::ReplyEcho;
        }
    } else if ((type == 3 || type == 4 || type == 11 || type == 12) &&
               QuotesRequest(datagram, header, id, seq, target, request)) {
        verdict = type == 3 || type == 11 ? TDecodeVerdict::Answer : TDecodeVerdict::UnexpectedType;
        kind = type == 3 ? TReplyKind::ReplyUnreachable : type == 11 ? TReplyKind::ReplyTtlExceeded : kind;
    }
    FUZZ_CHECK(reply.Verdict == verdict);
    if (verdict == TDecodeVerdict::Skip) return 0;
    FUZZ_CHECK(reply.IcmpType == type);
    if (verdict == TDecodeVerdict::UnexpectedType) return 0;
    FUZZ_CHECK(reply.Kind == kind);
    FUZZ_CHECK(reply.Sequence == seq);
    FUZZ_CHECK(reply.Ttl == datagram[8]);
    FUZZ_CHECK(std::memcmp(reply.Source.Bytes.data(), &datagram[12], 4) == 0);
    return 0;
}
