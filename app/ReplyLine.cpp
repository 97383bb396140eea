// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "ReplyLine.h"

bool IsTimeOut(const TReplyStatus& AStatus) { return AStatus.SourceAddress == "0.0.0.0" && AStatus.Ttl == 0; }

std::string ReplyLine(const TReplyStatus& AStatus) {
    if (IsTimeOut(AStatus)) return kTimedOutLine;
    // Built by concatenation: the address is data and never a format.
    std::string line = "Reply from " + AStatus.SourceAddress + ": bytes=" + std::to_string(AStatus.ByteCount);
    if (AStatus.RoundTripMs == 0)
        line += " time<1ms";
    else
        line += " time=" + std::to_string(static_cast<int32_t>(AStatus.RoundTripMs)) + "ms";
    line += " TTL=" + std::to_string(AStatus.Ttl);
    return line;
}

std::string PingingLine(const std::string& AHost) { return "Pinging \"" + AHost + "\"..."; }
