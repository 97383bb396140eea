// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// The request table over a transport the test drives by hand and a clock it
// sets: deadlines, answers for dropped requests, the cap, a lost transport and
// the pacing of a run, counted rather than timed.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <deque>
#include <limits>
#include <net/if.h>
#include <string>
#include <vector>

#include "EchoBatch.h"
#include "EchoEngine.h"
#include "EchoSecret.h"
#include "IdException.h"
#include "IdStack.h"
#include "PingSocketView.h"
#include "PrivateNetwork.h"

namespace {

constexpr int64_t kMs = 1'000'000;
int64_t gNowNs = 0;
int64_t FakeNow() { return gNowNs; }

using TBytes = std::vector<uint8_t>;

struct TSent {
    TIpv4Address Target;
    TBytes Request;
    TIpAddress Address;  // the whole target, IPv6 and its zone included
};

// A transport whose events the test queues; the helper's kind settles each
// request with one event naming it. 10.2.*.* and 10.1.0.1 answer at once.
class TFakeTransport : public TEchoTransport {
public:
    explicit TFakeTransport(bool ASettles) : FSettles(ASettles) {}

    TIcmpAccess Kind() const noexcept override { return FSettles ? TIcmpAccess::Helper : TIcmpAccess::Raw; }
    bool SettlesEachRequest() const noexcept override { return FSettles; }
    void SetTtl(int) override {}
    uint16_t Send(const TIpAddress& AAddress, std::span<const uint8_t> ARequest, int) override {
        const TIpv4Address ATarget = AAddress.Ipv4Bytes();
        Sent.push_back({ATarget, TBytes(ARequest.begin(), ARequest.end()), AAddress});
        if (ATarget[1] == 2 || (ATarget[1] == 1 && ATarget[3] == 1 && ATarget[2] == 0)) Reply(Sent.back(), gNowNs);
        return EchoWire::Load16(ARequest, EchoWire::kIdentifierAt);
    }
    // Time passes only while nothing is there to read.
    bool Wait(int AMilliseconds) override {
        if (Queue.empty() && AMilliseconds > 0) gNowNs += AMilliseconds * kMs;
        return !Queue.empty();
    }
    bool Receive(TEchoEvent& AEvent) override {
        if (LoseOnReceive) throw EIdSocketError(ECONNRESET, "lost");
        if (Queue.empty()) return false;
        FCurrent = std::move(Queue.front());
        Queue.pop_front();
        AEvent = FCurrent.Event;
        AEvent.Datagram = FCurrent.Datagram;
        return true;
    }

    // The echo reply a host gives to ASent, arriving at AArrivalNs.
    void Reply(const TSent& ASent, int64_t AArrivalNs) {
        TQueued queued;
        queued.Datagram = TBytes(20, 0);
        queued.Datagram[0] = 0x45;
        queued.Datagram[8] = 64;
        queued.Datagram[9] = 1;
        std::copy(ASent.Target.begin(), ASent.Target.end(), queued.Datagram.begin() + 12);
        queued.Datagram.insert(queued.Datagram.end(), ASent.Request.begin(), ASent.Request.end());
        queued.Datagram[20] = EchoWire::kEchoReply;
        queued.Event.ArrivalNs = AArrivalNs;
        queued.Event.HasSequence = FSettles;
        queued.Event.Sequence = EchoWire::Load16(ASent.Request, EchoWire::kSequenceAt);
        Queue.push_back(std::move(queued));
    }
    // The helper's word that it gave up on, or could not send, the request.
    void Settle(const TSent& ASent, TEchoEvent::TKind AKind) {
        TQueued queued;
        queued.Event.Kind = AKind;
        queued.Event.HasSequence = true;
        queued.Event.Sequence = EchoWire::Load16(ASent.Request, EchoWire::kSequenceAt);
        Queue.push_back(std::move(queued));
    }

    struct TQueued {
        TEchoEvent Event;
        TBytes Datagram;
    };
    std::vector<TSent> Sent;
    std::deque<TQueued> Queue;
    bool LoseOnReceive = false;

private:
    bool FSettles;
    TQueued FCurrent;
};

class TFakeSource : public TEchoTransportSource {
public:
    explicit TFakeSource(bool ASettles) : FSettles(ASettles) {}
    std::unique_ptr<TEchoTransport> Open(uint16_t) override {
        auto transport = std::make_unique<TFakeTransport>(FSettles);
        Last = transport.get();
        ++Opened;
        return transport;
    }
    void Abandon() override { ++Abandoned; }

    TFakeTransport* Last = nullptr;
    int Opened = 0;
    int Abandoned = 0;

private:
    bool FSettles;
};

class EchoEngine : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { gNowNs = 1000 * kMs; }
    bool Settles() const { return GetParam(); }

    // Sends a request to 10.0.0.<AHost> with ALimitMs; its sequence.
    uint16_t SendTo(int AHost, int ALimitMs = 3000) {
        const uint16_t sequence = engine.NextFreeSequence();
        std::array<uint8_t, 52> request{};
        BuildEchoRequest(request, engine.Identifier(), sequence, 0, DrawEchoSecret(), "");
        engine.Send(TIpv4Address{10, 0, 0, static_cast<uint8_t>(AHost)}, request, ALimitMs, 128);
        engine.SequenceUsed(sequence);
        return sequence;
    }
    TEchoOutcome::TKind KindAfterDrain(uint16_t ASequence) {
        engine.Drain();
        return engine.Outcome(ASequence).Kind;
    }
    TFakeTransport& Transport() { return *source.Last; }

    TFakeSource source{GetParam()};
    TEchoEngine engine{source, FakeNow};
};

using TKind = TEchoOutcome::TKind;

TEST_P(EchoEngine, DeadlinesAreJudgedByWhenTheAnswerArrived) {
    struct TCase {
        const char* name;
        int64_t startMs;  // the clock when the request leaves
        int limitMs;
        int64_t arrivesAfterMs;  // -1: nothing arrives
        int64_t readAfterMs;
        TKind expected;
        uint32_t roundTripMs;
    };
    const TCase cases[] = {
        {"in time, read at once", 1000, 3000, 12, 12, TKind::Answered, 12},
        {"in time, read long after the deadline", 1000, 3000, 2999, 9000, TKind::Answered, 2999},
        {"just too late", 1000, 3000, 3001, 3001, TKind::TimedOut, 3000},
        {"at the millisecond tick's wrap", (int64_t{1} << 32) - 5, 3000, 20, 20, TKind::Answered, 20},
        {"a limit near 2^31 ms", 1000, std::numeric_limits<int>::max(), 864'000'000, 864'000'001, TKind::Answered,
         864'000'000},
        {"no answer: timed out at the deadline", 1000, 3000, -1, 3001, TKind::TimedOut, 3000},
        {"a negative limit waits not at all", 1000, -5, -1, 0, TKind::TimedOut, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        gNowNs = c.startMs * kMs;
        const int64_t sent = gNowNs;
        const uint16_t sequence = SendTo(2, c.limitMs);
        if (c.arrivesAfterMs >= 0) Transport().Reply(Transport().Sent.back(), sent + c.arrivesAfterMs * kMs);
        gNowNs = sent + c.readAfterMs * kMs;
        engine.Drain();
        TEchoOutcome outcome = engine.Outcome(sequence);
        // Over the helper a late or missing answer is settled by its word.
        if (Settles() && outcome.Kind == TKind::Pending) {
            Transport().Settle(Transport().Sent.back(), TEchoEvent::TKind::TimedOut);
            engine.Drain();
            outcome = engine.Outcome(sequence);
        }
        EXPECT_EQ(outcome.Kind, c.expected);
        EXPECT_EQ(ReplyStatusOf(outcome, sequence).RoundTripMs, c.roundTripMs);
        engine.Release(sequence);
        EXPECT_FALSE(engine.IsOpen());
        EXPECT_EQ(engine.PendingCount(), 0u);
    }
}

TEST_P(EchoEngine, WithoutLimitNothingIsDue) {
    const uint16_t sequence = SendTo(2, TEchoEngine::kNoLimit);
    EXPECT_EQ(engine.MsUntilDue(sequence), -1);
    gNowNs += int64_t{30} * 24 * 3600 * 1000 * kMs;
    EXPECT_EQ(KindAfterDrain(sequence), TKind::Pending);
    Transport().Reply(Transport().Sent.back(), gNowNs);
    EXPECT_EQ(KindAfterDrain(sequence), TKind::Answered);
}

TEST_P(EchoEngine, OnlyTheHelperGetsAGraceBeforeItIsGivenUpOn) {
    const uint16_t sequence = SendTo(2, 3000);
    EXPECT_EQ(engine.MsUntilDue(sequence), Settles() ? 5000 : 3000);
    gNowNs += 3001 * kMs;
    EXPECT_EQ(KindAfterDrain(sequence), Settles() ? TKind::Pending : TKind::TimedOut);
    gNowNs += 2000 * kMs;
    // A helper silent that long is stuck: it is stopped and its requests fail.
    EXPECT_EQ(KindAfterDrain(sequence), Settles() ? TKind::Failed : TKind::TimedOut);
    EXPECT_EQ(source.Abandoned, Settles() ? 1 : 0);
}

TEST_P(EchoEngine, AnAnswerForADroppedRequestIsTakenAndThrownAway) {
    const uint16_t dropped = SendTo(2);
    const TSent droppedSent = Transport().Sent.back();
    engine.Release(dropped);
    // Over the helper the request stays owed, and its number is not given out.
    EXPECT_EQ(engine.InFlightCount(), Settles() ? 1u : 0u);
    EXPECT_EQ(engine.IsOpen(), Settles());
    if (!Settles()) return;
    engine.SetSequenceCounter(dropped);
    const uint16_t next = SendTo(3);
    EXPECT_NE(next, dropped);
    Transport().Reply(droppedSent, gNowNs);
    EXPECT_EQ(engine.PendingCount(), 2u) << "the dropped request is still owed";
    EXPECT_EQ(KindAfterDrain(next), TKind::Pending) << "the late answer is nobody else's";
    EXPECT_EQ(engine.InFlightCount(), 1u) << "and settles the dropped request";
    EXPECT_EQ(engine.PendingCount(), 1u);
    Transport().Reply(Transport().Sent.back(), gNowNs);
    EXPECT_EQ(KindAfterDrain(next), TKind::Answered);
    engine.Release(next);
    EXPECT_FALSE(engine.IsOpen());
}

TEST_P(EchoEngine, ARequestIsFiledOnceAndTheCapCountsWhatIsOwed) {
    const uint16_t first = SendTo(2);
    std::array<uint8_t, 52> again{};
    BuildEchoRequest(again, engine.Identifier(), first, 0, DrawEchoSecret(), "");
    try {
        engine.Send(TIpv4Address{10, 0, 0, 9}, again, 3000, 128);
        ADD_FAILURE() << "a sequence in the table is refused";
    } catch (const EIdSocketError& e) {
        EXPECT_EQ(e.LastError(), EEXIST);
    }
    EXPECT_EQ(Transport().Sent.size(), 1u) << "nothing sent for it";
    Transport().Reply(Transport().Sent.back(), gNowNs);
    EXPECT_EQ(KindAfterDrain(first), TKind::Answered) << "the first keeps its answer";
    engine.Release(first);

    std::vector<uint16_t> dropped;
    while (engine.HasRoom()) dropped.push_back(SendTo(4));
    EXPECT_EQ(engine.InFlightCount(), TEchoEngine::kMaxInFlight);
    for (const uint16_t sequence : dropped) engine.Release(sequence);
    EXPECT_EQ(engine.HasRoom(), !Settles()) << "owed requests take room until settled";
    if (!Settles()) return;
    EXPECT_THROW(SendTo(5), EIdSocketError);
    Transport().Settle(Transport().Sent.front(), TEchoEvent::TKind::TimedOut);
    engine.Drain();
    EXPECT_TRUE(engine.HasRoom());
}

TEST_P(EchoEngine, ALostTransportFailsEveryRequestAtOnce) {
    const uint16_t kept = SendTo(2);
    const uint16_t dropped = SendTo(3);
    engine.Release(dropped);
    Transport().LoseOnReceive = true;
    EXPECT_EQ(KindAfterDrain(kept), TKind::Failed);
    EXPECT_THROW(RaiseFailure(engine.Outcome(kept)), EIdSocketError);
    EXPECT_FALSE(engine.IsOpen());
    engine.Release(kept);
    EXPECT_EQ(engine.InFlightCount(), 0u);
    EXPECT_EQ(engine.PendingCount(), 0u);
    SendTo(4);
    EXPECT_EQ(source.Opened, 2) << "the next send opens a new one";
}

INSTANTIATE_TEST_SUITE_P(SocketOrHelper, EchoEngine, ::testing::Bool(),
                         [](const auto& AInfo) { return AInfo.param ? "Helper" : "Socket"; });

TEST(SendPacer, BurstThenRateThenOneMorePerAnswer) {
    TSendPacer pacer(0);
    int taken = 0;
    while (pacer.TryTake()) ++taken;
    EXPECT_EQ(taken, 64);
    pacer.Refill(10 * kMs, 0);
    taken = 0;
    while (pacer.TryTake()) ++taken;
    EXPECT_EQ(taken, 10) << "1000 a second";
    pacer.Refill(10 * kMs, 3);
    taken = 0;
    while (pacer.TryTake()) ++taken;
    EXPECT_EQ(taken, 3) << "one per answer";
    pacer.Refill(60 * 1000 * kMs, 500);
    taken = 0;
    while (pacer.TryTake()) ++taken;
    EXPECT_EQ(taken, 64) << "never more than a burst saved up";
}

// A run over a client that the test plays.
class TFakeClient : public TEchoRunClient {
public:
    explicit TFakeClient(TEchoEngine& AEngine) : FEngine(AEngine) {}
    TEchoEngine& EchoEngine() noexcept override { return FEngine; }
    int ExchangeLimitMs() const noexcept override { return 3000; }
    int ExchangeTtl() const noexcept override { return 128; }
    void CheckCanSend() const override {}
    void ReportReply(const TReplyStatus& AStatus) override { Replies.push_back(AStatus); }
    std::vector<TReplyStatus> Replies;

private:
    TEchoEngine& FEngine;
};

TEST(EchoBatch, SendsABurstThenOneMorePerAnswerAndRunsShareTheTable) {
    gNowNs = 1000 * kMs;
    TFakeSource source(false);
    TEchoEngine engine(source, FakeNow);
    TFakeClient client(engine);
    // The outer run's hosts are 10.1.*.*, of which only the first answers;
    // a run started from its pump pings 10.2.*.*, which all answer.
    auto hosts = [](uint8_t ANetwork) {
        return [ANetwork](size_t AIndex, std::string& AAddress) {
            if (AIndex >= 5000) return false;
            AAddress = "10." + std::to_string(ANetwork) + "." + std::to_string(AIndex / 250) + "." +
                       std::to_string(AIndex % 250 + 1);
            return true;
        };
    };
    auto sentTo = [&](uint8_t ANetwork) {
        size_t count = 0;
        for (const TSent& sent : source.Last->Sent) count += sent.Target[1] == ANetwork;
        return count;
    };
    TEchoBatch outer(client, hosts(1));
    outer.Exchange(0, "10.1.0.1");
    TFakeTransport& transport = *source.Last;
    ASSERT_EQ(client.Replies.size(), 1u);
    EXPECT_EQ(client.Replies[0].SourceAddress, "10.1.0.1");
    // The clock stood still: the burst, and one more for the one answer.
    EXPECT_EQ(transport.Sent.size(), static_cast<size_t>(TSendPacer::kBurst) + 1);

    // The second host is silent: while the run waits for it, requests leave
    // at the pace until the run holds its share of the table.
    outer.Exchange(1, "10.1.0.2");
    EXPECT_EQ(client.Replies.back().SourceAddress, "0.0.0.0");
    EXPECT_EQ(engine.InFlightCount(), TEchoEngine::kRunShare - 1);
    const size_t outerSent = sentTo(1);

    // A run from the pump gets its requests out at once, beside the outer
    // run's, which it neither takes nor loses.
    const int64_t innerStart = gNowNs;
    {
        TEchoBatch inner(client, hosts(2));
        for (size_t i = 0; i < 3; ++i) inner.Exchange(i, "10.2.0." + std::to_string(i + 1));
    }
    EXPECT_LE(gNowNs - innerStart, 3 * kMs) << "no wait for room or for the outer run";
    EXPECT_EQ(client.Replies.back().SourceAddress, "10.2.0.3");
    EXPECT_EQ(engine.InFlightCount(), TEchoEngine::kRunShare - 1) << "the outer run's requests are still there";

    outer.Exchange(2, "10.1.0.3");
    EXPECT_EQ(client.Replies.back().SourceAddress, "0.0.0.0");
    EXPECT_EQ(sentTo(1), outerSent) << "the outer run's host was not sent to again";
}

// IPv6 targets: what reaches the transport, and a link-local target without
// a zone. Each test has a table of its own.
class EchoEngineIpv6 : public ::testing::Test {
protected:
    void SetUp() override { gNowNs = 1000 * kMs; }

    static TIpAddress Literal(const std::string& AText) {
        TIpAddress address;
        EXPECT_TRUE(TIdStack::ResolveWithoutLookup(AText, address)) << AText;
        return address;
    }
    // Our request as the client builds it, for the next free sequence.
    std::array<uint8_t, 52> Request() {
        std::array<uint8_t, 52> request{};
        BuildEchoRequest(request, engine.Identifier(), engine.NextFreeSequence(), 0x01020304, DrawEchoSecret(), "");
        return request;
    }
    TFakeTransport& Transport() { return *source.Last; }

    TFakeSource source{false};
    TEchoEngine engine{source, FakeNow};
};

TEST_F(EchoEngineIpv6, TheRequestLeavesAsIcmpv6AndItsReplyIsFiled) {
    const uint32_t lo = if_nametoindex("lo");
    struct TCase {
        const char* target;
        uint32_t replyScope;  // the zone the transport hears the reply in
        const char* source;   // as the log line shows it
    };
    const TCase cases[] = {
        {"2001:db8::5", 0, "2001:db8::5"},
        {"fe80::1%lo", lo, "fe80::1%lo"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.target);
        const auto request = Request();
        const auto asBuilt = request;
        const uint16_t sequence = EchoWire::Load16(request, EchoWire::kSequenceAt);
        engine.Send(Literal(c.target), request, 3000, 128);
        EXPECT_EQ(request, asBuilt) << "the caller's request is left as it is";
        ASSERT_EQ(Transport().Sent.size(), 1u);
        const TSent& sent = Transport().Sent.back();
        EXPECT_TRUE(sent.Address.IsIpv6());
        EXPECT_TRUE(sent.Address.SameHost(Literal(c.target)));
        EXPECT_EQ(sent.Address.Scope, Literal(c.target).Scope);
        ASSERT_EQ(sent.Request.size(), 52u);
        EXPECT_EQ(sent.Request[0], 128) << "ICMPv6 echo request";
        EXPECT_EQ(sent.Request[1], 0);
        EXPECT_EQ(sent.Request[2], 0) << "the kernel sums the checksum";
        EXPECT_EQ(sent.Request[3], 0);
        EXPECT_TRUE(std::equal(sent.Request.begin() + 4, sent.Request.end(), asBuilt.begin() + 4));

        // The target's reply, as a socket hands it up.
        TBytes message = sent.Request;
        message[0] = EchoWire::kEchoReply6;
        std::array<uint8_t, 92> datagram{};
        ASSERT_EQ(ComposeReceivedDatagram6(datagram.data(), datagram.size(), sent.Address.Bytes.data(), 63,
                                           message.data(), message.size()),
                  92u);
        TFakeTransport::TQueued queued;
        queued.Datagram = TBytes(datagram.begin(), datagram.end());
        queued.Event.ArrivalNs = gNowNs;
        queued.Event.Scope = c.replyScope;
        Transport().Queue.push_back(std::move(queued));
        engine.Drain();
        const TEchoOutcome outcome = engine.Outcome(sequence);
        EXPECT_EQ(outcome.Kind, TEchoOutcome::TKind::Answered);
        const TReplyStatus status = ReplyStatusOf(outcome, sequence);
        EXPECT_EQ(status.SourceAddress, c.source);
        EXPECT_EQ(status.ByteCount, 92);
        EXPECT_EQ(status.Ttl, 63);
        EXPECT_EQ(status.IcmpType, EchoWire::kEchoReply6);
        engine.SequenceUsed(sequence);
        engine.Release(sequence);
        EXPECT_FALSE(engine.IsOpen());
    }
}

TEST_F(EchoEngineIpv6, ALinkLocalTargetWithoutZoneGoesOutOfTheOneInterfaceOrNowhere) {
    TPrivateNetwork net;
    REQUIRE_PRIVATE_NETWORK(net);
    const TIpAddress target = Literal("fe80::1");
    ASSERT_EQ(target.Scope, 0u);

    // Only loopback: the request fails before anything is sent, and says why.
    testing::internal::CaptureStderr();
    try {
        engine.Send(target, Request(), 3000, 128);
        ADD_FAILURE() << "sent without a zone";
    } catch (const EIdSocketError& error) {
        EXPECT_EQ(error.LastError(), EHOSTUNREACH);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("fe80::1 has no zone and no interface is up with an IPv6 link-local address"),
              std::string::npos)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(source.Opened, 0) << "no transport opened, nothing sent";
    EXPECT_EQ(engine.InFlightCount(), 0u);

    // One end of a veth pair up with a link-local address (and a carrier: its
    // other end up, without one): the request goes out of it.
    if (!TPrivateNetwork::Run("ip link add q6a type veth peer name q6b"))
        GTEST_SKIP() << "SKIPPED: no veth pair can be made here";
    ASSERT_TRUE(net.SetSysctl("ipv6/conf/q6a/addr_gen_mode", "1"));
    ASSERT_TRUE(net.SetSysctl("ipv6/conf/q6b/addr_gen_mode", "1"));
    ASSERT_TRUE(
        TPrivateNetwork::Run("ip -6 addr add fe80::2/64 dev q6a nodad && ip link set q6a up && ip link set q6b up"));
    engine.Send(target, Request(), 3000, 128);
    ASSERT_EQ(source.Opened, 1);
    ASSERT_EQ(Transport().Sent.size(), 1u);
    EXPECT_TRUE(Transport().Sent[0].Address.SameHost(target));
    EXPECT_EQ(Transport().Sent[0].Address.Scope, if_nametoindex("q6a"));
}

}  // namespace
