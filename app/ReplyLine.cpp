// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "ReplyLine.h"

#include <charconv>

bool IsTimeOut(const TReplyStatus& AStatus) { return AStatus.SourceAddress == "0.0.0.0" && AStatus.Ttl == 0; }

namespace {

template <typename TNumber>
void AppendNumber(std::string& ALine, TNumber ANumber) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, ANumber).ptr;
    ALine.append(digits, end);
}

}  // namespace

std::string ReplyLine(const TReplyStatus& AStatus) {
    if (IsTimeOut(AStatus)) return kTimedOutLine;
    // Built by appending: the address is data and never a format. One line
    // per host of a long run: one allocation each.
    std::string line;
    line.reserve(AStatus.SourceAddress.size() + 64);
    line.append("Reply from ").append(AStatus.SourceAddress).append(": bytes=");
    AppendNumber(line, AStatus.ByteCount);
    if (AStatus.RoundTripMs == 0) {
        line.append(" time<1ms");
    } else {
        line.append(" time=");
        AppendNumber(line, static_cast<int32_t>(AStatus.RoundTripMs));
        line.append("ms");
    }
    line.append(" TTL=");
    AppendNumber(line, AStatus.Ttl);
    return line;
}

std::string PingingLine(const std::string& AHost) {
    std::string line;
    line.reserve(AHost.size() + 14);
    line.append("Pinging \"").append(AHost).append("\"...");
    return line;
}
