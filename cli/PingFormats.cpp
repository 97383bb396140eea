// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "PingFormats.h"

#include <cstdio>
#include <set>

#include "HostEntry.h"
#include "IdStack.h"

TListHost HostOfEntry(const std::string& AEntry) {
    const size_t separator = AEntry.find(kEntrySeparator);
    return {separator == std::string::npos ? AEntry : AEntry.substr(0, separator), ExtractAddress(AEntry)};
}

TListHost HostOfArgument(const std::string& AHost) { return {AHost, AHost}; }

bool IsOn(const THostResult& AResult) { return AResult.Kind != THostKind::Timeout && AResult.Kind != THostKind::Error; }

namespace {

bool Answered(const THostResult& AResult) { return IsOn(AResult); }

const char* KindName(THostKind AKind) {
    switch (AKind) {
    case THostKind::Reply: return "reply";
    case THostKind::Unreachable: return "unreachable";
    case THostKind::TtlExceeded: return "ttl-exceeded";
    case THostKind::Timeout: return "timeout";
    case THostKind::Error: return "error";
    }
    return "error";
}

// Length of the UTF-8 sequence at APos, or 0 when it is not one (overlong
// forms, surrogates and code points past U+10FFFF included).
size_t Utf8SequenceAt(std::string_view ABytes, size_t APos) {
    const auto byte = [&](size_t AAt) { return static_cast<unsigned char>(ABytes[AAt]); };
    const unsigned char lead = byte(APos);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (APos + length > ABytes.size()) return 0;
    if (byte(APos + 1) < low || byte(APos + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte(APos + k) < 0x80 || byte(APos + k) > 0xBF) return 0;
    return length;
}

void AppendHex(std::string& AOut, const char* AFormat, unsigned char AByte) {
    char text[8];
    std::snprintf(text, sizeof text, AFormat, AByte);
    AOut += text;
}

bool IsControl(unsigned char AByte) { return AByte < 0x20 || AByte == 0x7F; }

std::string ShownInLine(std::string_view ABytes) {
    std::string shown;
    for (const char c : ABytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsControl(byte)) {
            AppendHex(shown, "\\x%02X", byte);
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string Labels(const TListHost& AHost) {
    return "{alias=\"" + LabelValue(AHost.Alias) + "\",address=\"" + LabelValue(AHost.Address) + "\"}";
}

std::string Seconds(double ASeconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", ASeconds);
    return text;
}

// A round trip in milliseconds with ADecimals decimals.
std::string Milliseconds(int64_t ANanoseconds, int ADecimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", ADecimals, static_cast<double>(ANanoseconds) / 1e6);
    return text;
}

}  // namespace

std::string ValidUtf8(std::string_view ABytes) {
    std::string valid;
    valid.reserve(ABytes.size());
    for (size_t i = 0; i < ABytes.size();) {
        const size_t length = Utf8SequenceAt(ABytes, i);
        if (length == 0) {
            valid += "\xEF\xBF\xBD";
            ++i;
        } else {
            valid.append(ABytes.substr(i, length));
            i += length;
        }
    }
    return valid;
}

std::string ResultLine(const THostResult& AResult) {
    std::string line = ShownInLine(AResult.Host.Alias) + " : " + ShownInLine(AResult.Host.Address);
    if (IsOn(AResult)) {
        line += "  On  " + Milliseconds(AResult.RoundTripNs, 1) + " ms";
    } else {
        line += "  Off";
    }
    return line + "\n";
}

std::string JsonString(std::string_view ABytes) {
    std::string quoted = "\"";
    for (const char c : ValidUtf8(ABytes)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            AppendHex(quoted, "\\u%04x", byte);
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string ResultJson(const THostResult& AResult) {
    const bool answered = Answered(AResult);
    return "{\"alias\":" + JsonString(AResult.Host.Alias) + ",\"address\":" + JsonString(AResult.Host.Address) +
           ",\"status\":\"" + (IsOn(AResult) ? "On" : "Off") +
           "\",\"rtt_ms\":" + (answered ? Milliseconds(AResult.RoundTripNs, 3) : "null") +
           ",\"ttl\":" + (answered ? std::to_string(AResult.Ttl) : "null") + ",\"kind\":\"" + KindName(AResult.Kind) +
           "\"}\n";
}

std::string LabelValue(std::string_view ABytes) {
    std::string escaped;
    for (const char c : ValidUtf8(ABytes)) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '"') {
            escaped += "\\\"";
        } else if (c == '\n') {
            escaped += "\\n";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string ResultsOpenMetrics(const std::vector<THostResult>& AResults, double ADurationSeconds) {
    // A host listed twice under the same alias and address is one series:
    // the collector refuses a file that repeats one.
    std::vector<const THostResult*> series;
    std::set<std::string> seen;
    for (const THostResult& result : AResults)
        if (seen.insert(Labels(result.Host)).second) series.push_back(&result);

    std::string text =
        "# TYPE quorvane_host_up gauge\n"
        "# HELP quorvane_host_up Whether the host answered its echo request (1) or not (0).\n";
    for (const THostResult* result : series)
        text += "quorvane_host_up" + Labels(result->Host) + (IsOn(*result) ? " 1\n" : " 0\n");
    text +=
        "# TYPE quorvane_host_rtt_seconds gauge\n"
        "# HELP quorvane_host_rtt_seconds Round trip of the host's echo request, for the hosts that answered.\n";
    for (const THostResult* result : series)
        if (Answered(*result))
            text += "quorvane_host_rtt_seconds" + Labels(result->Host) + " " +
                    Seconds(static_cast<double>(result->RoundTripNs) / 1e9) + "\n";
    text +=
        "# TYPE quorvane_ping_duration_seconds gauge\n"
        "# HELP quorvane_ping_duration_seconds How long the run over all hosts took.\n"
        "quorvane_ping_duration_seconds " +
        Seconds(ADurationSeconds) + "\n# EOF\n";
    return text;
}

std::string InvalidTargetReason(const std::string& AAddress) {
    if (AAddress.empty()) return "the address is empty";
    uint8_t bytes[4];
    if (TIdStack::ParseIpv4(AAddress, bytes)) return {};
    TIpAddress address;
    if (TIdStack::ParseIpv6(AAddress, address)) return {};
    if (AAddress.size() > 253) return "the address is longer than a host name may be";
    size_t label = 0;
    for (const char c : AAddress) {
        const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (c == '.') {
            if (label == 0) return "the address has an empty part";
            label = 0;
        } else if (letterOrDigit || c == '-') {
            if (++label > 63) return "a part of the address is longer than 63 characters";
        } else {
            return "the address is neither an IP address nor a host name";
        }
    }
    return {};
}

namespace {

// Each left-out entry is named by its alias, shown so that it stays one line.
std::string LeftOut(const TListHost& AHost, const std::string& AReason) {
    return "quorvane-ping: left out \"" + ShownInLine(AHost.Alias) + " : " + ShownInLine(AHost.Address) +
           "\": " + AReason;
}

// A Smokeping section name: letters, digits, '_' and '-' only, beginning with
// a letter, and unique in the file.
std::string SectionName(const std::string& AAlias, std::set<std::string>& ATaken) {
    std::string name;
    for (const char c : AAlias) {
        const bool keep =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        name += keep ? c : '_';
    }
    if (name.empty() || !((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z')))
        name = "host_" + name;
    std::string unique = name;
    for (int n = 2; !ATaken.insert(unique).second; ++n) unique = name + "_" + std::to_string(n);
    return unique;
}

// A title or menu text: one line of valid UTF-8.
std::string SmokepingText(const std::string& ABytes) {
    std::string text;
    for (const char c : ValidUtf8(ABytes)) text += IsControl(static_cast<unsigned char>(c)) ? ' ' : c;
    return text;
}

}  // namespace

TExport ExportPrometheus(const std::vector<TListHost>& AHosts) {
    TExport exported;
    std::string groups;
    for (const TListHost& host : AHosts) {
        const std::string reason = InvalidTargetReason(host.Address);
        if (!reason.empty()) {
            exported.Warnings.push_back(LeftOut(host, reason));
            continue;
        }
        if (!groups.empty()) groups += ",\n";
        groups += "  {\"targets\": [" + JsonString(host.Address) +
                  "], \"labels\": {\"alias\": " + JsonString(host.Alias) + "}}";
    }
    exported.Document = groups.empty() ? "[]\n" : "[\n" + groups + "\n]\n";
    return exported;
}

TExport ExportSmokeping(const std::vector<TListHost>& AHosts) {
    TExport exported;
    exported.Document = "*** Targets ***\n\nprobe = FPing\n\nmenu = Top\ntitle = Hosts of the Quorvane list\n";
    std::set<std::string> taken;
    for (const TListHost& host : AHosts) {
        const std::string reason = InvalidTargetReason(host.Address);
        if (!reason.empty()) {
            exported.Warnings.push_back(LeftOut(host, reason));
            continue;
        }
        const std::string title = SmokepingText(host.Alias);
        std::string& document = exported.Document;
        document += "\n+ ";
        document += SectionName(host.Alias, taken);
        document += "\nmenu = " + title;
        document += "\ntitle = " + title;
        document += "\nhost = " + host.Address + "\n";
    }
    return exported;
}
