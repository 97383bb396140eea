// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
//
// The window's side of the installed echo helper, as nobody: a channel object
// that starts the helper, and the transport that turns requests into orders
// and replies into events.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <map>
#include <net/if.h>
#include <sys/wait.h>
#include <thread>

#include "EchoWire.h"
#include "HelperChannel.h"
#include "HelperProcess.h"
#include "HelperTransport.h"
#include "IdException.h"
#include "NobodyRun.h"

namespace {

using namespace std::chrono_literals;

TIpv4Address Address(const char* AText) {
    TIpv4Address address{};
    inet_pton(AF_INET, AText, address.data());
    return address;
}

// Events until ACount came or ALimit passed.
std::vector<TEchoEvent> Events(THelperTransport& ATransport, size_t ACount, std::chrono::milliseconds ALimit,
                               std::vector<TBytes>& ADatagrams) {
    std::vector<TEchoEvent> events;
    const auto end = TClock::now() + ALimit;
    while (events.size() < ACount && TClock::now() < end) {
        if (!ATransport.Wait(50)) continue;
        TEchoEvent event;
        while (events.size() < ACount && ATransport.Receive(event)) {
            ADatagrams.emplace_back(event.Datagram.begin(), event.Datagram.end());
            events.push_back(event);
        }
    }
    return events;
}

}  // namespace

TEST(HelperTransport, InstalledHelperLooksUsableWithoutBeingStarted) {
    REQUIRE_NOBODY_RUN();
    EXPECT_EQ(THelperChannel::Installed(), THelperState::NotStarted);
}

TEST(HelperTransport, TurnsEachReplyIntoOneEvent) {
    REQUIRE_NOBODY_RUN();
    THelperChannel channel;
    THelperTransport transport(channel);
    EXPECT_EQ(transport.Kind(), TIcmpAccess::Helper);
    transport.SetTtl(32);
    EXPECT_THROW(transport.SetTtl(0), EIdSocketError);
    EXPECT_THROW(transport.Send(Address(kLoopback), EchoRequest(1, 1, kHelperMaxMessage + 1), 1000),
                 EIdPackageSizeTooBig);

    const TBytes answered = EchoRequest(0x1111, 10);
    const uint16_t identifier = transport.Send(Address(kLoopback), answered, 1000);
    ASSERT_EQ(channel.State(), THelperState::Running);
    EXPECT_EQ(identifier, channel.Identifier());
    EXPECT_EQ(transport.Send(Address(kSilent), EchoRequest(0x1111, 11), 300), identifier);
    // A limit beyond the helper's longest wait is cut to it, not refused.
    EXPECT_EQ(transport.Send(Address("224.0.0.1"), EchoRequest(0x1111, 12), 60001), identifier);
    EXPECT_EQ(transport.Send(Address("127.255.255.255"), EchoRequest(0x1111, 13), 1000), identifier);

    std::vector<TBytes> datagrams;
    const auto events = Events(transport, 4, 3s, datagrams);
    ASSERT_EQ(events.size(), 4u);
    std::map<uint16_t, size_t> bySequence;
    for (size_t i = 0; i < events.size(); ++i) bySequence[events[i].Sequence] = i;
    ASSERT_EQ(bySequence.size(), 4u);

    const TEchoEvent& answer = events[bySequence.at(10)];
    EXPECT_EQ(answer.Kind, TEchoEvent::TKind::Datagram);
    EXPECT_TRUE(answer.HasSequence);
    const TBytes& datagram = datagrams[bySequence.at(10)];
    ASSERT_GE(datagram.size(), EchoWire::kMinIpHeader + answered.size());
    const auto icmp = std::span<const uint8_t>(datagram).subspan(EchoWire::kMinIpHeader);
    EXPECT_EQ(icmp[0], EchoWire::kEchoReply);
    EXPECT_EQ(EchoWire::Load16(icmp, EchoWire::kIdentifierAt), identifier) << "under the helper's identifier";
    EXPECT_TRUE(std::equal(answered.begin() + 8, answered.end(), icmp.begin() + 8)) << "the request's data";

    EXPECT_EQ(events[bySequence.at(11)].Kind, TEchoEvent::TKind::TimedOut);
    EXPECT_EQ(events[bySequence.at(12)].Kind, TEchoEvent::TKind::Refused) << "no multicast";
    EXPECT_EQ(events[bySequence.at(12)].Error, static_cast<int>(THelperRefusal::NotUnicast));
    EXPECT_EQ(events[bySequence.at(13)].Kind, TEchoEvent::TKind::Failed);
    EXPECT_EQ(events[bySequence.at(13)].Error, EACCES) << "the send's own error";
    TEchoEvent none;
    EXPECT_FALSE(transport.Receive(none));
}

TEST(HelperTransport, ALostHelperRaisesAndANewTransportStartsAnother) {
    REQUIRE_NOBODY_RUN();
    THelperChannel channel;
    THelperTransport transport(channel);
    transport.Send(Address(kSilent), EchoRequest(1, 1), 5000);
    const pid_t first = channel.ProcessId();
    ASSERT_GT(first, 0);
    ASSERT_EQ(kill(first, SIGKILL), 0);
    ASSERT_TRUE(transport.Wait(2000));
    TEchoEvent event;
    try {
        transport.Receive(event);
        ADD_FAILURE() << "a lost helper raises";
    } catch (const EIdSocketError& e) {
        EXPECT_EQ(e.LastError(), ECONNRESET);
    }
    EXPECT_EQ(kill(first, 0), -1) << "collected";
    EXPECT_THROW(transport.Send(Address(kLoopback), EchoRequest(1, 2), 1000), EIdSocketError)
        << "a lost transport stays lost";
    EXPECT_TRUE(transport.Lost());

    // A new transport on the same channel starts a new helper, which owes
    // nothing of the old one's.
    THelperTransport next(channel);
    next.Send(Address(kLoopback), EchoRequest(1, 2), 1000);
    EXPECT_NE(channel.ProcessId(), first);
    std::vector<TBytes> datagrams;
    const auto events = Events(next, 1, 2s, datagrams);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Kind, TEchoEvent::TKind::Datagram);
    EXPECT_EQ(events[0].Sequence, 2);
}

TEST(HelperTransport, ManyOrdersGoOutWithoutBlockingAndEveryReplyComesBack) {
    REQUIRE_NOBODY_RUN();
    // More orders than the channel holds while the helper keeps to its rate:
    // the transport reads replies while it waits to send.
    THelperChannel channel;
    THelperTransport transport(channel);
    constexpr uint16_t kOrders = 1500;
    for (uint16_t seq = 1; seq <= kOrders; ++seq) transport.Send(Address(kLoopback), EchoRequest(1, seq), 3000);
    std::vector<TBytes> datagrams;
    const auto events = Events(transport, kOrders, 5s, datagrams);
    ASSERT_EQ(events.size(), kOrders);
    std::map<uint16_t, int> seen;
    for (const TEchoEvent& e : events) {
        EXPECT_EQ(e.Kind, TEchoEvent::TKind::Datagram);
        ++seen[e.Sequence];
    }
    EXPECT_EQ(seen.size(), kOrders);
}

TEST(HelperTransport, CarriesIpv6RequestsAndTheZoneOfTheirAnswers) {
    REQUIRE_NOBODY_RUN();
    THelperChannel channel;
    THelperTransport transport(channel);
    transport.SetTtl(128);
    const auto address6 = [](const char* AText, uint32_t AZone = 0) {
        uint8_t bytes[16];
        inet_pton(AF_INET6, AText, bytes);
        return TIpAddress::Ipv6(bytes, AZone);
    };
    const uint32_t link = if_nametoindex(kSilentLink);
    ASSERT_NE(link, 0u);
    const TBytes answered = Echo6Request(0x2222, 20);
    const uint16_t identifier = transport.Send(address6(kLoopback6), answered, 1000);
    EXPECT_EQ(transport.Send(address6(kSilent6), Echo6Request(0x2222, 21), 300), identifier);
    EXPECT_EQ(transport.Send(address6("ff02::1", link), Echo6Request(0x2222, 22), 1000), identifier);
    EXPECT_EQ(transport.Send(address6("fe80::9", 999999), Echo6Request(0x2222, 23), 1000), identifier);
    EXPECT_EQ(transport.Send(address6("fe80::1", link), Echo6Request(0x2222, 24), 1000), identifier);
    // IPv4 over the same helper, in between.
    EXPECT_EQ(transport.Send(Address(kLoopback), EchoRequest(0x2222, 25), 1000), identifier);

    std::vector<TBytes> datagrams;
    const auto events = Events(transport, 6, 3s, datagrams);
    ASSERT_EQ(events.size(), 6u);
    std::map<uint16_t, size_t> bySequence;
    for (size_t i = 0; i < events.size(); ++i) bySequence[events[i].Sequence] = i;
    ASSERT_EQ(bySequence.size(), 6u);

    const TEchoEvent& answer = events[bySequence.at(20)];
    EXPECT_EQ(answer.Kind, TEchoEvent::TKind::Datagram);
    EXPECT_TRUE(answer.HasSequence);
    EXPECT_GT(answer.ArrivalNs, 0);
    EXPECT_EQ(answer.Scope, 0u);
    const TBytes& datagram = datagrams[bySequence.at(20)];
    ASSERT_EQ(datagram.size(), 92u);
    EXPECT_EQ(datagram[0] >> 4, 6);
    const auto icmp = std::span<const uint8_t>(datagram).subspan(EchoWire::kIp6Header);
    EXPECT_EQ(icmp[0], EchoWire::kEchoReply6);
    EXPECT_EQ(EchoWire::Load16(icmp, EchoWire::kIdentifierAt), identifier);
    EXPECT_TRUE(std::equal(answered.begin() + 8, answered.end(), icmp.begin() + 8)) << "the request's data";

    EXPECT_EQ(events[bySequence.at(21)].Kind, TEchoEvent::TKind::TimedOut);
    EXPECT_EQ(events[bySequence.at(22)].Kind, TEchoEvent::TKind::Refused);
    EXPECT_EQ(events[bySequence.at(22)].Error, static_cast<int>(THelperRefusal::NotUnicast));
    EXPECT_EQ(events[bySequence.at(23)].Kind, TEchoEvent::TKind::Refused);
    EXPECT_EQ(events[bySequence.at(23)].Error, static_cast<int>(THelperRefusal::BadZone));
    const TEchoEvent& linkLocal = events[bySequence.at(24)];
    EXPECT_EQ(linkLocal.Kind, TEchoEvent::TKind::Datagram);
    EXPECT_EQ(linkLocal.Scope, link) << "the zone it was heard on";
    EXPECT_EQ(datagrams[bySequence.at(24)].size(), 92u);
    const TEchoEvent& ipv4 = events[bySequence.at(25)];
    EXPECT_EQ(ipv4.Kind, TEchoEvent::TKind::Datagram);
    EXPECT_EQ(ipv4.Scope, 0u);
    EXPECT_EQ(datagrams[bySequence.at(25)].size(), EchoWire::kMinIpHeader + 52);
    TEchoEvent none;
    EXPECT_FALSE(transport.Receive(none));
}
