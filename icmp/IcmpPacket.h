// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Echo request building and reply decoding over plain bytes, apart from any
// socket, so that both can be checked with crafted datagrams.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "ReplyStatus.h"

constexpr int kEchoRequestLength = 52;
constexpr size_t kEchoPayloadOffset = 20;
constexpr size_t kEchoPayloadLength = 32;

// RFC 1071 checksum, words read least significant byte first as they lie in
// memory; stored the same way it is the standard checksum in network order.
uint16_t InternetChecksum(std::span<const uint8_t> ABytes);

// Writes the 52-byte echo request into the start of AArea (at least 52 bytes).
// Multi-byte fields are stored least significant byte first. Data beyond 32
// bytes is not sent; a shorter text is padded with 'E'.
void BuildEchoRequest(std::span<uint8_t> AArea, uint16_t AIdentifier, uint16_t ASequence, uint32_t ATick,
                      std::string_view AData);

enum class TDecodeVerdict {
    Skip,            // not about our request: keep waiting
    Answer,          // the answer: the fields below are filled
    UnexpectedType,  // an ICMP error of another type that quotes our request
};

struct TDecodedReply {
    TDecodeVerdict Verdict = TDecodeVerdict::Skip;
    TReplyKind Kind = TReplyKind::ReplyError;
    uint8_t IcmpType = 0;
    uint16_t Sequence = 0;
    uint8_t Ttl = 0;
    uint8_t Source[4] = {0, 0, 0, 0};
};

// An IPv4 address, first byte first (network order).
using TIpv4Address = std::array<uint8_t, 4>;

// Judges one received IPv4 datagram (IP header first), reading nothing beyond
// its bytes, for our echo request to ATarget. Ours is an echo reply from
// ATarget with our identifier and sequence, or an ICMP error that quotes our
// echo request to ATarget and was not sent by the host the request left from.
// Anything else is skipped: answers from other addresses, errors about
// requests to other addresses, our own host's reports, our own outgoing
// request, other hosts' echoes, runts and redirects.
TDecodedReply DecodeDatagram(std::span<const uint8_t> ADatagram, uint16_t AIdentifier, uint16_t ASequence,
                             const TIpv4Address& ATarget);
