// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "PingOptions.h"

#include <charconv>

namespace {

bool ReadLimit(const std::string& AText, int& ALimit) {
    int value = 0;
    const char* end = AText.data() + AText.size();
    const auto [last, error] = std::from_chars(AText.data(), end, value);
    if (error != std::errc() || last != end || AText.empty()) return false;
    if (value < 1 || value > kMaxLimitMs) return false;
    ALimit = value;
    return true;
}

// Every option that takes a value, in its long and short spelling.
bool TakesValue(const std::string& AOption) {
    return AOption == "-f" || AOption == "--file" || AOption == "-t" || AOption == "--timeout" ||
           AOption == "--output" || AOption == "-o" || AOption == "--export";
}

}  // namespace

TOptionsRead ReadPingOptions(const std::vector<std::string>& AArguments) {
    TOptionsRead read;
    TPingOptions& options = read.Options;
    bool json = false, openMetrics = false, outputGiven = false, limitGiven = false, exportGiven = false;
    bool help = false, version = false, optionsEnded = false;
    auto fail = [&read](const std::string& AWhy) {
        read.Error = "quorvane-ping: " + AWhy + " (quorvane-ping --help shows the usage)";
        return read;
    };
    for (size_t i = 0; i < AArguments.size(); ++i) {
        std::string argument = AArguments[i];
        if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
            options.Hosts.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::string value;
        const size_t equals = argument.find('=');
        if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument.resize(equals);
            if (!TakesValue(argument)) return fail("option " + argument + " takes no value");
        } else if (TakesValue(argument)) {
            if (i + 1 >= AArguments.size()) return fail("option " + argument + " needs a value");
            value = AArguments[++i];
        }
        if (argument == "-h" || argument == "--help") {
            help = true;
        } else if (argument == "-V" || argument == "--version") {
            version = true;
        } else if (argument == "--json") {
            json = true;
        } else if (argument == "--openmetrics") {
            openMetrics = true;
        } else if (argument == "-f" || argument == "--file") {
            if (options.ListGiven) return fail("the list file is given twice");
            if (value.empty()) return fail("the list file's name is empty");
            options.ListPath = value;
            options.ListGiven = true;
        } else if (argument == "-t" || argument == "--timeout") {
            if (!ReadLimit(value, options.LimitMs))
                return fail("the time-out must be a whole number of milliseconds from 1 to " +
                            std::to_string(kMaxLimitMs) + ", not \"" + value + "\"");
            limitGiven = true;
        } else if (argument == "-o" || argument == "--output") {
            if (value.empty()) return fail("the output file's name is empty");
            options.OutputPath = value;
            outputGiven = true;
        } else if (argument == "--export") {
            if (value == "prometheus") {
                options.Command = TPingCommand::ExportPrometheus;
            } else if (value == "smokeping") {
                options.Command = TPingCommand::ExportSmokeping;
            } else {
                return fail("--export takes prometheus or smokeping, not \"" + value + "\"");
            }
            exportGiven = true;
        } else {
            return fail("unknown option " + argument);
        }
    }
    if (help) {
        options.Command = TPingCommand::Help;
        return read;
    }
    if (version) {
        options.Command = TPingCommand::Version;
        return read;
    }
    if (json && openMetrics) return fail("--json and --openmetrics exclude each other");
    if (outputGiven && !openMetrics) return fail("--output goes with --openmetrics");
    if (exportGiven) {
        if (json || openMetrics || limitGiven || !options.Hosts.empty())
            return fail("--export takes only -f FILE: it pings nothing");
        return read;
    }
    if (json) options.Format = TPingFormat::Json;
    if (openMetrics) options.Format = TPingFormat::OpenMetrics;
    return read;
}

std::string PingUsage() {
    return "Usage: quorvane-ping [-f FILE] [-t MS] [--json | --openmetrics [--output FILE]] [HOST ...]\n"
           "       quorvane-ping --export prometheus|smokeping [-f FILE]\n"
           "       quorvane-ping --help | --version\n"
           "\n"
           "Sends one ICMP echo request to every host of the list file and to every HOST\n"
           "given, many in flight, and prints one line per host in list order as the\n"
           "results come in:  alias : address  On  0.4 ms   or   alias : address  Off\n"
           "\n"
           "  -f, --file FILE     the host list (\"alias : address\" lines); - reads standard\n"
           "                      input. Without -f, PClist.txt in the working folder is\n"
           "                      read when no HOST is given.\n"
           "  -t, --timeout MS    how long to wait for each host's answer, 1 to 60000\n"
           "                      milliseconds (default 3000)\n"
           "  --json              one JSON object per line per host\n"
           "  --openmetrics       the OpenMetrics text format (node_exporter's textfile\n"
           "                      collector): quorvane_host_up, quorvane_host_rtt_seconds,\n"
           "                      quorvane_ping_duration_seconds\n"
           "  -o, --output FILE   with --openmetrics: replace FILE whole (atomically)\n"
           "  --export prometheus the list as a Prometheus file_sd JSON document\n"
           "  --export smokeping  the list as a Smokeping Targets section\n"
           "  -h, --help          this text\n"
           "  -V, --version       the version\n"
           "\n"
           "Exit status: 0 every host is On, 1 some host is Off, 2 a usage error, a list\n"
           "that cannot be read, or no right to send ICMP echo requests.\n";
}
