// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// The start-up warning: nothing when any ICMP socket is to be had; otherwise
// what is missing and the exact setcap line for the helper.
#include <gtest/gtest.h>

#include "IcmpRights.h"

namespace {

const std::string kHelper = "/usr/local/libexec/quorvane/quorvane-icmp-helper";

}  // namespace

TEST(IcmpRights, NoWarningWhenAnySocketIsToBeHad) {
    for (const TIcmpAccess access : {TIcmpAccess::Raw, TIcmpAccess::Datagram, TIcmpAccess::Helper})
        EXPECT_EQ(IcmpRightsWarning(access, THelperState::Running, kHelper), "");
}

TEST(IcmpRights, NamesWhatIsMissingAndBothWaysOut) {
    const struct {
        THelperState state;
        const char* missing;
    } cases[] = {
        {THelperState::Missing, "its echo helper is not installed at /usr/local/libexec/quorvane/quorvane-icmp-helper"},
        {THelperState::NoCapability, "its echo helper has no raw-socket capability"},
        {THelperState::Failed, "its echo helper could not be started"},
    };
    for (const auto& c : cases) {
        const std::string text = IcmpRightsWarning(TIcmpAccess::None, c.state, kHelper);
        EXPECT_NE(text.find(c.missing), std::string::npos) << text;
        EXPECT_NE(text.find("    sudo setcap cap_net_raw+p " + kHelper + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\""), std::string::npos) << text;
        EXPECT_EQ(text.find("bin/quorvane"), std::string::npos) << "never the window's program: " << text;
    }
}
