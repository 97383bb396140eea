// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Exchanges across a router, over whichever ICMP socket this user may open.
// Run by with-router.sh, which builds the network; QUORVANE_EXPECT_SOCKET
// says which socket kind the run must get ("raw", "datagram" or "helper").
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "IdIcmpClient.h"

namespace {

std::string ExpectedSocket() {
    const char* expected = std::getenv("QUORVANE_EXPECT_SOCKET");
    return expected ? expected : "";
}

struct Case {
    const char* host;
    TReplyKind kind;
    uint8_t type;
    const char* source;
    uint8_t ttl;
};

}  // namespace

TEST(RoutedExchange, SocketKindForThisUser) {
    TIdIcmpClient probe;
    const TIcmpAccess access = probe.Access.Probe();
    if (ExpectedSocket() == "raw") {
        EXPECT_EQ(access, TIcmpAccess::Raw);
    } else if (ExpectedSocket() == "datagram") {
        EXPECT_EQ(access, TIcmpAccess::Datagram);
    } else if (ExpectedSocket() == "helper") {
        EXPECT_EQ(access, TIcmpAccess::Helper);
    } else {
        GTEST_SKIP() << "SKIPPED: run through with-router.sh";
    }
}

TEST(RoutedExchange, SameOutcomesOnEitherSocket) {
    if (ExpectedSocket().empty()) GTEST_SKIP() << "SKIPPED: run through with-router.sh";
    const Case cases[] = {
        {"127.0.0.1", TReplyKind::ReplyEcho, 0, "127.0.0.1", 64},
        {"10.50.2.2", TReplyKind::ReplyEcho, 0, "10.50.2.2", 63},  // one router on the way back
        {"10.50.3.3", TReplyKind::ReplyUnreachable, 3, "10.50.1.2", 64},
        {"10.50.2.9", TReplyKind::ReplyTtlExceeded, 11, "10.50.1.2", 64},
        {"10.50.2.3", TReplyKind::ReplyTimedOut, 0, "0.0.0.0", 0},
        // Forged answers from 10.50.2.66 come first; the true reply has TTL 99.
        {"10.50.2.5", TReplyKind::ReplyEcho, 0, "10.50.2.5", 98},
        // Our own host's "unreachable" for an address nobody has is no answer.
        {"10.50.1.7", TReplyKind::ReplyTimedOut, 0, "0.0.0.0", 0},
        {"10.50.1.7", TReplyKind::ReplyTimedOut, 0, "0.0.0.0", 0},
    };
    TIdIcmpClient client;
    std::vector<TReplyStatus> replies;
    client.OnReply = [&](TComponent*, const TReplyStatus& AStatus) { replies.push_back(AStatus); };
    client.ReceiveTimeout = 1000;
    uint16_t sequence = 3489;
    for (const Case& c : cases) {
        client.Host = c.host;
        client.EchoExchange();
        ASSERT_FALSE(replies.empty()) << c.host;
        const TReplyStatus& reply = replies.back();
        EXPECT_EQ(reply.Kind, c.kind) << c.host;
        EXPECT_EQ(reply.IcmpType, c.type) << c.host;
        EXPECT_EQ(reply.SourceAddress, c.source) << c.host;
        EXPECT_EQ(reply.Ttl, c.ttl) << c.host;
        EXPECT_EQ(reply.Sequence, sequence++) << c.host;
        replies.clear();
    }
}

TEST(RoutedExchange, NoSocketAtAllRaisesCannotAllocate) {
    if (ExpectedSocket() != "none") GTEST_SKIP() << "SKIPPED: only for a user without ICMP rights";
    EXPECT_EQ(TIdIcmpClient().Access.Probe(), TIcmpAccess::None);
    TIdIcmpClient client;
    client.Host = "127.0.0.1";
    try {
        client.EchoExchange();
        ADD_FAILURE() << "no exception";
    } catch (const EIdInvalidSocket& error) {
        EXPECT_STREQ(error.what(), "Cannot allocate socket.");
    }
}
