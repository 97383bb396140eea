// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Echo request layout and the decoder's verdict on crafted datagrams.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "EchoSecret.h"
#include "IcmpPacket.h"

namespace {

constexpr uint16_t kOurId = 0x4D2C;
constexpr uint16_t kOurSeq = 3489;
constexpr TIpv4Address kTarget{10, 0, 0, 1};  // where our request went
constexpr TIpv4Address kSelf{10, 0, 0, 2};    // where it left from
constexpr TIpv4Address kRouter{192, 0, 2, 7};
constexpr TIpv4Address kForger{10, 0, 0, 66};
constexpr uint32_t kOurTick = 0x00C0FFEE;
constexpr TEchoSecret kOurSecret{0x3C, 0x91, 0x07, 0xE4, 0x5A, 0xD2, 0x18, 0x6F};
// What a forger who saw another request of the same burst (identifier, tick,
// the sequences that follow) would put in: everything but our secret.
constexpr TEchoSecret kOtherSecret{0xB2, 0x44, 0x9E, 0x01, 0xC7, 0x6D, 0x3A, 0xF5};

// Our request to kTarget as it left (or as it would have with another secret).
std::array<uint8_t, 52> OurRequest(const TEchoSecret& ASecret = kOurSecret) {
    std::array<uint8_t, 52> request{};
    BuildEchoRequest(request, kOurId, kOurSeq, kOurTick, ASecret, "");
    return request;
}
const TEchoSent kSent = DescribeSent(OurRequest(), kTarget);

uint16_t SumOfWords(const uint8_t* ABytes, size_t ALength) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < ALength; i += 2) sum += ABytes[i] | (ABytes[i + 1] << 8);
    while (sum >> 16) sum = (sum >> 16) + (sum & 0xFFFF);
    return static_cast<uint16_t>(sum);
}

void PutWord(std::vector<uint8_t>& ABytes, size_t AAt, uint16_t AValue) {
    ABytes[AAt] = static_cast<uint8_t>(AValue);
    ABytes[AAt + 1] = static_cast<uint8_t>(AValue >> 8);
}

// An IPv4 header of AHeaderLength bytes (options zero-filled).
std::vector<uint8_t> IpHeader(size_t AHeaderLength, uint8_t AProtocol, uint8_t ATtl, TIpv4Address ASource,
                              TIpv4Address ADestination = kSelf) {
    std::vector<uint8_t> header(AHeaderLength, 0);
    header[0] = static_cast<uint8_t>(0x40 | (AHeaderLength / 4));
    header[8] = ATtl;
    header[9] = AProtocol;
    std::copy(ASource.begin(), ASource.end(), header.begin() + 12);
    std::copy(ADestination.begin(), ADestination.end(), header.begin() + 16);
    return header;
}

// An echo message that gives back our request's data unless told otherwise.
std::vector<uint8_t> Echo(uint8_t AType, uint16_t AId, uint16_t ASeq, size_t AHeader = 20, uint8_t ATtl = 64,
                          TIpv4Address AFrom = kTarget, uint32_t ATick = kOurTick,
                          const TEchoSecret& ASecret = kOurSecret) {
    auto bytes = IpHeader(AHeader, 1, ATtl, AFrom);
    const auto request = OurRequest(ASecret);
    std::vector<uint8_t> icmp(request.begin(), request.end());
    PutWord(icmp, 8, static_cast<uint16_t>(ATick));
    PutWord(icmp, 10, static_cast<uint16_t>(ATick >> 16));
    icmp[0] = AType;
    icmp[1] = 0;
    PutWord(icmp, 4, AId);
    PutWord(icmp, 6, ASeq);
    bytes.insert(bytes.end(), icmp.begin(), icmp.end());
    return bytes;
}

// The request an ICMP error quotes: ours unless a field says otherwise.
struct TQuote {
    uint8_t Type = 8;
    uint16_t Id = kOurId;
    uint16_t Seq = kOurSeq;
    uint16_t Checksum = kSent.Checksum;
    size_t Header = 20;
    uint8_t Protocol = 1;
    TIpv4Address From = kSelf;
    TIpv4Address To = kTarget;
    size_t Depth = 8;                 // bytes of the request quoted: its header, or up to 52
    TEchoSecret Secret = kOurSecret;  // the one in the quoted bytes beyond the header
};

// The checksum our request would have had with ASecret.
uint16_t ChecksumWith(const TEchoSecret& ASecret) { return DescribeSent(OurRequest(ASecret), kTarget).Checksum; }

// An ICMP error of AType from ASender quoting a request.
std::vector<uint8_t> ErrorQuoting(uint8_t AType, const TQuote& AQuote = {}, TIpv4Address ASender = kRouter) {
    auto bytes = IpHeader(20, 1, 250, ASender);
    std::vector<uint8_t> icmp(8, 0);
    icmp[0] = AType;
    bytes.insert(bytes.end(), icmp.begin(), icmp.end());
    auto quoted = IpHeader(AQuote.Header, AQuote.Protocol, 1, AQuote.From, AQuote.To);
    bytes.insert(bytes.end(), quoted.begin(), quoted.end());
    const auto whole = OurRequest(AQuote.Secret);
    std::vector<uint8_t> request(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(AQuote.Depth));
    request[0] = AQuote.Type;
    PutWord(request, 4, AQuote.Id);
    PutWord(request, 6, AQuote.Seq);
    PutWord(request, 2, AQuote.Checksum);
    bytes.insert(bytes.end(), request.begin(), request.end());
    return bytes;
}

TDecodedReply Decode(const std::vector<uint8_t>& ABytes) { return DecodeDatagram(ABytes, kSent); }

}  // namespace

TEST(EchoRequest, LayoutAndChecksum) {
    std::array<uint8_t, 1024> area;
    area.fill(0xAA);
    BuildEchoRequest(area, 0x1234, 3489, 0x01020304, kOurSecret, "");
    const std::vector<uint8_t> head(area.begin(), area.begin() + 20);
    EXPECT_EQ(head, (std::vector<uint8_t>{8, 0, area[2], area[3], 0x34, 0x12, 0xA1, 0x0D, 4,    3,
                                          2, 1, 0x3C,    0x91,    0x07, 0xE4, 0x5A, 0xD2, 0x18, 0x6F}));
    for (size_t i = 20; i < 52; ++i) EXPECT_EQ(area[i], 0x45) << i;
    EXPECT_EQ(area[52], 0xAA) << "bytes behind the request stay untouched";
    EXPECT_EQ(SumOfWords(area.data(), 52), 0xFFFF);
    EXPECT_EQ(InternetChecksum(std::span<const uint8_t>(area).first(52)), 0);
}

TEST(EchoRequest, DataIsCutOrPaddedTo32Bytes) {
    std::array<uint8_t, 1024> area{};
    BuildEchoRequest(area, 1, 2, 3, kOurSecret, "hello");
    EXPECT_EQ(std::string(area.begin() + 20, area.begin() + 52), "hello" + std::string(27, 'E'));
    const std::string forty(40, 'x');
    BuildEchoRequest(area, 1, 2, 3, kOurSecret, forty);
    EXPECT_EQ(std::string(area.begin() + 20, area.begin() + 52), std::string(32, 'x'));
    EXPECT_EQ(SumOfWords(area.data(), 52), 0xFFFF);
}

TEST(DecodeDatagram, AcceptsOurEchoReply) {
    const auto reply = Echo(0, kOurId, kOurSeq);
    ASSERT_EQ(reply.size(), 72u);
    const TDecodedReply decoded = Decode(reply);
    EXPECT_EQ(decoded.Verdict, TDecodeVerdict::Answer);
    EXPECT_EQ(decoded.Kind, TReplyKind::ReplyEcho);
    EXPECT_EQ(decoded.IcmpType, 0);
    EXPECT_EQ(decoded.Ttl, 64);
    EXPECT_EQ(decoded.Sequence, kOurSeq);
    EXPECT_EQ(decoded.Source.Ipv4Bytes(), (std::array<uint8_t, 4>{10, 0, 0, 1}));
}

TEST(DecodeDatagram, ErrorsQuotingOurRequest) {
    struct Case {
        const char* name;
        std::vector<uint8_t> datagram;
        TDecodeVerdict verdict;
        TReplyKind kind;
    };
    const Case cases[] = {
        {"time exceeded", ErrorQuoting(11), TDecodeVerdict::Answer, TReplyKind::ReplyTtlExceeded},
        {"unreachable", ErrorQuoting(3), TDecodeVerdict::Answer, TReplyKind::ReplyUnreachable},
        {"quoted header with options", ErrorQuoting(11, {.Header = 32}), TDecodeVerdict::Answer,
         TReplyKind::ReplyTtlExceeded},
        {"time exceeded quoting our whole request", ErrorQuoting(11, {.Depth = 52}), TDecodeVerdict::Answer,
         TReplyKind::ReplyTtlExceeded},
        {"unreachable quoting half our secret", ErrorQuoting(3, {.Depth = 16}), TDecodeVerdict::Answer,
         TReplyKind::ReplyUnreachable},
        {"unreachable from the target itself", ErrorQuoting(3, {}, kTarget), TDecodeVerdict::Answer,
         TReplyKind::ReplyUnreachable},
        {"parameter problem", ErrorQuoting(12), TDecodeVerdict::UnexpectedType, TReplyKind::ReplyError},
        {"source quench", ErrorQuoting(4), TDecodeVerdict::UnexpectedType, TReplyKind::ReplyError},
    };
    for (const Case& c : cases) {
        const TDecodedReply decoded = Decode(c.datagram);
        EXPECT_EQ(decoded.Verdict, c.verdict) << c.name;
        EXPECT_EQ(decoded.Kind, c.kind) << c.name;
        EXPECT_EQ(decoded.IcmpType, c.datagram[20]) << c.name;
        if (c.verdict != TDecodeVerdict::Answer) continue;
        EXPECT_EQ(decoded.Sequence, kOurSeq) << c.name;
        EXPECT_EQ(decoded.Ttl, 250) << c.name;
        EXPECT_TRUE(std::equal(c.datagram.begin() + 12, c.datagram.begin() + 16, decoded.Source.Bytes.begin()))
            << c.name;
    }
}

TEST(DecodeDatagram, SkipsWhatIsNotAboutOurRequest) {
    const auto reply = Echo(0, kOurId, kOurSeq);
    auto truncatedQuote = ErrorQuoting(11);
    truncatedQuote.resize(truncatedQuote.size() - 1);  // quoted sequence not all there
    auto notIpv4 = Echo(0, kOurId, kOurSeq);
    notIpv4[0] = 0x65;
    auto shortHeader = Echo(0, kOurId, kOurSeq);
    shortHeader[0] = 0x44;  // claims 16 bytes
    struct Case {
        const char* name;
        std::vector<uint8_t> datagram;
    };
    const Case cases[] = {
        {"other identifier", Echo(0, kOurId + 1, kOurSeq)},
        {"other sequence", Echo(0, kOurId, kOurSeq + 1)},
        {"our identifier and sequence from another address", Echo(0, kOurId, kOurSeq, 20, 64, kForger)},
        {"our identifier and sequence from ourselves", Echo(0, kOurId, kOurSeq, 20, 64, kSelf)},
        {"our identifier and sequence from the target with another tick",
         Echo(0, kOurId, kOurSeq, 20, 64, kTarget, kOurTick + 1)},
        {"our reply cut before the end of our data", std::vector<uint8_t>(reply.begin(), reply.end() - 1)},
        {"our identifier, sequence and tick from the target with another secret",
         Echo(0, kOurId, kOurSeq, 20, 64, kTarget, kOurTick, kOtherSecret)},
        {"time exceeded quoting 8 bytes summed over another secret",
         ErrorQuoting(11, {.Checksum = ChecksumWith(kOtherSecret)})},
        {"unreachable from the target quoting 8 bytes summed over another secret",
         ErrorQuoting(3, {.Checksum = ChecksumWith(kOtherSecret)}, kTarget)},
        {"time exceeded quoting our checksum and the whole request with another secret",
         ErrorQuoting(11, {.Depth = 52, .Secret = kOtherSecret})},
        {"unreachable quoting our checksum and half of another secret",
         ErrorQuoting(3, {.Depth = 16, .Secret = kOtherSecret})},
        {"time exceeded quoting our id and sequence with another checksum",
         ErrorQuoting(11, {.Checksum = static_cast<uint16_t>(kSent.Checksum ^ 1)})},
        {"unreachable quoting our id and sequence with another checksum",
         ErrorQuoting(3, {.Checksum = static_cast<uint16_t>(kSent.Checksum + 1)}, kTarget)},
        {"our own echo request", Echo(8, kOurId, kOurSeq)},
        {"echo request from the target", Echo(8, kOurId, kOurSeq, 20, 64, kTarget)},
        {"redirect quoting us", ErrorQuoting(5)},
        {"time exceeded quoting another identifier", ErrorQuoting(11, {.Id = kOurId + 1})},
        {"time exceeded quoting another sequence", ErrorQuoting(11, {.Seq = kOurSeq - 1})},
        {"time exceeded quoting a reply", ErrorQuoting(11, {.Type = 0})},
        {"unreachable quoting UDP", ErrorQuoting(3, {.Protocol = 17})},
        {"unreachable quoting our request to another address", ErrorQuoting(3, {.To = kForger})},
        {"time exceeded quoting our request to another address", ErrorQuoting(11, {.To = kRouter}, kForger)},
        {"parameter problem quoting others", ErrorQuoting(12, {.Id = kOurId + 7})},
        {"parameter problem quoting our request to another address", ErrorQuoting(12, {.To = kForger})},
        {"source quench quoting our request to another address", ErrorQuoting(4, {.To = kForger})},
        {"source quench quoting others", ErrorQuoting(4, {.Seq = kOurSeq + 1})},
        {"our own host's unreachable", ErrorQuoting(3, {}, kSelf)},
        {"our own host's parameter problem", ErrorQuoting(12, {}, kSelf)},
        {"timestamp request", Echo(13, kOurId, kOurSeq)},
        {"truncated quote", truncatedQuote},
        {"runt of 27 bytes", std::vector<uint8_t>(reply.begin(), reply.begin() + 27)},
        {"header only", IpHeader(20, 1, 64, {1, 2, 3, 4})},
        {"one byte", {0x45}},
        {"not IPv4", notIpv4},
        {"header length below 20", shortHeader},
    };
    ASSERT_NE(ChecksumWith(kOtherSecret), kSent.Checksum) << "the other secret must sum to another checksum";
    for (const Case& c : cases) EXPECT_EQ(Decode(c.datagram).Verdict, TDecodeVerdict::Skip) << c.name;
    EXPECT_EQ(Decode(Echo(0, kOurId, kOurSeq, 24)).Verdict, TDecodeVerdict::Answer) << "outer header with options";
}

TEST(DecodeDatagram, ReadsNothingBeyondTheByteCount) {
    // The whole quoted request lies in the area, but the count stops before it:
    // the decoder must judge only the bytes received.
    auto full = ErrorQuoting(11);
    for (size_t cut = 0; cut < full.size(); ++cut) {
        const TDecodedReply decoded = DecodeDatagram(std::span<const uint8_t>(full).first(cut), kSent);
        EXPECT_EQ(decoded.Verdict, TDecodeVerdict::Skip) << cut;
    }
    EXPECT_EQ(Decode(full).Verdict, TDecodeVerdict::Answer);
}

TEST(DescribeSent, AnotherSendersIdentifierMovesTheChecksum) {
    // A ping socket's kernel and the echo helper put their own identifier in
    // and sum the message again: what their answers quote.
    auto request = OurRequest();
    const TEchoSent asSent = DescribeSent(request, kTarget, uint16_t{0xBEEF});
    request[4] = 0xEF;
    request[5] = 0xBE;
    request[2] = request[3] = 0;
    const uint16_t summed = InternetChecksum(request);
    EXPECT_EQ(asSent.Identifier, 0xBEEF);
    EXPECT_EQ(asSent.Checksum, summed);
    EXPECT_EQ(asSent.Sequence, kOurSeq);
    EXPECT_EQ(asSent.DataLength, 44);
    EXPECT_EQ(DescribeSent(OurRequest(), kTarget, kOurId).Checksum, kSent.Checksum);
}

TEST(SequenceAbout, FindsTheRequestAnAnswerIsAbout) {
    EXPECT_EQ(SequenceAbout(Echo(0, kOurId, 7), kOurId), std::optional<uint16_t>(7));
    EXPECT_EQ(SequenceAbout(ErrorQuoting(11, {.Seq = 9}), kOurId), std::optional<uint16_t>(9));
    EXPECT_EQ(SequenceAbout(Echo(0, kOurId + 1, 7), kOurId), std::nullopt);
    EXPECT_EQ(SequenceAbout(Echo(8, kOurId, 7), kOurId), std::nullopt);
    EXPECT_EQ(SequenceAbout(ErrorQuoting(5), kOurId), std::nullopt);
}

TEST(DrawEchoSecret, FreshForEveryRequest) {
    // Eight random bytes: a repeat among a thousand draws would mean they are not drawn afresh.
    std::vector<TEchoSecret> drawn;
    for (int i = 0; i < 1000; ++i) drawn.push_back(DrawEchoSecret());
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(std::adjacent_find(drawn.begin(), drawn.end()), drawn.end());
}
