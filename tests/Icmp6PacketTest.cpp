// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// The ICMPv6 echo request and the decoder's verdict on crafted ICMPv6
// datagrams, laid out as the transports hand them up: the message behind a
// made-up 40-byte IPv6 header.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "IcmpPacket.h"
#include "PingSocketView.h"

namespace {

using TBytes = std::vector<uint8_t>;
using TAddress6 = std::array<uint8_t, 16>;

constexpr uint16_t kOurId = 0x4D2C;
constexpr uint16_t kOurSeq = 3489;
constexpr uint16_t kWireId = 0xBEEF;  // what a ping socket's kernel puts in instead
constexpr uint32_t kOurTick = 0x00C0FFEE;
constexpr TEchoSecret kOurSecret{0x3C, 0x91, 0x07, 0xE4, 0x5A, 0xD2, 0x18, 0x6F};
constexpr TEchoSecret kOtherSecret{0xB2, 0x44, 0x9E, 0x01, 0xC7, 0x6D, 0x3A, 0xF5};

// Documentation addresses: the bytes are only ever decoded, never sent to.
constexpr TAddress6 kTarget{0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01};
constexpr TAddress6 kSelf{0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02};
constexpr TAddress6 kRouter{0x20, 0x01, 0x0D, 0xB8, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x07};
constexpr TAddress6 kForger{0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x66};

TIpAddress Address(const TAddress6& ABytes) { return TIpAddress::Ipv6(ABytes.data()); }

// Our request as the engine hands it to the transport.
std::array<uint8_t, 52> OurRequest(const TEchoSecret& ASecret = kOurSecret) {
    std::array<uint8_t, 52> request{};
    BuildEchoRequest(request, kOurId, kOurSeq, kOurTick, ASecret, "");
    MakeIcmpv6Request(request);
    return request;
}
const TEchoSent kSent = DescribeSent(OurRequest(), Address(kTarget));
// The same request sent over a ping socket, whose kernel put in its own identifier.
const TEchoSent kSentWithWireId = DescribeSent(OurRequest(), Address(kTarget), kWireId);
// The same request to a link-local target in the zone of interface 5, which
// leaves from our own link-local address.
constexpr TAddress6 kLinkLocalTarget{0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01};
constexpr TAddress6 kLinkLocalSelf{0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02};
const TEchoSent kSentLinkLocal = DescribeSent(OurRequest(), TIpAddress::Ipv6(kLinkLocalTarget.data(), 5));

void PutLsbFirst(TBytes& ABytes, size_t AAt, uint16_t AValue) {
    ABytes[AAt] = static_cast<uint8_t>(AValue);
    ABytes[AAt + 1] = static_cast<uint8_t>(AValue >> 8);
}

// The checksum the kernel puts into an ICMPv6 message (its checksum field
// read as zero) from ASource to ADestination: the one's complement sum of
// the pseudo-header and the message in 16-bit big-endian words. Returned as
// the two bytes it is stored as.
std::array<uint8_t, 2> KernelChecksum(const TAddress6& ASource, const TAddress6& ADestination, TBytes AMessage) {
    AMessage[2] = AMessage[3] = 0;
    uint32_t sum = 0;
    auto add = [&](const uint8_t* ABytes, size_t ALength) {
        for (size_t i = 0; i < ALength; i += 2) sum += (ABytes[i] << 8) | (i + 1 < ALength ? ABytes[i + 1] : 0);
    };
    add(ASource.data(), 16);
    add(ADestination.data(), 16);
    sum += static_cast<uint32_t>(AMessage.size());  // upper-layer length, 32 bits (its high word 0 here)
    sum += 58;                                      // next header: ICMPv6
    add(AMessage.data(), AMessage.size());
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    const uint16_t checksum = static_cast<uint16_t>(~sum);
    return {static_cast<uint8_t>(checksum >> 8), static_cast<uint8_t>(checksum)};
}

TBytes Ip6Header(size_t APayload, uint8_t ANextHeader, uint8_t AHopLimit, const TAddress6& ASource,
                 const TAddress6& ADestination) {
    TBytes header(40, 0);
    header[0] = 0x60;
    header[4] = static_cast<uint8_t>(APayload >> 8);
    header[5] = static_cast<uint8_t>(APayload);
    header[6] = ANextHeader;
    header[7] = AHopLimit;
    std::copy(ASource.begin(), ASource.end(), header.begin() + 8);
    std::copy(ADestination.begin(), ADestination.end(), header.begin() + 24);
    return header;
}

// An echo message of AType that gives back our request's data unless told otherwise.
struct TEcho {
    uint8_t Type = 129;
    uint16_t Id = kOurId;
    uint16_t Seq = kOurSeq;
    uint32_t Tick = kOurTick;
    TEchoSecret Secret = kOurSecret;
    TAddress6 From = kTarget;
    uint8_t HopLimit = 64;
    uint8_t NextHeader = 58;
};

TBytes Echo(const TEcho& AEcho = {}) {
    const auto request = OurRequest(AEcho.Secret);
    TBytes icmp(request.begin(), request.end());
    icmp[0] = AEcho.Type;
    PutLsbFirst(icmp, 4, AEcho.Id);
    PutLsbFirst(icmp, 6, AEcho.Seq);
    PutLsbFirst(icmp, 8, static_cast<uint16_t>(AEcho.Tick));
    PutLsbFirst(icmp, 10, static_cast<uint16_t>(AEcho.Tick >> 16));
    const auto sum = KernelChecksum(AEcho.From, kSelf, icmp);
    std::copy(sum.begin(), sum.end(), icmp.begin() + 2);
    auto bytes = Ip6Header(icmp.size(), AEcho.NextHeader, AEcho.HopLimit, AEcho.From, kSelf);
    bytes.insert(bytes.end(), icmp.begin(), icmp.end());
    return bytes;
}

// The request an ICMPv6 error quotes: ours, with the checksum the kernel gave
// it on its way from From to To, unless a field says otherwise.
struct TQuote {
    uint8_t Type = 128;
    uint16_t Id = kOurId;
    uint16_t Seq = kOurSeq;
    uint8_t NextHeader = 58;
    TAddress6 From = kSelf;
    TAddress6 To = kTarget;
    size_t Depth = 8;                                    // bytes of the request quoted: its header, or up to 52
    TEchoSecret Secret = kOurSecret;                     // in the quoted bytes beyond the header
    TEchoSecret SummedSecret = kOurSecret;               // the one the checksum sums
    std::optional<TAddress6> SummedFrom = std::nullopt;  // the source the checksum sums, when not From
};

// An ICMPv6 error of AType from ASender quoting a request.
TBytes ErrorQuoting(uint8_t AType, const TQuote& AQuote = {}, const TAddress6& ASender = kRouter) {
    const auto summed = OurRequest(AQuote.SummedSecret);
    TBytes summedMessage(summed.begin(), summed.end());
    summedMessage[0] = AQuote.Type;
    PutLsbFirst(summedMessage, 4, AQuote.Id);
    PutLsbFirst(summedMessage, 6, AQuote.Seq);
    const auto checksum = KernelChecksum(AQuote.SummedFrom.value_or(AQuote.From), AQuote.To, summedMessage);

    const auto whole = OurRequest(AQuote.Secret);
    TBytes request(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(AQuote.Depth));
    request[0] = AQuote.Type;
    std::copy(checksum.begin(), checksum.end(), request.begin() + 2);
    PutLsbFirst(request, 4, AQuote.Id);
    PutLsbFirst(request, 6, AQuote.Seq);

    auto bytes = Ip6Header(8 + 40 + request.size(), 58, 250, ASender, kSelf);
    const TBytes icmp{AType, 0, 0, 0, 0, 0, 0, 0};
    bytes.insert(bytes.end(), icmp.begin(), icmp.end());
    const auto quoted = Ip6Header(52, AQuote.NextHeader, 1, AQuote.From, AQuote.To);
    bytes.insert(bytes.end(), quoted.begin(), quoted.end());
    bytes.insert(bytes.end(), request.begin(), request.end());
    return bytes;
}

TBytes Cut(const TBytes& ABytes, size_t ALength) { return TBytes(ABytes.begin(), ABytes.begin() + ALength); }

// An IPv4 echo reply from 10.0.0.1 with our identifier, sequence and data.
TBytes Ipv4Reply() {
    TBytes bytes(20, 0);
    bytes[0] = 0x45;
    bytes[8] = 64;
    bytes[9] = 1;
    bytes[12] = 10;
    bytes[15] = 1;
    std::array<uint8_t, 52> request{};
    BuildEchoRequest(request, kOurId, kOurSeq, kOurTick, kOurSecret, "");
    request[0] = 0;
    bytes.insert(bytes.end(), request.begin(), request.end());
    return bytes;
}

}  // namespace

TEST(Icmpv6Request, SameBytesAsTheIpv4RequestButTypeAndChecksum) {
    std::array<uint8_t, 60> area;
    area.fill(0xAA);
    BuildEchoRequest(area, kOurId, kOurSeq, kOurTick, kOurSecret, "data");
    const std::array<uint8_t, 60> ipv4 = area;
    MakeIcmpv6Request(std::span<uint8_t>(area).first(52));
    EXPECT_EQ(area[0], 128);
    EXPECT_EQ(area[1], 0);
    EXPECT_EQ(area[2], 0) << "the kernel sums it";
    EXPECT_EQ(area[3], 0);
    EXPECT_TRUE(std::equal(area.begin() + 4, area.end(), ipv4.begin() + 4)) << "the rest, and what lies behind";

    std::array<uint8_t, 7> runt{8, 0, 1, 2, 3, 4, 5};
    const auto before = runt;
    MakeIcmpv6Request(runt);
    EXPECT_EQ(runt, before) << "less than a header is left alone";
}

TEST(DecodeDatagram6, AcceptsOurEchoReply) {
    const auto reply = Echo({.HopLimit = 61});
    ASSERT_EQ(reply.size(), 92u);
    for (const TDecodedReply& decoded : {DecodeDatagram(reply, kSent), DecodeDatagram6(reply, kSent)}) {
        EXPECT_EQ(decoded.Verdict, TDecodeVerdict::Answer);
        EXPECT_EQ(decoded.Kind, TReplyKind::ReplyEcho);
        EXPECT_EQ(decoded.IcmpType, 129);
        EXPECT_EQ(decoded.Ttl, 61) << "the hop limit it arrived with";
        EXPECT_EQ(decoded.Sequence, kOurSeq);
        EXPECT_TRUE(decoded.Source.IsIpv6());
        EXPECT_TRUE(decoded.Source.SameHost(Address(kTarget)));
        EXPECT_EQ(decoded.Source.Scope, 0u) << "the zone is the transport's to add";
    }
    // Over a ping socket the reply carries the kernel's identifier.
    EXPECT_EQ(DecodeDatagram(Echo({.Id = kWireId}), kSentWithWireId).Verdict, TDecodeVerdict::Answer);
}

TEST(DecodeDatagram6, ErrorsQuotingOurRequest) {
    struct TCase {
        const char* name;
        TBytes datagram;
        TDecodeVerdict verdict;
        TReplyKind kind;
        const TEchoSent* sent = &kSent;
    };
    const TCase cases[] = {
        {"unreachable quoting 8 bytes", ErrorQuoting(1), TDecodeVerdict::Answer, TReplyKind::ReplyUnreachable},
        {"time exceeded quoting 8 bytes", ErrorQuoting(3), TDecodeVerdict::Answer, TReplyKind::ReplyTtlExceeded},
        {"time exceeded quoting our whole request", ErrorQuoting(3, {.Depth = 52}), TDecodeVerdict::Answer,
         TReplyKind::ReplyTtlExceeded},
        {"unreachable quoting half our secret", ErrorQuoting(1, {.Depth = 16}), TDecodeVerdict::Answer,
         TReplyKind::ReplyUnreachable},
        {"unreachable from the target itself", ErrorQuoting(1, {}, kTarget), TDecodeVerdict::Answer,
         TReplyKind::ReplyUnreachable},
        {"unreachable about a request to a link-local address",
         ErrorQuoting(1, {.From = kLinkLocalSelf, .To = kLinkLocalTarget}), TDecodeVerdict::Answer,
         TReplyKind::ReplyUnreachable, &kSentLinkLocal},
        {"time exceeded about a request sent with the kernel's identifier", ErrorQuoting(3, {.Id = kWireId}),
         TDecodeVerdict::Answer, TReplyKind::ReplyTtlExceeded, &kSentWithWireId},
        {"parameter problem", ErrorQuoting(4), TDecodeVerdict::UnexpectedType, TReplyKind::ReplyError},
        {"parameter problem quoting our whole request", ErrorQuoting(4, {.Depth = 52}), TDecodeVerdict::UnexpectedType,
         TReplyKind::ReplyError},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TDecodedReply decoded = DecodeDatagram(c.datagram, *c.sent);
        EXPECT_EQ(decoded.Verdict, c.verdict);
        EXPECT_EQ(decoded.Kind, c.kind);
        EXPECT_EQ(decoded.IcmpType, c.datagram[40]);
        EXPECT_EQ(SequenceAbout(c.datagram, c.sent->Identifier), std::optional<uint16_t>(kOurSeq));
        if (c.verdict != TDecodeVerdict::Answer) continue;
        EXPECT_EQ(decoded.Sequence, kOurSeq);
        EXPECT_EQ(decoded.Ttl, 250);
        EXPECT_TRUE(decoded.Source.IsIpv6());
        EXPECT_TRUE(std::equal(c.datagram.begin() + 8, c.datagram.begin() + 24, decoded.Source.Bytes.begin()));
    }
}

TEST(DecodeDatagram6, SkipsWhatIsNotAboutOurRequest) {
    const auto reply = Echo();
    auto truncatedQuote = ErrorQuoting(3);
    truncatedQuote.pop_back();  // quoted sequence not all there
    struct TCase {
        const char* name;
        TBytes datagram;
    };
    const TCase cases[] = {
        // Echo replies
        {"other identifier", Echo({.Id = kOurId + 1})},
        {"other sequence", Echo({.Seq = kOurSeq + 1})},
        {"our identifier and sequence from another address", Echo({.From = kForger})},
        {"our identifier and sequence from ourselves", Echo({.From = kSelf})},
        {"our identifier and sequence from the target with another tick", Echo({.Tick = kOurTick + 1})},
        {"our identifier, sequence and tick from the target with another secret", Echo({.Secret = kOtherSecret})},
        {"our reply cut before the end of our data", Cut(reply, reply.size() - 1)},
        {"our reply behind another next header", Echo({.NextHeader = 17})},
        {"our reply behind a hop-by-hop header", Echo({.NextHeader = 0})},
        // Errors about requests that are not ours
        {"unreachable quoting 8 bytes summed over another secret", ErrorQuoting(1, {.SummedSecret = kOtherSecret})},
        {"time exceeded from the target quoting 8 bytes summed over another secret",
         ErrorQuoting(3, {.SummedSecret = kOtherSecret}, kTarget)},
        {"time exceeded quoting the whole request with another secret and our checksum",
         ErrorQuoting(3, {.Depth = 52, .Secret = kOtherSecret})},
        {"unreachable quoting half of another secret and our checksum",
         ErrorQuoting(1, {.Depth = 16, .Secret = kOtherSecret})},
        {"unreachable quoting a checksum summed from another source", ErrorQuoting(1, {.SummedFrom = kForger})},
        {"unreachable quoting another identifier", ErrorQuoting(1, {.Id = kOurId + 1})},
        {"time exceeded quoting another sequence", ErrorQuoting(3, {.Seq = kOurSeq - 1})},
        {"time exceeded quoting a request to another address", ErrorQuoting(3, {.To = kForger})},
        {"parameter problem quoting another identifier", ErrorQuoting(4, {.Id = kOurId + 7})},
        {"parameter problem quoting a request to another address", ErrorQuoting(4, {.To = kRouter})},
        {"unreachable quoting a reply", ErrorQuoting(1, {.Type = 129})},
        {"unreachable quoting UDP", ErrorQuoting(1, {.NextHeader = 17})},
        {"truncated quote", truncatedQuote},
        {"quote without its request", Cut(ErrorQuoting(1), 40 + 8 + 40)},
        // Our own host's reports
        {"our own host's unreachable", ErrorQuoting(1, {}, kSelf)},
        {"our own host's time exceeded", ErrorQuoting(3, {.Depth = 52}, kSelf)},
        {"our own host's parameter problem", ErrorQuoting(4, {}, kSelf)},
        // Messages that say nothing about our request, whatever they carry
        {"packet too big quoting us", ErrorQuoting(2)},
        {"our own echo request", Echo({.Type = 128, .From = kSelf})},
        {"echo request from the target", Echo({.Type = 128})},
        {"router advertisement", ErrorQuoting(134)},
        {"neighbour solicitation", ErrorQuoting(135)},
        {"neighbour advertisement from the target", ErrorQuoting(136, {}, kTarget)},
        {"redirect quoting us", ErrorQuoting(137)},
        {"multicast listener report", ErrorQuoting(131)},
        {"multicast listener report v2", ErrorQuoting(143)},
        {"ICMPv4 echo reply type from the target", Echo({.Type = 0})},
        {"ICMPv4 unreachable type quoting us", ErrorQuoting(11)},
        // Not an ICMPv6 datagram
        {"runt of 47 bytes", Cut(reply, 47)},
        {"header only", Cut(reply, 40)},
        {"one byte", {0x60}},
        {"nothing", {}},
        {"an IPv4 echo reply with our fields", Ipv4Reply()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeDatagram(c.datagram, kSent).Verdict, TDecodeVerdict::Skip);
        EXPECT_EQ(DecodeDatagram6(c.datagram, kSent).Verdict, TDecodeVerdict::Skip);
    }
}

TEST(DecodeDatagram6, FamiliesDoNotMix) {
    // Our IPv6 answer for an IPv4 request with the same fields, and the other way round.
    std::array<uint8_t, 52> request4{};
    BuildEchoRequest(request4, kOurId, kOurSeq, kOurTick, kOurSecret, "");
    const TIpAddress target4 = TIpv4Address{10, 0, 0, 1};
    // An IPv4 target whose four bytes are the IPv6 target's first four.
    const TIpAddress prefix4 = TIpv4Address{kTarget[0], kTarget[1], kTarget[2], kTarget[3]};
    ASSERT_EQ(DecodeDatagram(Ipv4Reply(), DescribeSent(request4, target4)).Verdict, TDecodeVerdict::Answer);
    for (const TIpAddress& target : {target4, prefix4}) {
        const TEchoSent sent4 = DescribeSent(request4, target);
        EXPECT_EQ(DecodeDatagram(Echo(), sent4).Verdict, TDecodeVerdict::Skip);
        EXPECT_EQ(DecodeDatagram(ErrorQuoting(1), sent4).Verdict, TDecodeVerdict::Skip);
        EXPECT_EQ(DecodeDatagram6(Echo(), sent4).Verdict, TDecodeVerdict::Skip);
    }
    EXPECT_EQ(DecodeDatagram(Ipv4Reply(), kSent).Verdict, TDecodeVerdict::Skip);
    EXPECT_EQ(DecodeDatagram6(Ipv4Reply(), kSent).Verdict, TDecodeVerdict::Skip);
    EXPECT_EQ(SequenceAbout6(Ipv4Reply(), kOurId), std::nullopt);
}

TEST(DecodeDatagram6, ReadsNothingBeyondTheByteCount) {
    // Each cut is copied into a buffer of exactly its size, so that a read
    // past it is an AddressSanitizer report in the sanitizer build. A quote
    // cut after the request's header is a shorter quote, and still ours.
    struct TCase {
        TBytes full;
        size_t shortestAnswer;
    };
    const TCase cases[] = {
        {ErrorQuoting(3), 96},
        {ErrorQuoting(1, {.Depth = 52}), 96},
        {Echo(), 92},
    };
    for (const TCase& c : cases) {
        for (size_t cut = 0; cut <= c.full.size(); ++cut) {
            const TBytes part = Cut(c.full, cut);
            EXPECT_EQ(DecodeDatagram(part, kSent).Verdict,
                      cut < c.shortestAnswer ? TDecodeVerdict::Skip : TDecodeVerdict::Answer)
                << cut;
            (void)SequenceAbout(part, kOurId);
        }
    }
}

TEST(SequenceAbout6, FindsTheRequestAnAnswerIsAbout) {
    struct TCase {
        const char* name;
        TBytes datagram;
        std::optional<uint16_t> sequence;
    };
    const TCase cases[] = {
        {"echo reply", Echo({.Seq = 7}), 7},
        {"time exceeded", ErrorQuoting(3, {.Seq = 9}), 9},
        {"unreachable", ErrorQuoting(1, {.Seq = 10}), 10},
        {"parameter problem", ErrorQuoting(4, {.Seq = 11}), 11},
        {"echo reply with another identifier", Echo({.Id = kOurId + 1}), std::nullopt},
        {"error quoting another identifier", ErrorQuoting(1, {.Id = kOurId + 1}), std::nullopt},
        {"echo request", Echo({.Type = 128}), std::nullopt},
        {"packet too big", ErrorQuoting(2), std::nullopt},
        {"neighbour solicitation", ErrorQuoting(135), std::nullopt},
        {"runt", Cut(Echo(), 47), std::nullopt},
        {"another next header", Echo({.NextHeader = 17}), std::nullopt},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(SequenceAbout6(c.datagram, kOurId), c.sequence) << c.name;
        EXPECT_EQ(SequenceAbout(c.datagram, kOurId), c.sequence) << c.name;
    }
}

TEST(PingSocketView6, ReceivedDatagramLayout) {
    const auto message = OurRequest();
    std::array<uint8_t, 120> out;
    out.fill(0xAA);
    const size_t written = ComposeReceivedDatagram6(out.data(), out.size(), kTarget.data(), 57, message.data(), 52);
    ASSERT_EQ(written, 92u);
    TBytes expected = Ip6Header(52, 58, 57, kTarget, TAddress6{});
    expected.insert(expected.end(), message.begin(), message.end());
    EXPECT_EQ(Cut(TBytes(out.begin(), out.end()), 92), expected);
    EXPECT_TRUE(std::all_of(out.begin() + 92, out.end(), [](uint8_t b) { return b == 0xAA; }));

    // Cut at the capacity, nothing written beyond it.
    for (size_t capacity : {0u, 10u, 40u, 60u}) {
        out.fill(0xAA);
        EXPECT_EQ(ComposeReceivedDatagram6(out.data(), capacity, kTarget.data(), 57, message.data(), 52), capacity);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + capacity, expected.begin())) << capacity;
        EXPECT_TRUE(std::all_of(out.begin() + capacity, out.end(), [](uint8_t b) { return b == 0xAA; })) << capacity;
    }
}

TEST(PingSocketView6, ErrorDatagramLayoutIsWhatTheDecoderReads) {
    // A report as a ping socket's error queue gives it: the offender, the
    // addresses our request went between, and the request as it left.
    const auto quote = ErrorQuoting(3, {.Id = kWireId, .Depth = 52});
    const TBytes request(quote.end() - 52, quote.end());
    std::array<uint8_t, 200> out;
    out.fill(0xAA);
    const size_t written = ComposeErrorDatagram6(out.data(), out.size(), kRouter.data(), 250, 3, 0, 0x01020304,
                                                 kSelf.data(), kTarget.data(), request.data(), request.size());
    ASSERT_EQ(written, 40u + 8 + 40 + 52);
    TBytes expected = Ip6Header(8 + 40 + 52, 58, 250, kRouter, TAddress6{});
    const TBytes icmp{3, 0, 0, 0, 1, 2, 3, 4};
    expected.insert(expected.end(), icmp.begin(), icmp.end());
    const auto quoted = Ip6Header(52, 58, 1, kSelf, kTarget);
    expected.insert(expected.end(), quoted.begin(), quoted.end());
    expected.insert(expected.end(), request.begin(), request.end());
    const TBytes datagram(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(written));
    EXPECT_EQ(datagram, expected);
    EXPECT_EQ(out[written], 0xAA);

    const TDecodedReply decoded = DecodeDatagram(datagram, kSentWithWireId);
    EXPECT_EQ(decoded.Verdict, TDecodeVerdict::Answer);
    EXPECT_EQ(decoded.Kind, TReplyKind::ReplyTtlExceeded);
    EXPECT_TRUE(decoded.Source.SameHost(Address(kRouter)));

    // Cut at the capacity, nothing written beyond it.
    for (size_t capacity : {0u, 44u, 48u, 90u, 139u}) {
        out.fill(0xAA);
        EXPECT_EQ(ComposeErrorDatagram6(out.data(), capacity, kRouter.data(), 250, 3, 0, 0x01020304, kSelf.data(),
                                        kTarget.data(), request.data(), request.size()),
                  capacity);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + capacity, expected.begin())) << capacity;
        EXPECT_TRUE(std::all_of(out.begin() + capacity, out.end(), [](uint8_t b) { return b == 0xAA; })) << capacity;
    }
}
