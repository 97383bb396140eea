// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
//
// The records between the window and the echo helper, built and parsed
// without a helper: each layout byte for byte, round trips, and a table of
// malformed records with what the parser makes of each.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <array>

#include "EchoWire.h"
#include "HelperProcess.h"
#include "HelperRecord.h"

namespace {

std::array<uint8_t, 16> Address6(const char* AText) {
    std::array<uint8_t, 16> address{};
    EXPECT_EQ(inet_pton(AF_INET6, AText, address.data()), 1) << AText;
    return address;
}

TBytes Answer6(uint16_t ASequence, int64_t AArrivalNs, uint32_t AZone, const TBytes& ADatagram) {
    TBytes record(kHelperMaxReply);
    record.resize(BuildAnswer6Reply(record, ASequence, AArrivalNs, AZone, ADatagram));
    return record;
}

TBytes Answer(uint16_t ASequence, int64_t AArrivalNs, const TBytes& ADatagram) {
    TBytes record(kHelperMaxReply);
    record.resize(BuildAnswerReply(record, ASequence, AArrivalNs, ADatagram));
    return record;
}

}  // namespace

TEST(HelperRecord, AnIpv4EchoOrderKeepsItsLayout) {
    const TBytes message = EchoRequest(0x1234, 0x0506, 8);
    const TBytes record = EchoOrder("10.1.2.3", 64, message, 3000);
    const TBytes header = {1, 0, 0, 0, 10, 1, 2, 3, 64, 0, 0, 0, 0xB8, 0x0B, 0, 0};
    ASSERT_EQ(record.size(), kHelperOrderHeader + message.size());
    EXPECT_EQ(TBytes(record.begin(), record.begin() + kHelperOrderHeader), header);
    EXPECT_TRUE(std::equal(message.begin(), message.end(), record.begin() + kHelperOrderHeader));
    const THelperOrder order = ParseHelperOrder(record);
    EXPECT_EQ(order.Refusal, THelperRefusal::None);
    EXPECT_EQ(order.Kind, THelperRecordKind::Echo);
    EXPECT_FALSE(order.Destination.IsIpv6());
    EXPECT_EQ(order.Destination.Ipv4Bytes(), (TIpv4Address{10, 1, 2, 3}));
    EXPECT_EQ(order.Destination.Scope, 0u);
    EXPECT_EQ(order.Ttl, 64);
    EXPECT_EQ(order.LimitMs, 3000u);
    EXPECT_EQ(order.Sequence, 0x0506);
    EXPECT_EQ(TBytes(order.Message.begin(), order.Message.end()), message);
}

TEST(HelperRecord, AnEcho6OrderCarriesAddressZoneHopLimitAndLimit) {
    const TBytes message = Echo6Request(0x1234, 0x0506);
    const TBytes record = Echo6Order("fe80::1:2", 0x01020304, 128, message, 0x0A0B0C0D);
    ASSERT_EQ(record.size(), kHelperOrder6Header + message.size());
    const auto address = Address6("fe80::1:2");
    TBytes header = {3, 0, 0, 0};
    header.insert(header.end(), address.begin(), address.end());
    header.insert(header.end(), {0x04, 0x03, 0x02, 0x01, 128, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A});
    EXPECT_EQ(TBytes(record.begin(), record.begin() + kHelperOrder6Header), header);
    EXPECT_TRUE(std::equal(message.begin(), message.end(), record.begin() + kHelperOrder6Header));

    const TBytes zoned = Echo6Order("fe80::1:2", 7, 128, message, 3000);
    const THelperOrder order = ParseHelperOrder(zoned);
    EXPECT_EQ(order.Refusal, THelperRefusal::None);
    EXPECT_EQ(order.Kind, THelperRecordKind::Echo6);
    EXPECT_TRUE(order.Destination.IsIpv6());
    EXPECT_EQ(order.Destination.Bytes, address);
    EXPECT_EQ(order.Destination.Scope, 7u);
    EXPECT_EQ(order.Ttl, 128);
    EXPECT_EQ(order.LimitMs, 3000u);
    EXPECT_EQ(order.Sequence, 0x0506);
    EXPECT_EQ(TBytes(order.Message.begin(), order.Message.end()), message);

    // The longest message fits, whatever the family.
    const TBytes longestRecord = Echo6Order("::1", 0, 1, Echo6Request(1, 2, kHelperMaxMessage));
    const THelperOrder longest = ParseHelperOrder(longestRecord);
    EXPECT_EQ(longest.Refusal, THelperRefusal::None);
    EXPECT_EQ(longest.Message.size(), kHelperMaxMessage);
}

TEST(HelperRecord, AnAnswer6CarriesTheSourcesZoneBesideTheDatagram) {
    TBytes datagram(92);
    for (size_t i = 0; i < datagram.size(); ++i) datagram[i] = static_cast<uint8_t>(i);
    const int64_t arrival = 0x0102030405060708;
    const TBytes record = Answer6(0xBEEF, arrival, 0x11223344, datagram);
    const TBytes header = {0x86, 0, 0, 0, 0xEF, 0xBE, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1, 0x44, 0x33, 0x22, 0x11};
    ASSERT_EQ(record.size(), kHelperAnswer6Header + datagram.size());
    EXPECT_EQ(TBytes(record.begin(), record.begin() + kHelperAnswer6Header), header);

    const THelperReply reply = ParseHelperReply(record);
    ASSERT_TRUE(reply.Valid);
    EXPECT_EQ(reply.Kind, THelperRecordKind::Answer6);
    EXPECT_EQ(reply.Sequence, 0xBEEF);
    EXPECT_EQ(reply.ArrivalNs, arrival);
    EXPECT_EQ(reply.Scope, 0x11223344u);
    EXPECT_EQ(TBytes(reply.Datagram.begin(), reply.Datagram.end()), datagram);

    // An IPv4 answer has no zone, and its layout stays.
    const TBytes ipv4Record = Answer(0xBEEF, arrival, datagram);
    const THelperReply ipv4 = ParseHelperReply(ipv4Record);
    ASSERT_TRUE(ipv4.Valid);
    EXPECT_EQ(ipv4.Kind, THelperRecordKind::Answer);
    EXPECT_EQ(ipv4.Scope, 0u);
    EXPECT_EQ(TBytes(ipv4.Datagram.begin(), ipv4.Datagram.end()), datagram);
    // The longest datagram fits either answer.
    EXPECT_TRUE(ParseHelperReply(Answer6(1, 0, 0, TBytes(kHelperMaxDatagram))).Valid);
    EXPECT_TRUE(ParseHelperReply(Answer(1, 0, TBytes(kHelperMaxDatagram))).Valid);
}

TEST(HelperRecord, MalformedOrdersAreRefusedWithTheirReason) {
    const TBytes good = Echo6Request(1, 9);
    TBytes padded = Echo6Order("::1", 0, 64, good);
    padded[3] = 1;
    TBytes tooLong = Echo6Order("::1", 0, 64, good);
    tooLong.resize(kHelperMaxOrder + 1);
    TBytes ipv4TooLong = EchoOrder("127.0.0.1", 64, EchoRequest(1, 9));
    ipv4TooLong.resize(kHelperMaxEchoOrder + 1);
    TBytes icmpv4Request = EchoRequest(1, 9);
    TBytes withCode = good;
    withCode[1] = 1;
    TBytes echoReply6 = good;
    echoReply6[0] = EchoWire::kEchoReply6;
    struct TCase {
        const char* name;
        TBytes record;
        THelperRefusal reason;
        uint16_t sequence;
    };
    const TCase cases[] = {
        {"Echo6 kind alone", {3, 0, 0, 0}, THelperRefusal::BadLength, 0},
        {"Echo6 header only", Echo6Order("::1", 0, 64, {}), THelperRefusal::BadLength, 0},
        {"Echo6 message of 7 bytes", Echo6Order("::1", 0, 64, TBytes(good.begin(), good.begin() + 7)),
         THelperRefusal::BadLength, 0},
        {"Echo6 one byte too long", tooLong, THelperRefusal::BadLength, 9},
        {"Echo order one byte longer than its kind", ipv4TooLong, THelperRefusal::BadLength, 9},
        {"Echo6 padding", padded, THelperRefusal::BadPadding, 9},
        {"an ICMPv4 request in an Echo6", Echo6Order("::1", 0, 64, icmpv4Request), THelperRefusal::NotEchoRequest, 9},
        {"an ICMPv6 request in an Echo", EchoOrder("127.0.0.1", 64, good), THelperRefusal::NotEchoRequest, 9},
        {"an ICMPv6 echo reply", Echo6Order("::1", 0, 64, echoReply6), THelperRefusal::NotEchoRequest, 9},
        {"code 1", Echo6Order("::1", 0, 64, withCode), THelperRefusal::NotEchoRequest, 9},
        {"all nodes", Echo6Order("ff02::1", 1, 64, good), THelperRefusal::NotUnicast, 9},
        {"global multicast", Echo6Order("ff0e::1", 0, 64, good), THelperRefusal::NotUnicast, 9},
        {"unspecified", Echo6Order("::", 0, 64, good), THelperRefusal::NotUnicast, 9},
        {"IPv4-mapped", Echo6Order("::ffff:127.0.0.1", 0, 64, good), THelperRefusal::NotUnicast, 9},
        {"link-local without zone", Echo6Order("fe80::1", 0, 64, good), THelperRefusal::BadZone, 9},
        {"link-local fe bf without zone", Echo6Order("febf::1", 0, 64, good), THelperRefusal::BadZone, 9},
        {"hop limit 0", Echo6Order("::1", 0, 0, good), THelperRefusal::BadTtl, 9},
        {"hop limit 256", Echo6Order("::1", 0, 256, good), THelperRefusal::BadTtl, 9},
        {"limit of 60001 ms", Echo6Order("::1", 0, 64, good, 60001), THelperRefusal::LimitTooLong, 9},
        {"kind 2, an order of old", {2, 0, 0, 0}, THelperRefusal::UnknownKind, 0},
    };
    for (const TCase& c : cases) {
        const THelperOrder order = ParseHelperOrder(c.record);
        EXPECT_EQ(order.Refusal, c.reason) << c.name;
        EXPECT_EQ(order.Sequence, c.sequence) << c.name;
        EXPECT_TRUE(order.Message.empty()) << c.name;
    }
    // What is no refusal: a zone on a global address (whether it names an
    // interface, the helper asks the kernel), and a link-local one with its.
    for (const char* address : {"fe80::1", "2001:db8::1", "::1", "::ffff:0:1:2"})
        EXPECT_EQ(ParseHelperOrder(Echo6Order(address, 2, 64, good)).Refusal, THelperRefusal::None) << address;
}

TEST(HelperRecord, MalformedAnswersAreNoReply) {
    const TBytes datagram(92, 0x60);
    TBytes padded = Answer6(1, 5, 2, datagram);
    padded[2] = 1;
    TBytes sequencePadded = Answer6(1, 5, 2, datagram);
    sequencePadded[6] = 1;
    TBytes lateArrival = Answer6(1, 5, 2, datagram);
    lateArrival[15] = 0x80;
    TBytes longAnswer6 = Answer6(1, 5, 2, datagram);
    longAnswer6.resize(kHelperAnswer6Header + kHelperMaxDatagram + 1);
    TBytes zoneless = Answer6(1, 5, 2, {});
    zoneless.resize(kHelperAnswerHeader);
    TBytes longAnswer = Answer(1, 5, datagram);
    longAnswer.resize(kHelperAnswerHeader + kHelperMaxDatagram + 1);
    const struct {
        const char* name;
        TBytes record;
    } cases[] = {
        {"Answer6 kind alone", {0x86, 0, 0, 0}},
        {"Answer6 without its zone", zoneless},
        {"padding", padded},
        {"padding after the sequence", sequencePadded},
        {"arrival beyond 2^63 ns", lateArrival},
        {"Answer6 one byte too long", longAnswer6},
        {"Answer one byte longer than its kind", longAnswer},
        {"an order's kind", Echo6Order("::1", 0, 64, Echo6Request(1, 1))},
    };
    for (const auto& c : cases) EXPECT_FALSE(ParseHelperReply(c.record).Valid) << c.name;
    // The shortest Answer6 is its header alone.
    EXPECT_TRUE(ParseHelperReply(Answer6(1, 0, 0, {})).Valid);
}
