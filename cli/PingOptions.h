// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// quorvane-ping's command line, read without side effects.
#include <string>
#include <vector>

enum class TPingCommand { Ping, ExportPrometheus, ExportSmokeping, Help, Version };
enum class TPingFormat { Lines, Json, OpenMetrics };

inline constexpr int kDefaultLimitMs = 3000;
// The echo helper keeps a request at most 60 s; no limit beyond that can be kept.
inline constexpr int kMaxLimitMs = 60000;

struct TPingOptions {
    TPingCommand Command = TPingCommand::Ping;
    TPingFormat Format = TPingFormat::Lines;
    std::string ListPath;  // "-" for standard input; empty: none given
    bool ListGiven = false;
    int LimitMs = kDefaultLimitMs;
    std::string OutputPath;  // --output; empty: standard output
    std::vector<std::string> Hosts;
};

struct TOptionsRead {
    TPingOptions Options;
    std::string Error;  // one line for standard error, empty when the command line is good
};

TOptionsRead ReadPingOptions(const std::vector<std::string>& AArguments);

std::string PingUsage();
