// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
#include <string>

#include "EchoSocket.h"
#include "HelperChannel.h"

// The start-up warning for a process that gets no ICMP socket at all, or ""
// when it gets one. Says what is missing (the echo helper, or its capability)
// and the two ways to grant it: the helper's capability, with the setcap line
// for AHelperPath, or ping sockets for the user's groups.
std::string IcmpRightsWarning(TIcmpAccess AAccess, THelperState AHelper, const std::string& AHelperPath);
