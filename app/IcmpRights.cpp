// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "IcmpRights.h"

#include "RootOwnedPath.h"

namespace {

std::string WhatTheHelperLacks(THelperState AHelper, const std::string& AHelperPath) {
    switch (AHelper) {
    case THelperState::Missing: return "its echo helper is not installed at " + AHelperPath;
    case THelperState::NoCapability: return "its echo helper has no raw-socket capability";
    default: return "its echo helper could not be started";
    }
}

const char* const kPingSockets =
    "    sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"\n"
    "  (add the setting to /etc/sysctl.d/ to keep it).";

}  // namespace

std::string IcmpRightsWarning(TIcmpAccess AAccess, THelperState AHelper, const std::string& AHelperPath,
                              const std::string& AHelperDistrust) {
    if (AAccess != TIcmpAccess::None) return {};
    const std::string cannot =
        "Quorvane cannot send ICMP echo requests: this user may open neither a raw ICMP socket "
        "nor an ICMP datagram (ping) socket, and " +
        WhatTheHelperLacks(AHelper, AHelperPath) + ", so every ping will time out.\n\n";
    if (!AHelperDistrust.empty()) {
        // A capability on a file that someone other than root can change or
        // replace is that someone's capability: name no command for it.
        return cannot + "This copy's echo helper cannot be trusted with a capability: " + AHelperDistrust +
               ". Only a helper that root alone can change may hold one.\n\n"
               "Grant one of them:\n"
               "\u2022 install Quorvane properly, from its Debian package or with \"sudo cmake --install\" into a "
               "prefix that only root may write (such as /usr/local), which gives the installed helper the "
               "capability, and start the installed program\n"
               "\u2022 or let your groups open ping sockets:\n" +
               kPingSockets;
    }
    return cannot +
           "Grant one of them:\n"
           "\u2022 give the echo helper (installed with Quorvane) the raw-socket capability:\n"
           "    sudo setcap cap_net_raw+p " +
           AHelperPath +
           "\n"
           "\u2022 or let your groups open ping sockets:\n" +
           kPingSockets;
}

std::string IcmpRightsWarningFor(TEchoAccess& AAccess) {
    const TIcmpAccess kind = AAccess.Probe();
    if (kind != TIcmpAccess::None) return {};
    const std::string helper = THelperChannel::InstalledPath();
    return IcmpRightsWarning(kind, AAccess.HelperState(), helper, WhyNotRootOwned(helper));
}
