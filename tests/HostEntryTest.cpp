// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Host entries and the log's reply lines.
#include <gtest/gtest.h>

#include "HostEntry.h"
#include "ReplyLine.h"

TEST(ExtractAddress, ExampleTable) {
    struct Case {
        const char* entry;
        const char* address;
    };
    const Case cases[] = {
        {"pc1 : 192.168.0.1", "192.168.0.1"},
        {"gw : fe80::1", "fe80::1"},
        {"db:22 : 10.0.0.5", "2 : 10.0.0.5"},
        {"a:bc : x", "c : x"},
        {"server1", "erver"},
        {"abc", "b"},
        {"ab", ""},
        {"a:b", ""},
        {"a: b", "b"},
        {"", ""},
        {"pc :  127.0.0.1", " 127.0.0.1"},  // leading spaces of the address stay
        {":", ""},
        {"x:", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ExtractAddress(c.entry), c.address) << '"' << c.entry << '"';
}

TEST(ExtractAddress, CountsBytes) {
    // "é" is two bytes in UTF-8: the cut falls by bytes, as the positions count.
    EXPECT_EQ(ExtractAddress("\xC3\xA9:\xFF"
                             "10.0.0.1"),
              "10.0.0.1");
    EXPECT_EQ(ExtractAddress("\xC3\xA9\xC3\xA9"), "\xA9\xC3");
}

TEST(MakeHostEntry, AliasSeparatorAddress) {
    EXPECT_EQ(MakeHostEntry("pc1", "192.168.0.1"), "pc1 : 192.168.0.1");
    EXPECT_EQ(MakeHostEntry("  ", " "), "   :  ");  // spaces only are text
    EXPECT_EQ(MakeHostEntry("", "10.0.0.1"), "");
    EXPECT_EQ(MakeHostEntry("pc", ""), "");
    EXPECT_EQ(ExtractAddress(MakeHostEntry("pc1", "192.168.0.1")), "192.168.0.1");
}

TEST(ReplyLine, EachOutcome) {
    TReplyStatus status;
    status.SourceAddress = "10.0.0.1";
    status.ByteCount = 72;
    status.Ttl = 64;
    status.RoundTripMs = 3;
    EXPECT_EQ(ReplyLine(status), "Reply from 10.0.0.1: bytes=72 time=3ms TTL=64");
    status.RoundTripMs = 0;
    EXPECT_EQ(ReplyLine(status), "Reply from 10.0.0.1: bytes=72 time<1ms TTL=64");
    status.RoundTripMs = 0x80000000u;  // printed as the signed number it is in the record's format
    EXPECT_EQ(ReplyLine(status), "Reply from 10.0.0.1: bytes=72 time=-2147483648ms TTL=64");
    status.RoundTripMs = 0;
    EXPECT_FALSE(IsTimeOut(status));

    status.Kind = TReplyKind::ReplyTtlExceeded;  // a router's answer reads as a reply
    status.IcmpType = 11;
    status.Ttl = 255;
    EXPECT_EQ(ReplyLine(status), "Reply from 10.0.0.1: bytes=72 time<1ms TTL=255");

    TReplyStatus timedOut;
    timedOut.SourceAddress = "0.0.0.0";
    timedOut.RoundTripMs = 3000;
    EXPECT_TRUE(IsTimeOut(timedOut));
    EXPECT_EQ(ReplyLine(timedOut), "Request timed out.");

    status.SourceAddress = "%s%n";  // data is never a format
    EXPECT_EQ(ReplyLine(status), "Reply from %s%n: bytes=72 time<1ms TTL=255");
    EXPECT_EQ(PingingLine("%s%n"), "Pinging \"%s%n\"...");
    EXPECT_EQ(std::string(kEndLine).size(), 47u);
}
