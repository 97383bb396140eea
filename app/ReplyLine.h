// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
#include <string>

#include "ReplyStatus.h"

inline constexpr const char* kTimedOutLine = "Request timed out.";
inline constexpr const char* kEndLine = "===================== END =====================";

// True when the status is the client's time-out record.
bool IsTimeOut(const TReplyStatus& AStatus);

// The log line for one outcome: "Request timed out." or a "Reply from" line.
std::string ReplyLine(const TReplyStatus& AStatus);

// "Pinging "<host>"..."
std::string PingingLine(const std::string& AHost);
