// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Address text, resolution rules and socket error reporting.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <net/if.h>
#include <optional>
#include <string>

#include "IdException.h"
#include "IdStack.h"

namespace {

// The address AText gives as the kernel's own parser reads it, with AScope.
TIpAddress Ipv6(const char* AText, uint32_t AScope = 0) {
    uint8_t bytes[16] = {};
    EXPECT_EQ(inet_pton(AF_INET6, AText, bytes), 1) << AText;
    return TIpAddress::Ipv6(bytes, AScope);
}

TIpAddress Ipv4(uint8_t A, uint8_t B, uint8_t C, uint8_t D) { return TIpv4Address{A, B, C, D}; }

bool SameAddress(const TIpAddress& A, const TIpAddress& B) {
    return A.Family == B.Family && A.Bytes == B.Bytes && A.Scope == B.Scope;
}

std::string Describe(const TIpAddress& AAddress) {
    return (AAddress.IsIpv6() ? "IPv6 " : "IPv4 ") + TIdStack::FormatAddress(AAddress) + " scope " +
           std::to_string(AAddress.Scope);
}

}  // namespace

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

TEST(ParseIpv6, LiteralsBracketsAndZones) {
    using namespace std::string_literals;
    const uint32_t lo = if_nametoindex("lo");
    ASSERT_NE(lo, 0u) << "every network namespace has lo";
    // No interface has this index, nor this name.
    const std::string noIndex = "4000000000";
    const std::string longestName(IF_NAMESIZE - 1, 'q');
    struct TCase {
        std::string text;
        std::optional<TIpAddress> address;  // nullopt: refused
    };
    const TCase cases[] = {
        {"::1", Ipv6("::1")},
        {"2001:db8::5", Ipv6("2001:db8::5")},
        {"2001:0DB8:0000:0000:0000:0000:0000:0005", Ipv6("2001:db8::5")},
        {"fe80::1", Ipv6("fe80::1")},
        {"::", Ipv6("::")},
        {"ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255", Ipv6("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff")},
        // brackets
        {"[2001:db8::5]", Ipv6("2001:db8::5")},
        {"[fe80::1%lo]", Ipv6("fe80::1", lo)},
        {"[::1", std::nullopt},
        {"::1]", std::nullopt},
        {"[[::1]]", std::nullopt},
        {"[]", std::nullopt},
        {"[fe80::1]%lo", std::nullopt},
        // zones, by name and by index
        {"fe80::1%lo", Ipv6("fe80::1", lo)},
        {"fe80::1%" + std::to_string(lo), Ipv6("fe80::1", lo)},
        {"fe80::1%0", std::nullopt},
        {"fe80::1%" + noIndex, std::nullopt},
        {"fe80::1%99999999999", std::nullopt},
        {"fe80::1%no-such-if0", std::nullopt},
        {"fe80::1%" + longestName, std::nullopt},
        {"fe80::1%" + longestName + "q", std::nullopt},
        {"fe80::1%", std::nullopt},
        {"fe80::1%lo%lo", std::nullopt},
        {"fe80::1%lo ", std::nullopt},
        {"%lo", std::nullopt},
        // IPv4 inside IPv6
        {"::ffff:192.0.2.7", Ipv4(192, 0, 2, 7)},
        {"[::ffff:192.0.2.7]", Ipv4(192, 0, 2, 7)},
        {"::ffff:c000:0207", Ipv4(192, 0, 2, 7)},
        {"::ffff:192.0.2.7%lo", std::nullopt},
        {"::192.0.2.7", Ipv6("::c000:207")},  // IPv4-compatible: an IPv6 address of its own
        // too long, garbage
        {"0000:0000:0000:0000:0000:0000:0000:0000:1", std::nullopt},
        {"00000000000000000000000000000000000000000000000000::1", std::nullopt},
        {std::string(1000, ':'), std::nullopt},
        {"1:2:3:4:5:6:7:8:9", std::nullopt},
        {"", std::nullopt},
        {":::", std::nullopt},
        {"::g", std::nullopt},
        {"1.2.3.4", std::nullopt},
        {"localhost", std::nullopt},
        {" ::1", std::nullopt},
        {"::1 ", std::nullopt},
        // A NUL would end the text early for the kernel's parser: no address has one.
        {"::1\0junk"s, std::nullopt},
        {"fe80::1%lo\0junk"s, std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        TIpAddress parsed = Ipv4(9, 9, 9, 9);
        const bool accepted = TIdStack::ParseIpv6(c.text, parsed);
        EXPECT_EQ(accepted, c.address.has_value());
        if (accepted && c.address) {
            EXPECT_TRUE(SameAddress(parsed, *c.address)) << Describe(parsed);
        }
    }
}

TEST(ResolveWithoutLookup, IpAddressesOfEitherFamily) {
    using namespace std::string_literals;
    struct TCase {
        std::string host;
        std::optional<TIpAddress> address;  // nullopt: the resolver decides
    };
    const TCase cases[] = {
        {"localhost", Ipv4(127, 0, 0, 1)},
        {"LocalHost", Ipv4(127, 0, 0, 1)},
        {"10.1", Ipv4(10, 0, 0, 1)},
        {"192.0.2.7", Ipv4(192, 0, 2, 7)},
        {"::1", Ipv6("::1")},
        {"[2001:db8::5]", Ipv6("2001:db8::5")},
        {"fe80::1%lo", Ipv6("fe80::1", if_nametoindex("lo"))},
        {"::ffff:10.0.0.1", Ipv4(10, 0, 0, 1)},
        {"fe80::1%no-such-if0", std::nullopt},
        {"ip6-localhost", std::nullopt},
        {"no-such-host.invalid", std::nullopt},
        {"[localhost]", std::nullopt},
        {"::1\0junk"s, std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.host);
        TIpAddress found;
        const bool literal = TIdStack::ResolveWithoutLookup(c.host, found);
        EXPECT_EQ(literal, c.address.has_value());
        if (literal && c.address) {
            EXPECT_TRUE(SameAddress(found, *c.address)) << Describe(found);
        }
    }
}

TEST(FormatAddress, KernelTextWithTheZone) {
    const uint32_t lo = if_nametoindex("lo");
    struct TCase {
        TIpAddress address;
        std::string text;
    };
    const TCase cases[] = {
        {Ipv4(10, 0, 0, 1), "10.0.0.1"},
        {Ipv4(0, 0, 0, 0), "0.0.0.0"},
        {Ipv6("::1"), "::1"},
        {Ipv6("::"), "::"},
        {Ipv6("2001:0db8:0:0:0:0:0:5"), "2001:db8::5"},
        {Ipv6("2001:db8:0:1:0:0:0:5"), "2001:db8:0:1::5"},
        {Ipv6("fe80::1", lo), "fe80::1%lo"},
        {Ipv6("fe80::1", 4000000000u), "fe80::1%4000000000"},  // an interface gone: its index
        {Ipv6("::ffff:c000:207"), "::ffff:192.0.2.7"},
    };
    for (const TCase& c : cases) EXPECT_EQ(TIdStack::FormatAddress(c.address), c.text) << c.text;

    // The text of an address reads back as the same address.
    for (const char* text : {"::1", "2001:db8::5", "fe80::1%lo", "fe80::abcd:1234%lo", "10.0.0.1"}) {
        TIpAddress parsed;
        ASSERT_TRUE(TIdStack::ResolveWithoutLookup(text, parsed)) << text;
        EXPECT_EQ(TIdStack::FormatAddress(parsed), text);
        TIpAddress again;
        ASSERT_TRUE(TIdStack::ResolveWithoutLookup(TIdStack::FormatAddress(parsed), again)) << text;
        EXPECT_TRUE(SameAddress(parsed, again)) << text;
    }
}

TEST(ResolveHost, LocalhostAndLiteralsNeedNoLookup) {
    struct TCase {
        const char* host;
        TIpAddress address;
    };
    const TCase cases[] = {
        {"localhost", Ipv4(127, 0, 0, 1)},
        {"LOCALHOST", Ipv4(127, 0, 0, 1)},
        {"127.1", Ipv4(127, 0, 0, 1)},
        {"::1", Ipv6("::1")},
        {"[::1]", Ipv6("::1")},
        {"fe80::1%lo", Ipv6("fe80::1", if_nametoindex("lo"))},
        {"::ffff:127.0.0.1", Ipv4(127, 0, 0, 1)},
    };
    for (const TCase& c : cases) {
        const TIpAddress found = TIdStack::ResolveHost(c.host);
        EXPECT_TRUE(SameAddress(found, c.address)) << c.host << ": " << Describe(found);
    }
}

TEST(ResolveHost, NoSuchHostOrANulRaises) {
    using namespace std::string_literals;
    for (const std::string& host : {"no-such-host.invalid"s, "::1\0junk"s, "localhost\0junk"s}) {
        try {
            TIdStack::ResolveHost(host);
            ADD_FAILURE() << host << " resolved";
        } catch (const EIdSocketError& error) {
            EXPECT_EQ(std::string(error.what()).rfind("Socket Error # ", 0), 0u) << error.what();
        }
    }
    try {
        TIdStack::ResolveHost("::1\0junk"s);
    } catch (const EIdSocketError& error) {
        EXPECT_NE(std::string(error.what()).find("Host not found."), std::string::npos) << error.what();
    }
}
