// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "IcmpRights.h"

namespace {

std::string WhatTheHelperLacks(THelperState AHelper, const std::string& AHelperPath) {
    switch (AHelper) {
    case THelperState::Missing: return "its echo helper is not installed at " + AHelperPath;
    case THelperState::NoCapability: return "its echo helper has no raw-socket capability";
    default: return "its echo helper could not be started";
    }
}

}  // namespace

std::string IcmpRightsWarning(TIcmpAccess AAccess, THelperState AHelper, const std::string& AHelperPath) {
    if (AAccess != TIcmpAccess::None) return {};
    return "Quorvane cannot send ICMP echo requests: this user may open neither a raw ICMP socket "
           "nor an ICMP datagram (ping) socket, and " +
           WhatTheHelperLacks(AHelper, AHelperPath) +
           ", so every ping will time out.\n\n"
           "Grant one of them:\n"
           "\u2022 give the echo helper (installed with Quorvane) the raw-socket capability:\n"
           "    sudo setcap cap_net_raw+p " +
           AHelperPath +
           "\n"
           "\u2022 or let your groups open ping sockets:\n"
           "    sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"\n"
           "  (add the setting to /etc/sysctl.d/ to keep it).";
}
