// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// The echo client over real raw sockets, inside a private network namespace.
#include <gtest/gtest.h>

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "EchoResponder.h"
#include "FloodProcess.h"
#include "IdIcmpClient.h"
#include "PrivateNetwork.h"

namespace {

struct TRecorder {
    std::vector<TReplyStatus> replies;
    TComponent* sender = nullptr;
    void Attach(TIdIcmpClient& AClient) {
        AClient.OnReply = [this](TComponent* ASender, const TReplyStatus& AStatus) {
            sender = ASender;
            replies.push_back(AStatus);
        };
    }
};

int OpenDescriptors() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir)) ++count;
        closedir(dir);
    }
    return count;
}

}  // namespace

TEST(IcmpClient, DefaultsAndComponentCount) {
    const int before = TIdComponent::LiveCount();
    {
        TComponent owner;
        auto* client = new TIdIcmpClient(&owner);  // freed by its owner
        EXPECT_EQ(TIdComponent::LiveCount(), before + 1);
        EXPECT_TRUE(TIdComponent::StackRunning());
        EXPECT_EQ(client->ReceiveTimeout, 5000);
        EXPECT_EQ(client->Protocol, 1);
        EXPECT_EQ(client->Port, 0);
        EXPECT_EQ(client->GetBufferSize(), 8192);
        EXPECT_EQ(client->SequenceCounter(), 3489);
        EXPECT_TRUE(client->Host.empty());
        EXPECT_FALSE(client->Engine.IsOpen());
        TIdRawClient raw;
        EXPECT_EQ(raw.Protocol, 255);
        EXPECT_EQ(raw.ReceiveTimeout, 0);
    }
    EXPECT_EQ(TIdComponent::LiveCount(), before);
}

// A client with a recorder on its replies, in a private network namespace.
class IcmpClientInPrivateNetwork : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RawSocketUnavailable().empty()) GTEST_SKIP() << "SKIPPED: " << RawSocketUnavailable();
        net = std::make_unique<TPrivateNetwork>();
        if (!net->Failure().empty()) GTEST_SKIP() << "SKIPPED: " << net->Failure();
        recorder.Attach(client);
    }

    std::unique_ptr<TPrivateNetwork> net;
    TIdIcmpClient client;
    TRecorder recorder;
};

TEST_F(IcmpClientInPrivateNetwork, LoopbackReplyAndSequenceRules) {
    client.Host = "127.0.0.1";
    client.ReceiveTimeout = 3000;

    for (int i = 0; i < 3; ++i) client.EchoExchange();
    ASSERT_EQ(recorder.replies.size(), 3u);
    EXPECT_EQ(recorder.sender, &client);
    for (int i = 0; i < 3; ++i) {
        const TReplyStatus& reply = recorder.replies[static_cast<size_t>(i)];
        EXPECT_EQ(reply.Kind, TReplyKind::ReplyEcho);
        EXPECT_EQ(reply.IcmpType, 0) << "an echo reply, not our own request";
        EXPECT_EQ(reply.ByteCount, 72);
        EXPECT_EQ(reply.SourceAddress, "127.0.0.1");
        EXPECT_EQ(reply.Ttl, 64) << "the kernel's reply TTL, not our 128";
        EXPECT_EQ(reply.Sequence, 3489 + i);
        EXPECT_LT(reply.RoundTripMs, 1000u);
    }
    EXPECT_EQ(client.SequenceCounter(), 3492);
    EXPECT_FALSE(client.Engine.IsOpen());

    client.EchoExchange("", 100);
    EXPECT_EQ(recorder.replies.back().Sequence, 100);
    EXPECT_EQ(client.SequenceCounter(), 101);
    client.EchoExchange("", 65535);
    EXPECT_EQ(recorder.replies.back().Sequence, 65535);
    EXPECT_EQ(client.SequenceCounter(), 0);

    // "LocalHost" needs no lookup; an exchange that raises does not advance.
    client.Host = "LocalHost";
    client.EchoExchange();
    EXPECT_EQ(recorder.replies.back().Kind, TReplyKind::ReplyEcho);
    EXPECT_EQ(client.SequenceCounter(), 1);
}

TEST_F(IcmpClientInPrivateNetwork, UnresolvableNameRaisesAndOpensNothing) {
    client.Host = "no-such-host.invalid";
    const int descriptors = OpenDescriptors();
    EXPECT_THROW(client.EchoExchange(), EIdSocketError);
    EXPECT_TRUE(recorder.replies.empty());
    EXPECT_EQ(client.SequenceCounter(), 3489);
    EXPECT_FALSE(client.Engine.IsOpen());
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_TRUE(client.LastStatus.SourceAddress.empty()) << "LastStatus stays as it was";
}

TEST_F(IcmpClientInPrivateNetwork, ProtocolAndReceiveTimeoutKeepTheirMeaning) {
    client.Host = "127.0.0.1";
    // A socket opened for another protocol carries no echo request.
    client.Protocol = 17;
    EXPECT_THROW(client.EchoExchange(), EIdInvalidSocket);
    EXPECT_TRUE(recorder.replies.empty());
    EXPECT_EQ(client.SequenceCounter(), 3489);
    EXPECT_FALSE(client.Engine.IsOpen()) << "nothing was sent";
    client.Protocol = 1;

    // -2 waits without limit: the answer is taken, however long it takes.
    client.ReceiveTimeout = -2;
    client.EchoExchange();
    ASSERT_EQ(recorder.replies.size(), 1u);
    EXPECT_EQ(recorder.replies[0].Kind, TReplyKind::ReplyEcho);
    // Another negative limit does not wait at all.
    ASSERT_TRUE(net->SetSysctl("ipv4/icmp_echo_ignore_all", "1"));
    client.ReceiveTimeout = -5;
    client.EchoExchange();
    EXPECT_EQ(recorder.replies.back().Kind, TReplyKind::ReplyTimedOut);
    EXPECT_LT(recorder.replies.back().RoundTripMs, 100u);
}

TEST_F(IcmpClientInPrivateNetwork, NoAnswerGivesTheTimeOutRecord) {
    ASSERT_TRUE(net->SetSysctl("ipv4/icmp_echo_ignore_all", "1"));
    client.Host = "127.0.0.1";

    client.ReceiveTimeout = 300;
    client.EchoExchange();
    ASSERT_EQ(recorder.replies.size(), 1u);
    const TReplyStatus& timedOut = recorder.replies[0];
    EXPECT_EQ(timedOut.Kind, TReplyKind::ReplyTimedOut);
    EXPECT_EQ(timedOut.SourceAddress, "0.0.0.0");
    EXPECT_EQ(timedOut.Ttl, 0);
    EXPECT_EQ(timedOut.ByteCount, 0);
    EXPECT_EQ(timedOut.IcmpType, 0);
    EXPECT_EQ(timedOut.Sequence, 3489);
    EXPECT_GE(timedOut.RoundTripMs, 300u);
    EXPECT_LT(timedOut.RoundTripMs, 2000u);
    EXPECT_EQ(client.SequenceCounter(), 3490);

    client.ReceiveTimeout = 0;  // a single poll
    client.EchoExchange();
    EXPECT_EQ(recorder.replies.back().Kind, TReplyKind::ReplyTimedOut);
    EXPECT_LT(recorder.replies.back().RoundTripMs, 300u);
}

// A responder answers our request with traffic that is not the answer, then
// with the message under test.
class IcmpClientAnswers : public IcmpClientInPrivateNetwork {
protected:
    void SetUp() override {
        IcmpClientInPrivateNetwork::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(net->SetSysctl("ipv4/icmp_echo_ignore_all", "1"));
        client.Host = "127.0.0.9";
        client.ReceiveTimeout = 3000;
    }

    // Distractors first: a redirect, echo replies of others, a wrong sequence.
    static std::vector<std::vector<uint8_t>> Distractors(const std::vector<uint8_t>& ARequest) {
        const uint16_t id = EchoIdOf(ARequest), seq = EchoSeqOf(ARequest);
        return {IcmpErrorQuoting(5, ARequest), IcmpMessage(0, 0, static_cast<uint16_t>(id + 1), seq),
                IcmpMessage(0, 0, id, static_cast<uint16_t>(seq + 1)), IcmpMessage(13, 0, id, seq)};
    }

    // The distractors, then an ICMP error of AType quoting the request.
    static TEchoResponder::TAnswers ErrorAfterDistractors(uint8_t AType) {
        return [AType](const std::vector<uint8_t>& ARequest) {
            auto answers = Distractors(ARequest);
            answers.push_back(IcmpErrorQuoting(AType, ARequest));
            return answers;
        };
    }
};

TEST_F(IcmpClientAnswers, TimeExceededAfterDistractors) {
    TEchoResponder responder("127.0.0.9", ErrorAfterDistractors(11));
    client.EchoExchange();
    ASSERT_EQ(recorder.replies.size(), 1u);
    const TReplyStatus& reply = recorder.replies[0];
    EXPECT_EQ(reply.Kind, TReplyKind::ReplyTtlExceeded);
    EXPECT_EQ(reply.IcmpType, 11);
    EXPECT_EQ(reply.SourceAddress, "127.0.0.9");
    EXPECT_EQ(reply.Sequence, 3489);
    EXPECT_EQ(reply.ByteCount, 20 + 8 + 20 + 8);
    EXPECT_LT(reply.RoundTripMs, 3000u) << "the distractors did not end the wait";
}

TEST_F(IcmpClientAnswers, UnreachableAndEchoReplyFromTheTarget) {
    TEchoResponder responder("127.0.0.9", ErrorAfterDistractors(3));
    client.EchoExchange();
    ASSERT_EQ(recorder.replies.size(), 1u);
    EXPECT_EQ(recorder.replies[0].Kind, TReplyKind::ReplyUnreachable);
    EXPECT_EQ(recorder.replies[0].IcmpType, 3);

    TEchoResponder echo("127.0.0.9", [](const std::vector<uint8_t>& ARequest) {
        return std::vector<std::vector<uint8_t>>{
            IcmpMessage(0, 0, EchoIdOf(ARequest), EchoSeqOf(ARequest), EchoDataOf(ARequest))};
    });
    client.EchoExchange();
    ASSERT_EQ(recorder.replies.size(), 2u);
    EXPECT_EQ(recorder.replies[1].Kind, TReplyKind::ReplyEcho);
    EXPECT_EQ(recorder.replies[1].SourceAddress, "127.0.0.9");
    EXPECT_EQ(recorder.replies[1].Sequence, 3490);
    EXPECT_EQ(recorder.replies[1].Ttl, 64);
}

TEST_F(IcmpClientAnswers, ParameterProblemOrSourceQuenchQuotingUsRaises) {
    for (const uint8_t type : {12, 4}) {
        SCOPED_TRACE("ICMP type " + std::to_string(type));
        TEchoResponder responder("127.0.0.9", ErrorAfterDistractors(type));
        try {
            client.EchoExchange();
            ADD_FAILURE() << "no exception";
        } catch (const EIdIcmpException& error) {
            EXPECT_STREQ(error.what(), "Non-echo type response received");
        }
        EXPECT_TRUE(recorder.replies.empty());
        EXPECT_EQ(client.SequenceCounter(), 3489) << "an exchange that raises does not advance";
        EXPECT_FALSE(client.Engine.IsOpen()) << "the socket is closed on the way out";
    }
}

TEST_F(IcmpClientAnswers, ForgedAnswersAreSkipped) {
    // Another process sees each request and forges, before the true reply,
    // an echo reply from a third address and errors about requests to it.
    TFloodProcess forger(QUORVANE_ICMP_FORGER, {"127.0.0.9", "127.0.0.66", "3", "20"});
    ASSERT_EQ(forger.Failure(), "");
    ASSERT_TRUE(forger.WaitStarted(5000)) << "the forger did not start";
    for (int i = 0; i < 3; ++i) client.EchoExchange();
    EXPECT_TRUE(forger.Finish(5000)) << forger.Report();
    ASSERT_EQ(recorder.replies.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const TReplyStatus& reply = recorder.replies[static_cast<size_t>(i)];
        EXPECT_EQ(reply.Kind, TReplyKind::ReplyEcho) << i;
        EXPECT_EQ(reply.SourceAddress, "127.0.0.9") << i;
        EXPECT_EQ(reply.Ttl, 99) << i << ": the forger's true reply";
        EXPECT_EQ(reply.Sequence, 3489 + i) << i;
    }
}

TEST_F(IcmpClientAnswers, OtherProcessesRepliesAreSkipped) {
    // Nothing answers with our identifier: the wait runs to its limit.
    client.ReceiveTimeout = 400;
    TEchoResponder responder("127.0.0.9", [](const std::vector<uint8_t>& ARequest) {
        return std::vector<std::vector<uint8_t>>{
            IcmpMessage(0, 0, static_cast<uint16_t>(EchoIdOf(ARequest) ^ 0x8000), EchoSeqOf(ARequest))};
    });
    client.EchoExchange();
    ASSERT_EQ(recorder.replies.size(), 1u);
    EXPECT_EQ(recorder.replies[0].Kind, TReplyKind::ReplyTimedOut);
    EXPECT_GE(recorder.replies[0].RoundTripMs, 400u);
}

TEST_F(IcmpClientInPrivateNetwork, WithoutOnReplyTheStatusIsStillFilled) {
    client.OnReply = nullptr;
    client.Host = "127.0.0.1";
    client.EchoExchange();
    EXPECT_EQ(client.LastStatus.Kind, TReplyKind::ReplyEcho);
    EXPECT_EQ(client.LastStatus.ByteCount, 72);
}

namespace {

// A raw ICMP socket that counts the host-unreachable messages from AFrom
// about requests to ATo that reach the host while it is open.
class TUnreachableCounter {
public:
    TUnreachableCounter(TIpv4Address AFrom, TIpv4Address ATo) : FFrom(AFrom), FTo(ATo) {
        FSocket = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    }
    ~TUnreachableCounter() {
        if (FSocket >= 0) close(FSocket);
    }
    TUnreachableCounter(const TUnreachableCounter&) = delete;
    TUnreachableCounter& operator=(const TUnreachableCounter&) = delete;
    int Count() {
        uint8_t d[1500];
        ssize_t got;
        while (FSocket >= 0 && (got = recv(FSocket, d, sizeof d, MSG_DONTWAIT)) >= 56) {
            if (d[20] == 3 && std::equal(FFrom.begin(), FFrom.end(), d + 12) &&
                std::equal(FTo.begin(), FTo.end(), d + 28 + 16))
                ++FCount;
        }
        return FCount;
    }

private:
    TIpv4Address FFrom, FTo;
    int FSocket = -1;
    int FCount = 0;
};

}  // namespace

TEST_F(IcmpClientInPrivateNetwork, OwnHostsUnreachableIsNoAnswer) {
    // Nothing answers on the link for 10.99.0.7: our own stack gives up on
    // the neighbour (after 100 ms here) and reports "host unreachable" from
    // 10.99.0.1 to itself. The request went unanswered: every exchange, the
    // first and the repeated ones, times out.
    ASSERT_TRUE(
        TPrivateNetwork::Run("ip link add q0 type veth peer name q1 && ip addr add 10.99.0.1/24 dev q0 && "
                             "ip link set q0 up && ip link set q1 up"));
    ASSERT_TRUE(net->SetSysctl("ipv4/neigh/q0/mcast_solicit", "1"));
    ASSERT_TRUE(net->SetSysctl("ipv4/neigh/q0/retrans_time_ms", "100"));
    TUnreachableCounter unreachables({10, 99, 0, 1}, {10, 99, 0, 7});
    client.Host = "10.99.0.7";
    client.ReceiveTimeout = 1500;
    for (int i = 0; i < 3; ++i) {
        client.EchoExchange();
        ASSERT_EQ(recorder.replies.size(), static_cast<size_t>(i + 1));
        const TReplyStatus& reply = recorder.replies.back();
        EXPECT_EQ(reply.Kind, TReplyKind::ReplyTimedOut) << "exchange " << i << " from " << reply.SourceAddress;
        EXPECT_EQ(reply.SourceAddress, "0.0.0.0") << i;
        EXPECT_GE(unreachables.Count(), i + 1) << "exchange " << i << " met no unreachable of our own host";
    }
}
