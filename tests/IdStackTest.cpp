// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Address text, resolution rules and socket error reporting.
#include <gtest/gtest.h>

#include <cerrno>

#include "IdException.h"
#include "IdStack.h"

TEST(ParseIpv4, OneToFourParts) {
    struct Case {
        const char* text;
        bool accepted;
        std::array<uint8_t, 4> bytes;
    };
    const Case cases[] = {
        {"192.168.0.1", true, {192, 168, 0, 1}},
        {"0.0.0.0", true, {0, 0, 0, 0}},
        {"255.255.255.255", true, {255, 255, 255, 255}},
        {"10.1", true, {10, 0, 0, 1}},
        {"10.65535", true, {10, 0, 255, 255}},
        {"10.16777215", true, {10, 255, 255, 255}},
        {"10.16777216", false, {}},
        {"127.1.258", true, {127, 1, 1, 2}},
        {"127.1.65536", false, {}},
        {"3232235521", true, {192, 168, 0, 1}},
        {"4294967295", true, {255, 255, 255, 255}},
        {"4294967296", false, {}},
        {"256.0.0.1", false, {}},
        {"1.2.3.256", false, {}},
        {"1.2.3.4.5", false, {}},
        {"1.2.3.4.", false, {}},
        {"1..2.3", false, {}},
        {"", false, {}},
        {"a.b.c.d", false, {}},
        {"+1.2.3.4", false, {}},
        {"1.2.3.4 ", false, {}},
        {"99999999999999999999", false, {}},
    };
    for (const Case& c : cases) {
        uint8_t bytes[4] = {9, 9, 9, 9};
        EXPECT_EQ(TIdStack::ParseIpv4(c.text, bytes), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ((std::array<uint8_t, 4>{bytes[0], bytes[1], bytes[2], bytes[3]}), c.bytes) << c.text;
        }
    }
}

TEST(FormatIpv4, DottedDecimalWithoutLeadingZeros) {
    const uint8_t a[4] = {10, 0, 0, 1};
    const uint8_t b[4] = {255, 7, 100, 0};
    EXPECT_EQ(TIdStack::FormatIpv4(a), "10.0.0.1");
    EXPECT_EQ(TIdStack::FormatIpv4(b), "255.7.100.0");
}

TEST(ResolveAddress, LiteralsAndLocalhostNeedNoLookup) {
    struct Case {
        const char* host;
        const char* address;
    };
    const Case cases[] = {
        {"localhost", "127.0.0.1"},     {"LocalHost", "127.0.0.1"},
        {"LOCALHOST", "127.0.0.1"},     {"10.1", "10.1"},  // accepted literal: the text goes on unchanged
        {"192.168.0.1", "192.168.0.1"},
    };
    for (const Case& c : cases) EXPECT_EQ(TIdStack::ResolveAddress(c.host), c.address) << c.host;
}

TEST(ResolveAddress, RejectedLiteralsGoToTheLookup) {
    // Not a literal, so the name lookup decides; it finds no such name.
    using namespace std::string_literals;
    for (const std::string& host : {"1.2.3.4.5"s, "no-such-host.invalid"s, "256.1.1.1"s}) {
        try {
            TIdStack::ResolveAddress(host);
            ADD_FAILURE() << host << " resolved";
        } catch (const EIdSocketError& error) {
            EXPECT_EQ(std::string(error.what()).rfind("Socket Error # ", 0), 0u) << error.what();
            EXPECT_NE(std::string(error.what()).find("\r\n"), std::string::npos);
        }
    }
}

TEST(ResolveAddress, NameWithNulIsNoHost) {
    // The lookup would stop at the NUL and find 127.0.0.1.
    const std::string host("127.0.0.1\0junk", 14);
    try {
        TIdStack::ResolveAddress(host);
        ADD_FAILURE() << "resolved";
    } catch (const EIdSocketError& error) {
        EXPECT_NE(std::string(error.what()).find("Host not found."), std::string::npos);
    }
}

TEST(CheckSocketResult, RaisesOnlyForMinusOne) {
    EXPECT_NO_THROW(TIdStack::CheckSocketResult(0));
    EXPECT_NO_THROW(TIdStack::CheckSocketResult(72));
    errno = ECONNREFUSED;
    try {
        TIdStack::CheckSocketResult(-1);
        ADD_FAILURE() << "no exception";
    } catch (const EIdSocketError& error) {
        EXPECT_EQ(error.LastError(), ECONNREFUSED);
        EXPECT_EQ(std::string(error.what()),
                  "Socket Error # " + std::to_string(ECONNREFUSED) + "\r\nConnection refused");
    }
}
