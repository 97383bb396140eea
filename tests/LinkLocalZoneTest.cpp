// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// The interface a link-local address without a zone goes out of, chosen among
// the real interfaces of a private network namespace: a veth pair whose ends
// the test brings up and gives addresses one by one.
#include <gtest/gtest.h>

#include <net/if.h>
#include <string>

#include "LinkLocalZone.h"
#include "PrivateNetwork.h"

namespace {

// An address the kernel takes as it is: no duplicate address detection to
// wait for.
bool AddAddress(const std::string& AAddress, const std::string& ADevice) {
    return TPrivateNetwork::Run("ip -6 addr add " + AAddress + " dev " + ADevice + " nodad");
}

}  // namespace

TEST(SoleLinkLocalInterface, ExactlyOneInterfaceUpWithALinkLocalAddress) {
    TPrivateNetwork net;
    REQUIRE_PRIVATE_NETWORK(net);
    const std::string none = "no interface is up with an IPv6 link-local address";
    const std::string two = "2 interfaces are up with an IPv6 link-local address";
    std::string reason;
    EXPECT_EQ(SoleLinkLocalInterface(reason), 0u) << "only loopback";
    EXPECT_EQ(reason, none);

    if (!TPrivateNetwork::Run("ip link add q6a type veth peer name q6b"))
        GTEST_SKIP() << "SKIPPED: no veth pair can be made here";
    // Neither end makes a link-local address of its own when it comes up.
    ASSERT_TRUE(net.SetSysctl("ipv6/conf/q6a/addr_gen_mode", "1"));
    ASSERT_TRUE(net.SetSysctl("ipv6/conf/q6b/addr_gen_mode", "1"));
    const uint32_t q6a = if_nametoindex("q6a");
    ASSERT_NE(q6a, 0u);

    struct TStep {
        const char* name;
        const char* command;
        uint32_t expected;
        std::string reason;
    };
    const TStep steps[] = {
        {"a link-local address on loopback", "ip -6 addr add fe80::9/64 dev lo nodad", 0, none},
        {"one end up without an address", "ip link set q6a up", 0, none},
        // A veth end has a carrier only while its other end is up.
        {"one end up with a link-local address, no carrier", "ip -6 addr add fe80::1/64 dev q6a nodad", 0, none},
        {"the other end up without an address", "ip link set q6b up", q6a, ""},
        {"a second link-local address on the same end", "ip -6 addr add fe80::11/64 dev q6a nodad", q6a, ""},
        {"the other end with a link-local address", "ip -6 addr add fe80::2/64 dev q6b nodad", 0, two},
        {"the first end without its addresses", "ip -6 addr flush dev q6a", if_nametoindex("q6b"), ""},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(TPrivateNetwork::Run(step.command)) << step.command;
        reason.clear();
        EXPECT_EQ(SoleLinkLocalInterface(reason), step.expected);
        if (step.expected == 0) {
            EXPECT_EQ(reason, step.reason);
        }
    }
}

TEST(SoleLinkLocalInterface, AnInterfaceUpWithOnlyAGlobalAddressIsNoCandidate) {
    TPrivateNetwork net;
    REQUIRE_PRIVATE_NETWORK(net);
    if (!TPrivateNetwork::Run("ip link add q6a type veth peer name q6b"))
        GTEST_SKIP() << "SKIPPED: no veth pair can be made here";
    ASSERT_TRUE(net.SetSysctl("ipv6/conf/q6a/addr_gen_mode", "1"));
    ASSERT_TRUE(net.SetSysctl("ipv6/conf/q6b/addr_gen_mode", "1"));
    ASSERT_TRUE(AddAddress("fe80::1/64", "q6a"));
    ASSERT_TRUE(AddAddress("2001:db8::2/64", "q6b"));
    ASSERT_TRUE(TPrivateNetwork::Run("ip link set q6a up && ip link set q6b up"));
    std::string reason;
    EXPECT_EQ(SoleLinkLocalInterface(reason), if_nametoindex("q6a")) << reason;
}
