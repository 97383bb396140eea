// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
//
// The installed echo helper under load, driven directly by nobody: a flood of
// replies, orders as fast as the channel takes them, many requests in flight,
// a full table and a half-closed channel. Traffic goes to 127.0.0.1 and to the
// silent 10.9.9.9 of the test's own network namespace.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <map>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "EchoWire.h"
#include "HelperFixture.h"
#include "OrderRate.h"

namespace {

using namespace std::chrono_literals;
using HelperLoad = HelperDriven;

std::chrono::milliseconds Since(TClock::time_point AStart, TClock::time_point AEnd) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(AEnd - AStart);
}

}  // namespace

TEST_F(HelperLoad, HandsOverOneAnswerPerRequestUnderAReplyFlood) {
    // Another process floods echo replies that carry everything the answer
    // to sequence 500 carries: the helper's identifier, the sequence, the
    // request's data, from the target's address.
    const TBytes request = EchoRequest(own, 500);
    TBytes reply = request;
    reply[0] = EchoWire::kEchoReply;
    SetChecksum(reply);
    int counted[2];
    ASSERT_EQ(pipe(counted), 0);
    const pid_t flooder = fork();
    ASSERT_GE(flooder, 0);
    if (flooder == 0) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        long sent = 0;
        for (const auto end = TClock::now() + 2000ms; TClock::now() < end;)
            if (sendto(NobodyRun().OtherRawSocket, reply.data(), reply.size(), 0,
                       reinterpret_cast<const sockaddr*>(&to), sizeof to) > 0)
                ++sent;
        (void)!write(counted[1], &sent, sizeof sent);
        _exit(0);
    }
    std::this_thread::sleep_for(100ms);

    ASSERT_TRUE(helper->Send(EchoOrder(kLoopback, 64, request)));
    const TReplyRecord answer = helper->ReadReply(2000);
    ASSERT_EQ(answer.Reply.Kind, THelperRecordKind::Answer);
    EXPECT_EQ(answer.Reply.Sequence, 500);
    EXPECT_FALSE(helper->ReadReply(700).Came) << "nothing more for a request once it is answered";

    // The next request, while the flood for the last one goes on.
    ASSERT_TRUE(helper->Send(EchoOrder(kLoopback, 64, EchoRequest(own, 501))));
    const auto sent = TClock::now();
    const TReplyRecord next = helper->ReadReply(2000);
    ASSERT_EQ(next.Reply.Kind, THelperRecordKind::Answer);
    EXPECT_EQ(next.Reply.Sequence, 501);
    EXPECT_LT(Since(sent, next.At), 200ms) << "the flood does not hold the next answer up";

    long flood = 0;
    ASSERT_EQ(read(counted[0], &flood, sizeof flood), static_cast<ssize_t>(sizeof flood));
    waitpid(flooder, nullptr, 0);
    close(counted[0]);
    close(counted[1]);
    EXPECT_GT(flood, 10000) << "a flood did run";
    EXPECT_FALSE(helper->ReadReply(100).Came);
}

TEST_F(HelperLoad, TakesNoMoreOrdersThanItsRateCeiling) {
    constexpr size_t kOrders = 3000;
    std::vector<TBytes> orders;
    for (size_t i = 0; i < kOrders; ++i)
        orders.push_back(EchoOrder(kLoopback, 64, EchoRequest(own, static_cast<uint16_t>(i + 1))));
    const auto start = TClock::now();
    const auto replies = helper->Exchange(orders, kOrders, 15s);
    const auto took = TClock::now() - start;
    ASSERT_EQ(replies.size(), kOrders);
    std::map<uint16_t, int> answers;
    for (const TReplyRecord& r : replies) {
        EXPECT_EQ(r.Reply.Kind, THelperRecordKind::Answer);
        ++answers[r.Reply.Sequence];
    }
    EXPECT_EQ(answers.size(), kOrders) << "every request answered once";
    // The burst goes at once, the rest one per 1/2000 s.
    const auto floor =
        std::chrono::microseconds((kOrders - TOrderRate::kOrderBurst) * 1'000'000 / TOrderRate::kOrdersPerSecond);
    EXPECT_GE(took, floor - 5ms);
}

TEST_F(HelperLoad, EndsWhenTheChannelIsHalfClosed) {
    // Orders in flight to a silent address and more waiting for tokens: the
    // helper neither waits for their deadlines nor spins once the window's
    // side shuts its writing half.
    for (uint16_t seq = 1; seq <= 300; ++seq)
        if (helper->TrySend(EchoOrder(kSilent, 64, EchoRequest(own, seq), 60000)) != 0) break;
    std::this_thread::sleep_for(20ms);
    ASSERT_EQ(shutdown(helper->Channel(), SHUT_WR), 0);
    const auto start = TClock::now();
    int status = 0;
    rusage usage{};
    pid_t ended = 0;
    while (ended == 0 && TClock::now() - start < 1s) {
        ended = wait4(helper->Pid(), &status, WNOHANG, &usage);
        if (ended == 0) std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(ended, helper->Pid()) << "still running a second after the half-close";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto cpu = std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    EXPECT_LT(cpu, 300ms) << "the helper's processor time, from its start";
}

TEST_F(HelperLoad, SettlesManyRequestsInFlightOnceEach) {
    // 200 orders, every other one to the silent address, each waited for 1 s.
    constexpr uint16_t kFirst = 1000;
    constexpr int kLimitMs = 1000;
    std::vector<TBytes> orders;
    for (uint16_t i = 0; i < 200; ++i)
        orders.push_back(EchoOrder(i % 2 ? kSilent : kLoopback, 64, EchoRequest(own, kFirst + i), kLimitMs));
    std::vector<TClock::time_point> sentAt;
    const auto replies = helper->Exchange(orders, orders.size(), 5s, &sentAt);
    ASSERT_EQ(replies.size(), orders.size());
    ASSERT_EQ(sentAt.size(), orders.size());
    std::map<uint16_t, int> seen;
    for (const TReplyRecord& r : replies) {
        const uint16_t index = static_cast<uint16_t>(r.Reply.Sequence - kFirst);
        ASSERT_LT(index, orders.size()) << "a sequence that was never ordered";
        ++seen[r.Reply.Sequence];
        if (index % 2 == 0) {
            EXPECT_EQ(r.Reply.Kind, THelperRecordKind::Answer) << r.Reply.Sequence;
        } else {
            EXPECT_EQ(r.Reply.Kind, THelperRecordKind::TimedOut) << r.Reply.Sequence;
            const auto waited = Since(sentAt[index], r.At);
            EXPECT_GE(waited, std::chrono::milliseconds(kLimitMs - 1)) << r.Reply.Sequence;
            EXPECT_LT(waited, std::chrono::milliseconds(kLimitMs + 250)) << r.Reply.Sequence;
        }
    }
    EXPECT_EQ(seen.size(), orders.size()) << "each request settled once";
    EXPECT_FALSE(helper->ReadReply(200).Came);
}

TEST_F(HelperLoad, RefusesASequenceInFlightAndOrdersBeyondItsTable) {
    std::vector<TBytes> orders;
    for (uint16_t seq = 1; seq <= kHelperMaxInFlight + 1; ++seq)
        orders.push_back(EchoOrder(kSilent, 64, EchoRequest(own, seq), 60000));
    orders.push_back(EchoOrder(kLoopback, 64, EchoRequest(own, 5), 60000));
    const auto replies = helper->Exchange(orders, 2, 10s);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].Reply.Kind, THelperRecordKind::Refused);
    EXPECT_EQ(replies[0].Reply.Code, static_cast<uint32_t>(THelperRefusal::TableFull));
    EXPECT_EQ(replies[0].Reply.Sequence, kHelperMaxInFlight + 1);
    EXPECT_EQ(replies[1].Reply.Kind, THelperRecordKind::Refused);
    EXPECT_EQ(replies[1].Reply.Code, static_cast<uint32_t>(THelperRefusal::SequenceInFlight));
    EXPECT_EQ(replies[1].Reply.Sequence, 5);
}
