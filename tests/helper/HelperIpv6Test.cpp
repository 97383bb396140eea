// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
//
// The installed echo helper over IPv6, driven directly by nobody: what it
// refuses, one answer per request to ::1 with its made-up IPv6 header, a
// time-out from the silent fd00:9::9 of the test's own network namespace, the
// zone of a link-local answer, and one table and one rate ceiling over both
// families.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <map>
#include <net/if.h>

#include "EchoWire.h"
#include "HelperFixture.h"
#include "OrderRate.h"

namespace {

using namespace std::chrono_literals;
using HelperIpv6 = HelperDriven;

TBytes Bytes6(const char* AText) {
    TBytes address(16);
    EXPECT_EQ(inet_pton(AF_INET6, AText, address.data()), 1) << AText;
    return address;
}

// The 40-byte IPv6 header the helper puts before an ICMPv6 answer.
TBytes HeaderField(const TBytes& ADatagram, size_t AAt, size_t ALength) {
    return TBytes(ADatagram.begin() + static_cast<std::ptrdiff_t>(AAt),
                  ADatagram.begin() + static_cast<std::ptrdiff_t>(AAt + ALength));
}

}  // namespace

TEST_F(HelperIpv6, RefusesWhatItMustNotSendToAndSendsNothingForIt) {
    const uint32_t link = if_nametoindex(kSilentLink);
    ASSERT_NE(link, 0u) << "the namespace's link is there";
    const struct {
        const char* name;
        const char* address;
        uint32_t zone;
        THelperRefusal reason;
    } cases[] = {
        {"all nodes on the link", "ff02::1", link, THelperRefusal::NotUnicast},
        {"multicast without zone", "ff02::1", 0, THelperRefusal::NotUnicast},
        {"global multicast", "ff0e::1", 0, THelperRefusal::NotUnicast},
        {"unspecified", "::", 0, THelperRefusal::NotUnicast},
        {"IPv4-mapped loopback", "::ffff:127.0.0.1", 0, THelperRefusal::NotUnicast},
        {"IPv4-mapped silent", "::ffff:10.9.9.9", 0, THelperRefusal::NotUnicast},
        {"link-local without zone", "fe80::9", 0, THelperRefusal::BadZone},
        {"link-local in a zone that names no interface", "fe80::9", 999999, THelperRefusal::BadZone},
        {"a zone beyond any index", "fe80::9", 0xFFFFFFFFu, THelperRefusal::BadZone},
        {"a global address in a zone that names no interface", kSilent6, 0x7FFFFFFF, THelperRefusal::BadZone},
    };
    const uint64_t sentBefore = Icmp6EchoRequestsSent();
    uint16_t sequence = 100;
    for (const auto& c : cases) {
        ++sequence;
        const TReplyRecord reply = Order(Echo6Order(c.address, c.zone, 64, Echo6Request(own, sequence)));
        ASSERT_TRUE(reply.Reply.Valid) << c.name;
        EXPECT_EQ(reply.Reply.Kind, THelperRecordKind::Refused) << c.name;
        EXPECT_EQ(reply.Reply.Code, static_cast<uint32_t>(c.reason)) << c.name;
        EXPECT_EQ(reply.Reply.Sequence, sequence) << c.name;
        ASSERT_TRUE(helper->Alive()) << c.name;
    }
    EXPECT_EQ(Icmp6EchoRequestsSent(), sentBefore) << "nothing left for a refused order";
    EXPECT_FALSE(helper->ReadReply(100).Came);

    // It still serves a good order afterwards, and counts what it sends.
    const TReplyRecord answer = Order(Echo6Order(kLoopback6, 0, 64, Echo6Request(own, 1)));
    EXPECT_EQ(answer.Reply.Kind, THelperRecordKind::Answer6);
    EXPECT_EQ(Icmp6EchoRequestsSent(), sentBefore + 1);
}

TEST_F(HelperIpv6, AnswersEachRequestToLoopbackOnceBehindAMadeUpHeader) {
    for (const uint16_t claimed : {uint16_t{0x1234}, uint16_t{0}}) {
        const uint16_t sequence = static_cast<uint16_t>(claimed ^ 0x77);
        const TBytes request = Echo6Request(claimed, sequence);
        // The window asks for hop limit 128; the answer arrives with the
        // hop limit the kernel's echo reply left with, 64.
        const TReplyRecord answer = Order(Echo6Order(kLoopback6, 0, 128, request));
        ASSERT_EQ(answer.Reply.Kind, THelperRecordKind::Answer6) << claimed;
        EXPECT_EQ(answer.Reply.Sequence, sequence);
        EXPECT_EQ(answer.Reply.Scope, 0u) << "::1 has no zone";
        EXPECT_GT(answer.Reply.ArrivalNs, 0) << "the kernel's receive stamp";
        const TBytes& datagram = answer.Datagram;
        ASSERT_EQ(datagram.size(), 92u) << "40-byte IPv6 header and the 52-byte message";
        EXPECT_EQ(datagram[0], 0x60) << "version 6";
        EXPECT_EQ(HeaderField(datagram, EchoWire::kIp6PayloadLengthAt, 2), (TBytes{0, 52}));
        EXPECT_EQ(datagram[EchoWire::kIp6NextHeaderAt], EchoWire::kNextHeaderIcmp6);
        EXPECT_EQ(datagram[EchoWire::kIp6HopLimitAt], 64);
        EXPECT_EQ(HeaderField(datagram, EchoWire::kIp6SourceAt, 16), Bytes6("::1"));
        EXPECT_EQ(HeaderField(datagram, EchoWire::kIp6DestinationAt, 16), TBytes(16, 0)) << "not told: zeros";
        const auto icmp = std::span<const uint8_t>(datagram).subspan(EchoWire::kIp6Header);
        EXPECT_EQ(icmp[0], EchoWire::kEchoReply6);
        EXPECT_EQ(EchoWire::Load16(icmp, EchoWire::kIdentifierAt), own) << "whatever the order claimed";
        EXPECT_EQ(EchoWire::Load16(icmp, EchoWire::kSequenceAt), sequence);
        EXPECT_TRUE(std::equal(request.begin() + 8, request.end(), icmp.begin() + 8)) << "the request's data";
        EXPECT_FALSE(helper->ReadReply(100).Came) << "one reply per request";
    }
}

TEST_F(HelperIpv6, ASilentAddressTimesOut) {
    const uint64_t sentBefore = Icmp6EchoRequestsSent();
    ASSERT_TRUE(helper->Send(Echo6Order(kSilent6, 0, 64, Echo6Request(own, 7), 300)));
    const auto sent = TClock::now();
    const TReplyRecord reply = helper->ReadReply(2000);
    ASSERT_TRUE(reply.Came);
    EXPECT_EQ(reply.Reply.Kind, THelperRecordKind::TimedOut);
    EXPECT_EQ(reply.Reply.Sequence, 7);
    EXPECT_GE(reply.At - sent, 290ms);
    EXPECT_EQ(Icmp6EchoRequestsSent(), sentBefore + 1) << "it was sent";
    EXPECT_FALSE(helper->ReadReply(100).Came);
}

TEST_F(HelperIpv6, ALinkLocalAnswerComesWithTheZoneItWasHeardOn) {
    // fe80::1 is the namespace's own address on its link; the kernel answers.
    const uint32_t link = if_nametoindex(kSilentLink);
    ASSERT_NE(link, 0u);
    const TReplyRecord answer = Order(Echo6Order("fe80::1", link, 64, Echo6Request(own, 8)));
    ASSERT_EQ(answer.Reply.Kind, THelperRecordKind::Answer6);
    EXPECT_EQ(answer.Reply.Scope, link);
    ASSERT_EQ(answer.Datagram.size(), 92u);
    EXPECT_EQ(HeaderField(answer.Datagram, EchoWire::kIp6SourceAt, 16), Bytes6("fe80::1"));
}

TEST_F(HelperIpv6, BothFamiliesShareOneTableOfSequences) {
    ASSERT_TRUE(helper->Send(Echo6Order(kSilent6, 0, 64, Echo6Request(own, 40), 500)));
    const TReplyRecord twin = Order(EchoOrder(kLoopback, 64, EchoRequest(own, 40)));
    EXPECT_EQ(twin.Reply.Kind, THelperRecordKind::Refused);
    EXPECT_EQ(twin.Reply.Code, static_cast<uint32_t>(THelperRefusal::SequenceInFlight));
    EXPECT_EQ(twin.Reply.Sequence, 40);
    const TReplyRecord first = helper->ReadReply(2000);
    EXPECT_EQ(first.Reply.Kind, THelperRecordKind::TimedOut);
    EXPECT_EQ(first.Reply.Sequence, 40);
    // Settled: the sequence is free for either family again.
    EXPECT_EQ(Order(EchoOrder(kLoopback, 64, EchoRequest(own, 40))).Reply.Kind, THelperRecordKind::Answer);
    EXPECT_EQ(Order(Echo6Order(kLoopback6, 0, 64, Echo6Request(own, 40))).Reply.Kind, THelperRecordKind::Answer6);
}

TEST_F(HelperIpv6, OneRateCeilingCoversBothFamilies) {
    constexpr size_t kOrders = 1000;
    std::vector<TBytes> orders;
    for (size_t i = 0; i < kOrders; ++i) {
        const auto sequence = static_cast<uint16_t>(i + 1);
        orders.push_back(i % 2 ? Echo6Order(kLoopback6, 0, 64, Echo6Request(own, sequence))
                               : EchoOrder(kLoopback, 64, EchoRequest(own, sequence)));
    }
    const auto start = TClock::now();
    const auto replies = helper->Exchange(orders, kOrders, 10s);
    const auto took = TClock::now() - start;
    ASSERT_EQ(replies.size(), kOrders);
    std::map<uint16_t, int> answers;
    for (const TReplyRecord& r : replies) {
        EXPECT_EQ(r.Reply.Kind, r.Reply.Sequence % 2 ? THelperRecordKind::Answer : THelperRecordKind::Answer6)
            << r.Reply.Sequence;
        ++answers[r.Reply.Sequence];
    }
    EXPECT_EQ(answers.size(), kOrders) << "every request answered once";
    // The burst goes at once, the rest one per 1/2000 s, whichever family.
    const auto floor =
        std::chrono::microseconds((kOrders - TOrderRate::kOrderBurst) * 1'000'000 / TOrderRate::kOrdersPerSecond);
    EXPECT_GE(took, floor - 5ms);
}
