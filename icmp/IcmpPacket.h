// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Echo request building and reply decoding over plain bytes, apart from any
// socket, so that both can be checked with crafted datagrams.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "EchoWire.h"
#include "ReplyStatus.h"

constexpr int kEchoRequestLength = static_cast<int>(EchoWire::kEchoRequestLength);

// RFC 1071 checksum, words read least significant byte first as they lie in
// memory; stored the same way it is the standard checksum in network order.
uint16_t InternetChecksum(std::span<const uint8_t> ABytes);

// Writes the 52-byte echo request into the start of AArea (at least 52 bytes).
// Multi-byte fields are stored least significant byte first. ASecret fills
// bytes 12 to 19: the caller draws it afresh for every request
// (DrawEchoSecret), so that building stays pure. Data beyond 32 bytes is not
// sent; a shorter text is padded with 'E'.
void BuildEchoRequest(std::span<uint8_t> AArea, uint16_t AIdentifier, uint16_t ASequence, uint32_t ATick,
                      std::span<const uint8_t, EchoWire::kSecretLength> ASecret, std::string_view AData);

// Turns ARequest, an echo request as built, into the ICMPv6 echo request
// with the same fields and bytes: type 128, and a checksum the kernel fills in
// (it sums addresses only the kernel knows before the send).
void MakeIcmpv6Request(std::span<uint8_t> ARequest);

// An echo request as it left, with what only its sender knows: the tick,
// secret and data an echo reply must give back, and the checksum (which sums
// the secret) an ICMP error quotes.
struct TEchoSent {
    TIpAddress Target{};
    uint16_t Identifier = 0;  // all three as the request stores them
    uint16_t Sequence = 0;
    uint16_t Checksum = 0;
    uint16_t DataLength = 0;  // bytes of Data that an echo reply must carry
    std::array<uint8_t, EchoWire::kEchoedDataLength> Data{};
};

// ARequest (an ICMP or ICMPv6 echo request, at least 8 bytes) as it leaves for
// ATarget. With AWireIdentifier, the sender (a ping socket's kernel, the echo
// helper) puts that identifier in and computes the checksum anew. An ICMPv6
// request's checksum is left to the decoder, which learns the source address
// it sums from the quote.
TEchoSent DescribeSent(std::span<const uint8_t> ARequest, const TIpAddress& ATarget,
                       std::optional<uint16_t> AWireIdentifier = std::nullopt);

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
    uint8_t Ttl = 0;    // IPv6: the hop limit
    TIpAddress Source;  // the zone aside, which only the transport knows
};

// The two below read an IPv4 datagram (IP header first), or an ICMPv6 message
// behind the IPv6 header the transport puts before it (EchoWire.h).

// The sequence of the echo request with AIdentifier that ADatagram (IP header
// first) may be about: an echo reply's own, or the one an ICMP error quotes.
// Only a first look, to find the request among many in flight: the verdict is
// DecodeDatagram's.
std::optional<uint16_t> SequenceAbout(std::span<const uint8_t> ADatagram, uint16_t AIdentifier);

// Judges one received IPv4 datagram (IP header first), reading nothing beyond
// its bytes, for the echo request ASent. Ours is an echo reply from the target
// with our identifier and sequence that gives back the request's tick, secret
// and data, or an ICMP error that quotes our request to the target, its
// checksum included (and as much of the rest as it quotes), and was not sent
// by the host the request left from. Identifier, sequence and tick can be
// guessed or learnt from another request; the secret cannot. Anything else is
// skipped: answers from other addresses or with other data, errors about
// requests to other addresses, our own host's reports, our own outgoing
// request, other hosts' echoes, runts and redirects.
TDecodedReply DecodeDatagram(std::span<const uint8_t> ADatagram, const TEchoSent& ASent);

// The IPv6 halves of the two above, which they hand ICMPv6 to: the same rules
// with an echo reply (129), or a destination unreachable (1) or time exceeded
// (3) as answers and a parameter problem (4) as the unexpected type, each
// quoting our request; neighbour discovery and the rest skipped.
std::optional<uint16_t> SequenceAbout6(std::span<const uint8_t> ADatagram, uint16_t AIdentifier);
TDecodedReply DecodeDatagram6(std::span<const uint8_t> ADatagram, const TEchoSent& ASent);

// Pieces both decoders judge with.
// True when AIcmp (an echo reply, or a quoted request) carries the request's
// identifier and sequence.
bool NamesOurRequest(std::span<const uint8_t> AIcmp, const TEchoSent& ASent);
// The Answer verdict of AKind for ASent, from an ICMP message of AType that
// arrived from ASource with ATtl (IPv6: the hop limit).
TDecodedReply AnswerOf(TReplyKind AKind, uint8_t AType, const TEchoSent& ASent, uint8_t ATtl,
                       const TIpAddress& ASource);
// True when an echo reply's ICMP message gives back all the request's data.
bool EchoesOurData(std::span<const uint8_t> AIcmp, const TEchoSent& ASent);
// True when what ARequest (a quoted echo request, at least its 8-byte header)
// quotes of the request's data is ours.
bool QuotesOurData(std::span<const uint8_t> ARequest, const TEchoSent& ASent);
