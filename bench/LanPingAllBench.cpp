// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
//
// Ping All in the real window over the 254 hosts of one /24 where 26 answer
// and 228 are silent behind a router that drops their requests
// (bench/routed-lan.sh), against `fping -q -t 3000 -r 0 -f list` on the same
// list, in the same run; with --ipv6 the same slice of the router's /64 over
// ICMPv6, against `fping -6`. The window runs over each socket kind: in this
// process over a raw socket; in a child that runs as nobody with ping sockets
// granted to its group; and in a child that runs as nobody with neither, over
// the echo helper installed next to this program.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "AccessProbe.h"
#include "FloorExchange.h"
#include "OffscreenWindow.h"
#include "QuorvaneApplication.h"
#include "RoutedLan.h"
#include "Samples.h"
#include "ScopedSysctl.h"
#include "Subprocess.h"
#include "UnprivilegedWorker.h"
#include "WindowPingAll.h"

namespace {

constexpr double kGoalFpingRatio = 1.0;

// Set once from the arguments, before the children start.
TLanFamily gFamily = TLanFamily::Ipv4;

// What a child is asked to do.
enum TJobKind { kWarmUp = kProbeJob + 1, kLanRun };

// The answering hosts alone: fonts, styles, the first paint and the
// transport opened once, without waiting for silent hosts.
std::vector<std::string> AnsweringEntries() {
    std::vector<std::string> entries;
    const std::vector<std::string> all = LanHostEntries(gFamily);
    const std::vector<bool> answering = LanHostsAnswering();
    for (size_t i = 0; i < all.size(); ++i)
        if (answering[i]) entries.push_back(all[i]);
    return entries;
}

double WarmUp(int& AFailures) {
    const std::vector<std::string> entries = AnsweringEntries();
    return TimedPingAll(entries, std::vector<bool>(entries.size(), true), AFailures);
}

TWorkerResult ChildJob(int AKind, int) {
    EnsureChildApplication();
    TWorkerResult result;
    if (AKind == kProbeJob)
        return ProbeJob();
    else if (AKind == kWarmUp)
        result.Samples.push_back(WarmUp(result.Failures));
    else
        result.Samples.push_back(TimedPingAll(LanHostEntries(gFamily), LanHostsAnswering(), result.Failures));
    return result;
}

struct TColumn {
    explicit TColumn(const char* AName) : Name(AName) {}
    const char* Name;
    bool Runs = false;
    std::vector<double> Ms, Ratios;
    int Failures = 0;
};

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::atoi(argv[++i]);
        if (std::strcmp(argv[i], "--ipv6") == 0) gFamily = TLanFamily::Ipv6;
    }
    const bool ipv6 = gFamily == TLanFamily::Ipv6;
    const std::string resultName = ipv6 ? "lan-ping-all-ipv6" : "lan-ping-all";
    const std::string fpingName = ipv6 ? "fping -6 -q -t 3000 -r 0" : "fping -q -t 3000 -r 0";
    const char* title = ipv6 ? "Ping All on a /64 slice with silent hosts" : "Ping All on a /24 with silent hosts";
    UseOffscreenPlatform();
    std::string why = WhyNotRoutedLan();
    if (why.empty()) why = RawSocketsUnavailable();
    if (!why.empty()) {
        std::printf("%s: SKIPPED: %s\n", title, why.c_str());
        return 0;
    }
    // Ping sockets for the one child's group only. The children start before
    // this process has threads.
    const TScopedSysctl pingGroup("/proc/sys/net/ipv4/ping_group_range", TUnprivilegedWorker::kPingGroupRange);
    TUnprivilegedWorker pingWorker(ChildJob, TWorkerSockets::PingSockets);
    TUnprivilegedWorker helperWorker(ChildJob, TWorkerSockets::None);
    TQuorvaneApplication application(argc, argv);

    TColumn raw("raw socket"), ping("ping socket"), helper("echo helper");
    raw.Runs = ProbedAccess() == TIcmpAccess::Raw;
    ping.Runs = pingGroup.Holds() && ChildColumnRuns(pingWorker, TIcmpAccess::Datagram, "Ping All");
    helper.Runs = pingGroup.Holds() && ChildColumnRuns(helperWorker, TIcmpAccess::Helper, "Ping All");
    const bool haveFping = ProgramAvailable("fping");
    if (!haveFping) std::printf("fping not found in PATH: no ratios (scripts/bench.sh installs it)\n");

    char listPath[] = "/tmp/quorvane-lan-XXXXXX";
    const int listHandle = mkstemp(listPath);
    if (listHandle < 0) {
        std::printf("%s: SKIPPED: cannot write fping's list\n", title);
        return 0;
    }
    close(listHandle);
    std::ofstream(listPath) << LanHostList(gFamily);

    int warmFailures = 0;
    WarmUp(warmFailures);
    if (ping.Runs) pingWorker.Run(kWarmUp, 0);
    if (helper.Runs) helperWorker.Run(kWarmUp, 0);

    std::printf(
        "Ping All over %s .. %s (26 answer, 228 silent, time-out 3000 ms): %d runs "
        "(milliseconds per whole run)\n",
        LanHostAddress(1, gFamily).c_str(), LanHostAddress(kLanHosts, gFamily).c_str(), runs);
    TTable table({"run", "raw socket", "ping socket", "echo helper", fpingName, "raw/fping", "ping/fping",
                  "helper/fping", "failures raw, ping, helper, fping"});
    std::vector<double> fping;
    int fpingFailures = 0;
    const auto measure = [](TColumn& AColumn, const std::function<TWorkerResult()>& ARun) {
        if (!AColumn.Runs) return;
        const TWorkerResult result = ARun();
        AColumn.Failures += result.Failures;
        AColumn.Ms.push_back(result.Samples.empty() ? 0 : result.Samples.front());
    };
    for (int r = 1; r <= runs; ++r) {
        measure(raw, [] {
            TWorkerResult result;
            result.Samples.push_back(TimedPingAll(LanHostEntries(gFamily), LanHostsAnswering(), result.Failures));
            return result;
        });
        measure(ping, [&] { return pingWorker.Run(kLanRun, 0); });
        measure(helper, [&] { return helperWorker.Run(kLanRun, 0); });
        std::string fpingCell = "-";
        if (haveFping) {
            std::vector<std::string> arguments = {"fping", "-q", "-t", "3000", "-r", "0", "-f", listPath};
            if (ipv6) arguments.insert(arguments.begin() + 1, "-6");
            const TSubprocessRun run = RunSubprocess(arguments);
            // 1: some hosts did not answer, as 228 should not.
            if (!run.Started || run.ExitCode != 1) ++fpingFailures;
            fping.push_back(run.WallMs);
            fpingCell = Fixed(run.WallMs, 1);
        }
        std::vector<std::string> cells = {std::to_string(r)};
        for (TColumn* column : {&raw, &ping, &helper})
            cells.push_back(column->Runs ? Fixed(column->Ms.back(), 1) : "-");
        cells.push_back(fpingCell);
        for (TColumn* column : {&raw, &ping, &helper}) {
            if (!column->Runs || !haveFping) {
                cells.push_back("-");
                continue;
            }
            column->Ratios.push_back(column->Ms.back() / fping.back());
            cells.push_back(Fixed(column->Ratios.back(), 3));
        }
        cells.push_back(std::to_string(raw.Failures) + ", " + std::to_string(ping.Failures) + ", " +
                        std::to_string(helper.Failures) + ", " + std::to_string(fpingFailures));
        table.Row(cells);
    }
    const auto medianOrDash = [](const std::vector<double>& AValues, int ADigits) {
        return AValues.empty() ? std::string("-") : Fixed(Median(AValues), ADigits);
    };
    table.Row({"median", medianOrDash(raw.Ms, 1), medianOrDash(ping.Ms, 1), medianOrDash(helper.Ms, 1),
               medianOrDash(fping, 1), medianOrDash(raw.Ratios, 3), medianOrDash(ping.Ratios, 3),
               medianOrDash(helper.Ratios, 3), ""});
    table.Print();
    unlink(listPath);
    for (const TColumn* column : {&raw, &ping, &helper}) {
        if (column->Ratios.empty()) continue;
        const double ratio = Median(column->Ratios);
        std::printf(
            "RESULT %s 254 hosts (228 silent) over the %s: window/%s median "
            "ratio %.3f (goal <= %.1f): %s\n",
            resultName.c_str(), column->Name, fpingName.c_str(), ratio, kGoalFpingRatio,
            ratio <= kGoalFpingRatio && column->Failures == 0 ? "MET" : "MISSED");
    }
    if (!helper.Runs) std::printf("RESULT %s over the echo helper: not measured (see above)\n", resultName.c_str());
    return 0;
}
