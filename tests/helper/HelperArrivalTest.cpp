// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
//
// When the installed echo helper says an answer arrived: the kernel's receive
// time on the monotonic clock, not when the helper got round to reading it,
// and its deadline judged by that time. The helper is stopped while answers
// come in, as a busy or descheduled helper would be.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

#include "EchoWire.h"
#include "HelperFixture.h"
#include "ReceiveTime.h"

namespace {

using namespace std::chrono_literals;
using HelperArrival = HelperDriven;

int64_t Ns(TClock::time_point AAt) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(AAt.time_since_epoch()).count();
}

// The true echo reply to ARequest from the silent address, sent by the
// forger: what the silent host would answer if it were there.
void AnswerFromSilentHost(const TBytes& ARequest) {
    TBytes reply = ARequest;
    reply[0] = EchoWire::kEchoReply;
    SetChecksum(reply);
    const TBytes datagram = Ipv4Datagram(kSilent, kOwnAddress, reply);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    inet_pton(AF_INET, kOwnAddress, &to.sin_addr);
    (void)sendto(NobodyRun().ForgerRawSocket, datagram.data(), datagram.size(), 0,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

struct TLateRead {
    const char* name;
    std::chrono::milliseconds answerAfter;  // from the order
    THelperRecordKind expected;
};

}  // namespace

TEST(ArrivalTime, IsTheStampsAgeBackFromNowAndNeverAfterNow) {
    constexpr int64_t kS = 1'000'000'000;
    EXPECT_EQ(MonotonicOfRealtime(100 * kS, 100 * kS + 5, 7 * kS), 7 * kS - 5);
    EXPECT_EQ(MonotonicOfRealtime(100 * kS, 100 * kS, 7 * kS), 7 * kS);
    EXPECT_EQ(MonotonicOfRealtime(101 * kS, 100 * kS, 7 * kS), 7 * kS) << "the clock was set back";
    EXPECT_EQ(MonotonicOfRealtime(0, 100 * kS, 7 * kS), 0) << "older than the monotonic clock";
}

TEST_F(HelperArrival, AnAnswerReportsWhenItArrivedNotWhenItWasRead) {
    const TReplyRecord first = Order(EchoOrder(kLoopback, 64, EchoRequest(own, 60)));
    ASSERT_EQ(first.Reply.Kind, THelperRecordKind::Answer);
    EXPECT_GT(first.Reply.ArrivalNs, 0);
    EXPECT_LE(first.Reply.ArrivalNs, Ns(first.At));

    const TBytes request = WithSecret(EchoRequest(own, 61));
    ASSERT_TRUE(helper->Send(EchoOrder(kSilent, 64, request, 5000)));
    std::this_thread::sleep_for(50ms);  // the helper has the order in its table
    ASSERT_EQ(kill(helper->Pid(), SIGSTOP), 0);
    const auto before = TClock::now();
    AnswerFromSilentHost(request);
    const auto after = TClock::now();
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(kill(helper->Pid(), SIGCONT), 0);
    const TReplyRecord answer = helper->ReadReply(2000);
    ASSERT_EQ(answer.Reply.Kind, THelperRecordKind::Answer);
    EXPECT_EQ(answer.Reply.Sequence, 61);
    EXPECT_GE(answer.Reply.ArrivalNs, Ns(before));
    EXPECT_LE(answer.Reply.ArrivalNs, Ns(after) + 2'000'000) << "read 300 ms later, arrived at once";
    EXPECT_GE(answer.At - after, 300ms);
}

TEST_F(HelperArrival, ItsDeadlineIsJudgedByWhenTheAnswerArrived) {
    // The request waits 200 ms; the helper is stopped until 400 ms, so it
    // reads every answer after the deadline.
    const TLateRead cases[] = {
        {"arrived in time", 100ms, THelperRecordKind::Answer},
        {"arrived too late", 300ms, THelperRecordKind::TimedOut},
    };
    uint16_t sequence = 70;
    for (const TLateRead& c : cases) {
        const TBytes request = WithSecret(EchoRequest(own, ++sequence));
        ASSERT_TRUE(helper->Send(EchoOrder(kSilent, 64, request, 200)));
        const auto sent = TClock::now();
        std::this_thread::sleep_for(30ms);  // the helper has the order in its table
        ASSERT_EQ(kill(helper->Pid(), SIGSTOP), 0) << c.name;
        std::this_thread::sleep_until(sent + c.answerAfter);
        AnswerFromSilentHost(request);
        std::this_thread::sleep_until(sent + 400ms);
        ASSERT_EQ(kill(helper->Pid(), SIGCONT), 0) << c.name;
        const TReplyRecord reply = helper->ReadReply(2000);
        ASSERT_TRUE(reply.Came) << c.name;
        EXPECT_EQ(reply.Reply.Kind, c.expected) << c.name;
        EXPECT_EQ(reply.Reply.Sequence, sequence) << c.name;
        EXPECT_FALSE(helper->ReadReply(100).Came) << c.name << ": one reply per request";
    }
}
