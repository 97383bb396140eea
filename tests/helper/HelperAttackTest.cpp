// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// The installed echo helper attacked directly by an ordinary user: records of
// every wrong shape, destinations it must not send to, another process's
// echoes and forged answers it must not hand back. Runs as nobody
// (NobodyMain.cpp) in a private network namespace where ping sockets are not
// allowed.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "EchoWire.h"
#include "HelperFixture.h"
#include "SecondUser.h"

namespace {

using namespace std::chrono_literals;
using HelperAttack = HelperDriven;

struct TBadRecord {
    const char* name;
    TBytes record;
    THelperRefusal reason;
    uint16_t sequence;  // the refusal names it when the record holds it
};

TBytes WithType(uint8_t AType, uint8_t ACode) {
    TBytes message = EchoRequest(1, 1);
    message[0] = AType;
    message[1] = ACode;
    return message;
}

void SendTo(int ASocket, const std::string& AAddress, const TBytes& ABytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    inet_pton(AF_INET, AAddress.c_str(), &to.sin_addr);
    (void)sendto(ASocket, ABytes.data(), ABytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

}  // namespace

TEST_F(HelperAttack, HoldsNoCapabilityOnceItHasItsSocket) {
    std::ifstream in("/proc/" + std::to_string(helper->Pid()) + "/status");
    std::map<std::string, std::string> fields;
    for (std::string line; std::getline(in, line);) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const size_t value = line.find_first_not_of(" \t", colon + 1);
        fields[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
    }
    for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapAmb"}) EXPECT_EQ(fields[set], "0000000000000000") << set;
    EXPECT_EQ(fields["NoNewPrivs"], "1");
    EXPECT_EQ(fields["Seccomp"], "2") << "a seccomp filter is in place";
}

TEST_F(HelperAttack, SendsUnderIdentifierZeroForItsLife) {
    // No ping socket ever gets identifier 0, and no one can steer it.
    EXPECT_EQ(own, 0) << "the Ready record's identifier";
    for (const uint16_t claimed : {uint16_t{0x1234}, uint16_t{0xFFFF}, uint16_t{0}}) {
        const TReplyRecord answer = Order(EchoOrder(kLoopback, 64, EchoRequest(claimed, claimed ^ 0x77)));
        ASSERT_EQ(answer.Reply.Kind, THelperRecordKind::Answer) << claimed;
        ASSERT_GE(answer.Datagram.size(), EchoWire::kMinIpHeader + EchoWire::kIcmpHeader);
        const auto icmp = std::span<const uint8_t>(answer.Datagram).subspan(EchoWire::kMinIpHeader);
        EXPECT_EQ(EchoWire::Load16(icmp, EchoWire::kIdentifierAt), 0) << "whatever the order claimed: " << claimed;
    }
}

TEST_F(HelperAttack, BadRecordsGetARefusalSendNothingAndLeaveItUp) {
    TBytes padded = EchoOrder(kLoopback, 64, EchoRequest(1, 1));
    padded[2] = 1;
    const TBadRecord cases[] = {
        {"empty", {}, THelperRefusal::BadLength, 0},
        {"one byte", {1}, THelperRefusal::BadLength, 0},
        {"unknown kind", {7, 0, 0, 0}, THelperRefusal::UnknownKind, 0},
        {"the end order of old", {2, 0, 0, 0}, THelperRefusal::UnknownKind, 0},
        {"a reply's kind", {0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, THelperRefusal::UnknownKind, 0},
        {"padding not zero", padded, THelperRefusal::BadPadding, 1},
        {"echo order without message", EchoOrder(kLoopback, 64, {}), THelperRefusal::BadLength, 0},
        {"truncated message", EchoOrder(kLoopback, 64, EchoRequest(1, 2, 7)), THelperRefusal::BadLength, 0},
        {"message one byte too long", EchoOrder(kLoopback, 64, EchoRequest(1, 3, kHelperMaxMessage + 1)),
         THelperRefusal::BadLength, 3},
        {"60 KB record", EchoOrder(kLoopback, 64, EchoRequest(1, 4, 60000)), THelperRefusal::BadLength, 4},
        {"echo reply", EchoOrder(kLoopback, 64, WithType(0, 0)), THelperRefusal::NotEchoRequest, 1},
        {"redirect", EchoOrder(kLoopback, 64, WithType(5, 0)), THelperRefusal::NotEchoRequest, 1},
        {"timestamp request", EchoOrder(kLoopback, 64, WithType(13, 0)), THelperRefusal::NotEchoRequest, 1},
        {"destination unreachable", EchoOrder(kLoopback, 64, WithType(3, 1)), THelperRefusal::NotEchoRequest, 1},
        {"echo request with code 1", EchoOrder(kLoopback, 64, WithType(8, 1)), THelperRefusal::NotEchoRequest, 1},
        {"limited broadcast", EchoOrder("255.255.255.255", 64, EchoRequest(1, 1)), THelperRefusal::NotUnicast, 1},
        {"multicast", EchoOrder("224.0.0.1", 64, EchoRequest(1, 1)), THelperRefusal::NotUnicast, 1},
        {"reserved", EchoOrder("240.0.0.1", 64, EchoRequest(1, 1)), THelperRefusal::NotUnicast, 1},
        {"this network", EchoOrder("0.0.0.0", 64, EchoRequest(1, 1)), THelperRefusal::NotUnicast, 1},
        {"TTL 0", EchoOrder(kLoopback, 0, EchoRequest(1, 1)), THelperRefusal::BadTtl, 1},
        {"TTL 256", EchoOrder(kLoopback, 256, EchoRequest(1, 1)), THelperRefusal::BadTtl, 1},
        {"limit of 60001 ms", EchoOrder(kLoopback, 64, EchoRequest(1, 5), 60001), THelperRefusal::LimitTooLong, 5},
        {"limit of 2^32-1 ms", EchoOrder(kLoopback, 64, EchoRequest(1, 6), 0xFFFFFFFFu), THelperRefusal::LimitTooLong,
         6},
    };
    const uint64_t sentBefore = LoopbackPacketsSent();
    for (const TBadRecord& c : cases) {
        ASSERT_TRUE(helper->Send(c.record)) << c.name;
        const TReplyRecord reply = helper->ReadReply(2000);
        EXPECT_TRUE(reply.Reply.Valid) << c.name;
        EXPECT_EQ(reply.Reply.Kind, THelperRecordKind::Refused) << c.name;
        EXPECT_EQ(reply.Reply.Code, static_cast<uint32_t>(c.reason)) << c.name;
        EXPECT_EQ(reply.Reply.Sequence, c.sequence) << c.name;
        ASSERT_TRUE(helper->Alive()) << c.name;
    }

    // Garbage of every length up to a little over the largest order.
    std::mt19937 random(20261214);
    for (int i = 0; i < 200; ++i) {
        TBytes garbage(random() % (kHelperMaxOrder + 64) + 1);
        for (uint8_t& byte : garbage) byte = static_cast<uint8_t>(random());
        if (garbage[0] == 1) garbage[0] = 0xEE;  // not a valid order by chance
        ASSERT_TRUE(helper->Send(garbage));
        const TReplyRecord reply = helper->ReadReply(2000);
        ASSERT_EQ(reply.Reply.Kind, THelperRecordKind::Refused) << "garbage record " << i;
    }
    ASSERT_TRUE(helper->Alive());
    EXPECT_EQ(LoopbackPacketsSent(), sentBefore) << "nothing left for a refused record";

    // It still serves a good order afterwards.
    const TReplyRecord answer = Order(EchoOrder(kLoopback, 64, EchoRequest(1, 7)));
    ASSERT_EQ(answer.Reply.Kind, THelperRecordKind::Answer);
    EXPECT_EQ(answer.Reply.Sequence, 7);
}

TEST_F(HelperAttack, TheKernelRefusesADirectedBroadcast) {
    // 127.255.255.255 is loopback's broadcast address; the helper never asks
    // for SO_BROADCAST, so the send fails and nothing leaves.
    const uint64_t sentBefore = LoopbackPacketsSent();
    const TReplyRecord failed = Order(EchoOrder("127.255.255.255", 64, EchoRequest(1, 9)));
    ASSERT_EQ(failed.Reply.Kind, THelperRecordKind::Failed);
    EXPECT_EQ(failed.Reply.Code, static_cast<uint32_t>(EACCES));
    EXPECT_EQ(failed.Reply.Sequence, 9);
    EXPECT_EQ(LoopbackPacketsSent(), sentBefore);
    EXPECT_FALSE(helper->ReadReply(300).Came);
}

TEST_F(HelperAttack, AnotherProcessesEchoesAreNeverHandedBack) {
    // The other process uses another identifier, with the very sequences the
    // orders use.
    const int other = NobodyRun().OtherRawSocket;
    const uint16_t foreign = static_cast<uint16_t>(own ^ 0x5A5A);
    const pid_t talker = fork();
    ASSERT_GE(talker, 0);
    if (talker == 0) {
        // Echo requests to 127.0.0.1 for 1.5 s; the kernel answers each one.
        const auto end = TClock::now() + 1500ms;
        for (uint16_t seq = 1; TClock::now() < end; seq = static_cast<uint16_t>(seq % 20 + 1)) {
            SendTo(other, kLoopback, EchoRequest(foreign, seq));
            usleep(500);
        }
        _exit(0);
    }

    for (uint16_t seq = 1; seq <= 20; ++seq) {
        // The order even claims the other process's identifier; the helper
        // sends under its own.
        const TReplyRecord answer = Order(EchoOrder(kLoopback, 64, EchoRequest(foreign, seq)));
        ASSERT_EQ(answer.Reply.Kind, THelperRecordKind::Answer);
        EXPECT_EQ(answer.Reply.Sequence, seq);
        ASSERT_GE(answer.Datagram.size(), 28u);
        const auto icmp = std::span<const uint8_t>(answer.Datagram).subspan(EchoWire::kMinIpHeader);
        EXPECT_EQ(icmp[0], EchoWire::kEchoReply);
        EXPECT_EQ(EchoWire::Load16(icmp, EchoWire::kIdentifierAt), own) << "never the other process's echo";
        // Nothing more for it, though echoes with its sequence keep coming.
        EXPECT_FALSE(helper->ReadReply(30).Came);
    }
    int status = 0;
    waitpid(talker, &status, 0);
}

TEST_F(HelperAttack, RepliesThatDoNotGiveBackTheRequestsDataAreNeverHandedBack) {
    // A forger who knows the helper's identifier (any local user can read its
    // process id) and the sequence in flight, and answers from the target's
    // address, but never saw the request: the helper's own tick and data are
    // not in its replies, nor is the request's checksum in its errors.
    const int forger = NobodyRun().ForgerRawSocket;
    auto forge = [&](uint16_t ASequence, bool AKnowsTheData, int ACount) {
        const TBytes request = EchoRequest(own, ASequence);
        TBytes reply = request;
        reply[0] = EchoWire::kEchoReply;
        if (!AKnowsTheData) reply[EchoWire::kTickAt] ^= 0x55;
        SetChecksum(reply);
        // Time exceeded quoting the request with another checksum.
        TBytes quoted = Ipv4Datagram(kOwnAddress, kSilent, request);
        EchoWire::Store(quoted, EchoWire::kMinIpHeader + EchoWire::kChecksumAt,
                        EchoWire::Load16(quoted, EchoWire::kMinIpHeader + EchoWire::kChecksumAt) + 1u, 2);
        quoted.resize(EchoWire::kMinIpHeader + 8);
        TBytes exceeded(EchoWire::kIcmpHeader + quoted.size(), 0);
        exceeded[0] = EchoWire::kTimeExceeded;
        std::copy(quoted.begin(), quoted.end(), exceeded.begin() + EchoWire::kIcmpHeader);
        SetChecksum(exceeded);
        for (int i = 0; i < ACount; ++i) {
            SendTo(forger, kOwnAddress, Ipv4Datagram(kSilent, kOwnAddress, reply));
            if (!AKnowsTheData) SendTo(forger, kOwnAddress, Ipv4Datagram(kSilent, kOwnAddress, exceeded));
            usleep(2000);
        }
    };

    ASSERT_TRUE(helper->Send(EchoOrder(kSilent, 64, EchoRequest(own, 42), 1000)));
    const auto sent = TClock::now();
    forge(42, false, 100);
    const TReplyRecord reply = helper->ReadReply(2000);
    ASSERT_TRUE(reply.Came);
    EXPECT_EQ(reply.Reply.Kind, THelperRecordKind::TimedOut) << "a guess is not an answer";
    EXPECT_EQ(reply.Reply.Sequence, 42);
    EXPECT_GE(reply.At - sent, 990ms);
    EXPECT_FALSE(helper->ReadReply(100).Came);

    // The same path with the request's data: the forger's datagrams do reach
    // the helper, so the time-out above was its judgement.
    ASSERT_TRUE(helper->Send(EchoOrder(kSilent, 64, EchoRequest(own, 43), 1000)));
    std::this_thread::sleep_for(50ms);  // the helper has the order in its table
    forge(43, true, 1);
    const TReplyRecord answer = helper->ReadReply(2000);
    EXPECT_EQ(answer.Reply.Kind, THelperRecordKind::Answer);
    EXPECT_EQ(answer.Reply.Sequence, 43);
}

TEST_F(HelperAttack, AnotherUsersHelperCannotAnswerOurRequests) {
    // Both helpers send under identifier 0 with the same sequences and the
    // same ticks; only each request's secret data and its target tell them
    // apart. The second user alternates which of the sequences go to
    // 127.0.0.1, so that its answers come both for the sequences ours sends
    // there and for those ours sends to the silent address.
    const int second = NobodyRun().SecondUser;
    constexpr uint16_t kFirst = 1;
    constexpr uint16_t kCount = 20;
    ASSERT_TRUE(StartSecondUser(second, kFirst, kCount, 1500)) << "the second user's helper runs";
    int ownAnswers = 0;
    for (int round = 0; round < 5; ++round) {
        std::vector<TBytes> requests, orders;
        for (uint16_t i = 0; i < kCount; ++i) {
            const auto sequence = static_cast<uint16_t>(kFirst + i);
            requests.push_back(WithSecret(EchoRequest(own, sequence)));
            orders.push_back(EchoOrder(sequence % 2 ? kSilent : kLoopback, 64, requests.back(), 200));
        }
        const auto replies = helper->Exchange(orders, orders.size(), 3s);
        ASSERT_EQ(replies.size(), orders.size()) << "round " << round;
        std::map<uint16_t, int> seen;
        for (const TReplyRecord& r : replies) {
            const uint16_t index = static_cast<uint16_t>(r.Reply.Sequence - kFirst);
            ASSERT_LT(index, kCount) << "a sequence that was never ordered";
            ++seen[r.Reply.Sequence];
            if (r.Reply.Sequence % 2) {
                EXPECT_EQ(r.Reply.Kind, THelperRecordKind::TimedOut)
                    << "the silent address, sequence " << r.Reply.Sequence << ", round " << round;
            } else {
                ASSERT_EQ(r.Reply.Kind, THelperRecordKind::Answer) << r.Reply.Sequence;
                EXPECT_TRUE(GivesBackData(r.Datagram, requests[index]))
                    << "our own data, sequence " << r.Reply.Sequence << ", round " << round;
                ++ownAnswers;
            }
        }
        EXPECT_EQ(seen.size(), orders.size()) << "each request settled once";
    }
    EXPECT_FALSE(helper->ReadReply(100).Came);
    EXPECT_EQ(ownAnswers, 5 * kCount / 2);

    TSecondUserTally theirs;
    ASSERT_TRUE(SecondUserTally(second, theirs));
    EXPECT_GE(theirs.Rounds, 5u) << "its requests went on all the while";
    EXPECT_EQ(theirs.OwnAnswers, theirs.Rounds * kCount / 2) << "it got its answers";
    EXPECT_EQ(theirs.TimedOut, theirs.Rounds * kCount / 2);
    EXPECT_EQ(theirs.ForeignAnswers, 0u) << "and never ours";
    EXPECT_EQ(theirs.Other, 0u);
}
