// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
#include <string>

#include "EchoAccess.h"
#include "EchoTransport.h"
#include "HelperChannel.h"

// The start-up warning for a process that gets no ICMP socket at all, or ""
// when it gets one. Says what is missing (the echo helper, or its capability)
// and the two ways to grant it: the helper's capability, or ping sockets for
// the user's groups. The setcap line for AHelperPath is given only when
// AHelperDistrust is empty, that is when root alone can change the helper
// (WhyNotRootOwned); otherwise the warning says why this copy's helper cannot
// be trusted with a capability and how to install the program properly.
std::string IcmpRightsWarning(TIcmpAccess AAccess, THelperState AHelper, const std::string& AHelperPath,
                              const std::string& AHelperDistrust);

// The same warning for the rights AAccess finds, the installed helper's path
// and how far it can be trusted included: "" when a socket is to be had.
std::string IcmpRightsWarningFor(TEchoAccess& AAccess);
