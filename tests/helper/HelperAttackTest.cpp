// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// The installed echo helper attacked directly by an ordinary user: records of
// every wrong shape, destinations it must not send to, and another process's
// echoes it must not hand back. Runs as nobody (NobodyMain.cpp) in a private
// network namespace where ping sockets are not allowed.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "HelperProcess.h"
#include "HelperRecord.h"
#include "NobodyRun.h"

namespace {

THelperReply Parse(const TBytes& ARecord) { return ParseHelperReply(ARecord); }

uint16_t IdentifierOf(const TBytes& AIcmp) { return static_cast<uint16_t>(AIcmp[4] | (AIcmp[5] << 8)); }

class HelperAttack : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_NOBODY_RUN();
        helper = std::make_unique<THelperProcess>();
        ASSERT_TRUE(helper->Failure().empty()) << helper->Failure();
        const THelperReply ready = Parse(helper->Read(5000));
        ASSERT_TRUE(ready.Valid);
        ASSERT_EQ(ready.Kind, THelperRecordKind::Ready);
        ASSERT_EQ(ready.Code, 0u) << "the installed helper opens its raw socket";
    }
    void TearDown() override {
        if (helper) {
            EXPECT_EQ(helper->RecordsWithAncillaryData(), 0) << "no descriptor ever comes over the channel";
        }
    }

    // Sends an order and reads the Sent record that answers it.
    THelperReply Order(const TBytes& ARecord) {
        EXPECT_TRUE(helper->Send(ARecord));
        for (;;) {
            const TBytes record = helper->Read(2000);
            if (record.empty()) return {};
            const THelperReply reply = Parse(record);
            if (reply.Kind != THelperRecordKind::Answer) return reply;
        }
    }

    std::unique_ptr<THelperProcess> helper;
};

struct TBadRecord {
    const char* name;
    TBytes record;
    THelperRefusal reason;
};

TBytes WithType(uint8_t AType, uint8_t ACode) {
    TBytes message = EchoRequest(1, 1);
    message[0] = AType;
    message[1] = ACode;
    return message;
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

TEST_F(HelperAttack, BadRecordsGetAnErrorRecordSendNothingAndLeaveItUp) {
    TBytes padded = EchoOrder("127.0.0.1", 64, EchoRequest(1, 1));
    padded[2] = 1;
    const TBadRecord cases[] = {
        {"empty", {}, THelperRefusal::BadLength},
        {"one byte", {1}, THelperRefusal::BadLength},
        {"unknown kind", {7, 0, 0, 0}, THelperRefusal::UnknownKind},
        {"a reply's kind", {0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, THelperRefusal::UnknownKind},
        {"padding not zero", padded, THelperRefusal::BadPadding},
        {"end order with a tail", {2, 0, 0, 0, 0}, THelperRefusal::BadLength},
        {"echo order without message", EchoOrder("127.0.0.1", 64, {}), THelperRefusal::BadLength},
        {"truncated message", EchoOrder("127.0.0.1", 64, EchoRequest(1, 1, 7)), THelperRefusal::BadLength},
        {"message one byte too long", EchoOrder("127.0.0.1", 64, EchoRequest(1, 1, kHelperMaxMessage + 1)),
         THelperRefusal::BadLength},
        {"60 KB record", EchoOrder("127.0.0.1", 64, EchoRequest(1, 1, 60000)), THelperRefusal::BadLength},
        {"echo reply", EchoOrder("127.0.0.1", 64, WithType(0, 0)), THelperRefusal::NotEchoRequest},
        {"redirect", EchoOrder("127.0.0.1", 64, WithType(5, 0)), THelperRefusal::NotEchoRequest},
        {"timestamp request", EchoOrder("127.0.0.1", 64, WithType(13, 0)), THelperRefusal::NotEchoRequest},
        {"destination unreachable", EchoOrder("127.0.0.1", 64, WithType(3, 1)), THelperRefusal::NotEchoRequest},
        {"echo request with code 1", EchoOrder("127.0.0.1", 64, WithType(8, 1)), THelperRefusal::NotEchoRequest},
        {"limited broadcast", EchoOrder("255.255.255.255", 64, EchoRequest(1, 1)), THelperRefusal::NotUnicast},
        {"multicast", EchoOrder("224.0.0.1", 64, EchoRequest(1, 1)), THelperRefusal::NotUnicast},
        {"reserved", EchoOrder("240.0.0.1", 64, EchoRequest(1, 1)), THelperRefusal::NotUnicast},
        {"this network", EchoOrder("0.0.0.0", 64, EchoRequest(1, 1)), THelperRefusal::NotUnicast},
        {"TTL 0", EchoOrder("127.0.0.1", 0, EchoRequest(1, 1)), THelperRefusal::BadTtl},
        {"TTL 256", EchoOrder("127.0.0.1", 256, EchoRequest(1, 1)), THelperRefusal::BadTtl},
    };
    const uint64_t sentBefore = LoopbackPacketsSent();
    for (const TBadRecord& c : cases) {
        ASSERT_TRUE(helper->Send(c.record)) << c.name;
        const THelperReply reply = Parse(helper->Read(2000));
        EXPECT_TRUE(reply.Valid) << c.name;
        EXPECT_EQ(reply.Kind, THelperRecordKind::Refused) << c.name;
        EXPECT_EQ(reply.Code, static_cast<uint32_t>(c.reason)) << c.name;
        ASSERT_TRUE(helper->Alive()) << c.name;
    }

    // Garbage of every length up to a little over the largest order.
    std::mt19937 random(20261214);
    for (int i = 0; i < 200; ++i) {
        TBytes garbage(random() % (kHelperMaxOrder + 64) + 1);
        for (uint8_t& byte : garbage) byte = static_cast<uint8_t>(random());
        if (garbage[0] == 1 || garbage[0] == 2) garbage[0] = 0xEE;  // not a valid order by chance
        ASSERT_TRUE(helper->Send(garbage));
        const THelperReply reply = Parse(helper->Read(2000));
        ASSERT_EQ(reply.Kind, THelperRecordKind::Refused) << "garbage record " << i;
    }
    ASSERT_TRUE(helper->Alive());
    EXPECT_EQ(LoopbackPacketsSent(), sentBefore) << "nothing left for a refused record";

    // It still serves a good order afterwards.
    const THelperReply sent = Order(EchoOrder("127.0.0.1", 64, EchoRequest(1, 7)));
    ASSERT_EQ(sent.Kind, THelperRecordKind::Sent);
    EXPECT_EQ(sent.Code, 0u);
    const THelperReply answer = Parse(helper->Read(2000));
    ASSERT_EQ(answer.Kind, THelperRecordKind::Answer);
}

TEST_F(HelperAttack, TheKernelRefusesADirectedBroadcast) {
    // 127.255.255.255 is loopback's broadcast address; the helper never asks
    // for SO_BROADCAST, so the send fails and nothing leaves.
    const uint64_t sentBefore = LoopbackPacketsSent();
    const THelperReply sent = Order(EchoOrder("127.255.255.255", 64, EchoRequest(1, 1)));
    ASSERT_EQ(sent.Kind, THelperRecordKind::Sent);
    EXPECT_EQ(sent.Code, static_cast<uint32_t>(EACCES));
    EXPECT_EQ(LoopbackPacketsSent(), sentBefore);
    EXPECT_TRUE(helper->Read(300).empty());
}

TEST_F(HelperAttack, AnotherProcessesEchoesAreNeverHandedBack) {
    const int other = NobodyRun().OtherRawSocket;
    if (other < 0) GTEST_SKIP() << "SKIPPED: no raw socket was opened for the other process";
    // The first order learns the helper's identifier; the other process then
    // uses another one, with the very sequences the orders use.
    const THelperReply first = Order(EchoOrder("127.0.0.1", 64, EchoRequest(0, 1)));
    ASSERT_EQ(first.Kind, THelperRecordKind::Sent);
    const uint16_t own = first.Identifier;
    const uint16_t foreign = static_cast<uint16_t>(own ^ 0x5A5A);
    helper->Send({2, 0, 0, 0});
    while (!helper->Read(200).empty()) {
    }

    const pid_t talker = fork();
    ASSERT_GE(talker, 0);
    if (talker == 0) {
        // Echo requests to 127.0.0.1 for 1.5 s; the kernel answers each one.
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        for (uint16_t seq = 1; std::chrono::steady_clock::now() < end; seq = static_cast<uint16_t>(seq % 20 + 1)) {
            const TBytes request = EchoRequest(foreign, seq);
            (void)sendto(other, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            usleep(500);
        }
        _exit(0);
    }

    int answers = 0;
    for (uint16_t seq = 1; seq <= 20; ++seq) {
        // The order even claims the other process's identifier; the helper
        // sends under its own.
        const THelperReply sent = Order(EchoOrder("127.0.0.1", 64, EchoRequest(foreign, seq)));
        ASSERT_EQ(sent.Kind, THelperRecordKind::Sent);
        ASSERT_EQ(sent.Code, 0u);
        EXPECT_EQ(sent.Identifier, own);
        for (TBytes record = helper->Read(100); !record.empty(); record = helper->Read(20)) {
            const THelperReply reply = Parse(record);
            ASSERT_EQ(reply.Kind, THelperRecordKind::Answer);
            ASSERT_GE(reply.Datagram.size(), 28u);
            const TBytes icmp(reply.Datagram.begin() + 20, reply.Datagram.end());
            EXPECT_EQ(icmp[0], 0) << "an echo reply";
            EXPECT_EQ(IdentifierOf(icmp), own) << "never the other process's echo";
            ++answers;
        }
        helper->Send({2, 0, 0, 0});
        // Between exchanges nothing is handed back, though echoes keep coming.
        EXPECT_TRUE(helper->Read(30).empty());
    }
    int status = 0;
    waitpid(talker, &status, 0);
    EXPECT_EQ(answers, 20) << "each order got its one answer";
}
