// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// What quorvane-ping writes: result lines, JSON lines, OpenMetrics, and the
// list as Prometheus file_sd targets or a Smokeping Targets section. Pure
// functions over bytes; the list's bytes may be anything but LF.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TListHost {
    std::string Alias;
    std::string Address;
};

// The alias is the text before the first " : "; an entry without it is its
// own alias. The address is the one Ping All sends to (ExtractAddress).
TListHost HostOfEntry(const std::string& AEntry);
// A host given on the command line is its own alias.
TListHost HostOfArgument(const std::string& AHost);

enum class THostKind { Reply, Unreachable, TtlExceeded, Timeout, Error };

struct THostResult {
    TListHost Host;
    THostKind Kind = THostKind::Timeout;
    int64_t RoundTripNs = 0;  // Reply, Unreachable, TtlExceeded
    uint8_t Ttl = 0;          // Reply, Unreachable, TtlExceeded
};

// On for every answer the window counts as one (a router's unreachable or
// time-exceeded included), Off for a time-out or a failed exchange.
bool IsOn(const THostResult& AResult);

// Bytes that are not UTF-8 become U+FFFD, one for each bad sequence's first byte.
std::string ValidUtf8(std::string_view ABytes);

// "alias : address  On  0.4 ms" (a tenth of a millisecond) or
// "alias : address  Off", with LF. Control
// characters are shown as \xNN, so that one host stays one line.
std::string ResultLine(const THostResult& AResult);
// One JSON object and LF; rtt_ms to the microsecond.
std::string ResultJson(const THostResult& AResult);
// The whole OpenMetrics document for the results, ending in "# EOF\n".
std::string ResultsOpenMetrics(const std::vector<THostResult>& AResults, double ADurationSeconds);
// A JSON string literal: quotes, backslash, control characters as \u00XX.
std::string JsonString(std::string_view ABytes);
// A label value's inside: backslash, double quote and LF escaped.
std::string LabelValue(std::string_view ABytes);

// Why an address cannot be a monitoring target, or "" when it can: a dotted
// IPv4 address or a host name of letters, digits, hyphens and dots.
std::string InvalidTargetReason(const std::string& AAddress);

struct TExport {
    std::string Document;
    std::vector<std::string> Warnings;  // one line each, for standard error
};
TExport ExportPrometheus(const std::vector<TListHost>& AHosts);
TExport ExportSmokeping(const std::vector<TListHost>& AHosts);
