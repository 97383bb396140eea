// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Benchmark 2: Ping All in the real window over 1,000 loopback hosts, against
// the same 1,000 exchanges by the floor loop and by the echo client alone, and
// against fping on the same targets, all in the same run. The window runs
// twice per run: in this process over raw sockets, and in a child that runs as
// nobody without ping sockets, over the echo helper.
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "FloorExchange.h"
#include "IdIcmpClient.h"
#include "NetworkGuard.h"
#include "OffscreenWindow.h"
#include "QuorvaneApplication.h"
#include "Samples.h"
#include "ScopedSysctl.h"
#include "Subprocess.h"
#include "Unit1.h"
#include "UnprivilegedWorker.h"

namespace {

constexpr int kDefaultHosts = 1000;
constexpr double kGoalFloorRatio = 5.0;

// The whole run as the user sees it: from the click to the final state painted.
// Failures counts hosts not shown "On" and log lines missing.
double WindowRun(const std::vector<std::string>& AEntries, int& AFailures) {
    TForm1 form;
    form.AppendHostEntries(AEntries);
    form.show();
    SettleEvents();
    const auto start = TClock::now();
    form.btnPingAll->click();
    QCoreApplication::processEvents();
    const double ms = MillisecondsSince(start);
    const int hosts = static_cast<int>(AEntries.size());
    if (form.ListBoxStatus->count() != hosts) AFailures += hosts;
    for (int i = 0; i < form.ListBoxStatus->count(); ++i)
        if (form.ListBoxStatus->item(i)->text() != QStringLiteral("On")) ++AFailures;
    // Three lines per host, and the empty line after the last line end.
    if (form.Memo1->document()->blockCount() != 3 * hosts + 1) ++AFailures;
    return ms;
}

// In the unprivileged child: one window run over AHosts hosts, with the
// child's own application object, made on first use.
TWorkerResult HelperWindowRun(int AHosts) {
    static int argc = 1;
    static char name[] = "bench_ping_all";
    static char* argv[] = {name, nullptr};
    static TQuorvaneApplication application(argc, argv);
    TWorkerResult result;
    result.Samples.push_back(WindowRun(LoopbackHostEntries(AHosts), result.Failures));
    return result;
}

double ClientRun(int AHosts, int& AFailures) {
    TIdIcmpClient client;
    client.ReceiveTimeout = 3000;
    const auto start = TClock::now();
    for (int k = 0; k < AHosts; ++k) {
        client.Host = LoopbackText(k);
        try {
            client.EchoExchange();
            if (client.LastStatus.Kind != TReplyKind::ReplyEcho) ++AFailures;
        } catch (const std::exception&) {
            ++AFailures;
        }
    }
    return MillisecondsSince(start);
}

double FloorRun(int AHosts, uint16_t& ASequence, int& AFailures) {
    const auto identifier = static_cast<uint16_t>(getpid() ^ 0x5A5A);
    const auto start = TClock::now();
    for (int k = 0; k < AHosts; ++k)
        if (!FloorExchange(LoopbackAddress(k), identifier, ASequence++)) ++AFailures;
    return MillisecondsSince(start);
}

double FpingRun(int AHosts, bool ANoInterval, int& AFailures) {
    std::vector<std::string> arguments = {"fping", "-c", "1", "-q"};
    if (ANoInterval) arguments.insert(arguments.end(), {"-i", "0"});
    for (int k = 0; k < AHosts; ++k) arguments.push_back(LoopbackText(k));
    const TSubprocessRun run = RunSubprocess(arguments);
    if (!run.Started || run.ExitCode != 0) ++AFailures;
    return run.WallMs;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 7;
    int fpingDefaultRuns = 3;
    int hosts = kDefaultHosts;  // fewer only to profile
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--fping-default-runs") == 0) fpingDefaultRuns = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--hosts") == 0) hosts = std::atoi(argv[i + 1]);
    }
    UseOffscreenPlatform();
    if (SkipWithoutPrivateRawNetwork("Ping All")) return 0;
    // No ping sockets for anyone in this namespace, so that the child has no
    // way but the helper. The child starts before this process has threads.
    const TScopedSysctl noPingSockets("/proc/sys/net/ipv4/ping_group_range", "1 0");
    TUnprivilegedWorker worker([](int, int AHosts) { return HelperWindowRun(AHosts); });
    TQuorvaneApplication application(argc, argv);
    const bool viaHelper = noPingSockets.Holds() && worker.Failure().empty();
    if (!viaHelper)
        std::printf("Ping All over the echo helper: SKIPPED: %s\n",
                    noPingSockets.Holds() ? worker.Failure().c_str() : "cannot refuse ping sockets");
    const bool haveFping = ProgramAvailable("fping");
    if (!haveFping) std::printf("fping not found in PATH: its columns stay empty (scripts/bench.sh installs it)\n");

    const std::vector<std::string> entries = LoopbackHostEntries(hosts);
    int warmFailures = 0;
    uint16_t sequence = 1;
    WindowRun(LoopbackHostEntries(50), warmFailures);  // fonts, styles and the first paint
    if (viaHelper) worker.Run(0, 50);                  // the same, and the helper started
    FloorRun(hosts, sequence, warmFailures);

    std::printf("Ping All over %d hosts 127.0.0.1 .. %s: %d runs (milliseconds per whole run)\n", hosts,
                LoopbackText(hosts - 1).c_str(), runs);
    TTable table({"run", "window Ping All", "window over helper", "client alone", "floor loop", "fping -i 0",
                  "fping (default -i)", "window/floor", "window/fping -i 0", "helper/window", "helper/fping -i 0",
                  "failures", "helper failures"});
    std::vector<double> window, helper, client, floor, fpingFast, fpingDefault, floorRatios, fpingRatios, helperRatios,
        helperFpingRatios;
    int failures = 0, helperFailures = 0;
    for (int r = 1; r <= runs; ++r) {
        int runFailures = 0, runHelperFailures = 0;
        window.push_back(WindowRun(entries, runFailures));
        std::string overHelper = "-", helperRatio = "-", helperFpingRatio = "-";
        if (viaHelper) {
            const TWorkerResult result = worker.Run(0, hosts);
            runHelperFailures += result.Failures;
            helper.push_back(result.Samples.empty() ? 0 : result.Samples.front());
            overHelper = Fixed(helper.back(), 1);
            helperRatios.push_back(helper.back() / window.back());
            helperRatio = Fixed(helperRatios.back(), 2);
        }
        client.push_back(ClientRun(hosts, runFailures));
        floor.push_back(FloorRun(hosts, sequence, runFailures));
        std::string fast = "-", slow = "-", fastRatio = "-";
        if (haveFping) {
            fpingFast.push_back(FpingRun(hosts, true, runFailures));
            fast = Fixed(fpingFast.back(), 1);
            fpingRatios.push_back(window.back() / fpingFast.back());
            fastRatio = Fixed(fpingRatios.back(), 3);
            if (viaHelper) {
                helperFpingRatios.push_back(helper.back() / fpingFast.back());
                helperFpingRatio = Fixed(helperFpingRatios.back(), 3);
            }
            if (r <= fpingDefaultRuns) {
                fpingDefault.push_back(FpingRun(hosts, false, runFailures));
                slow = Fixed(fpingDefault.back(), 1);
            }
        }
        floorRatios.push_back(window.back() / floor.back());
        failures += runFailures;
        helperFailures += runHelperFailures;
        table.Row({std::to_string(r), Fixed(window.back(), 1), overHelper, Fixed(client.back(), 1),
                   Fixed(floor.back(), 1), fast, slow, Fixed(floorRatios.back(), 2), fastRatio, helperRatio,
                   helperFpingRatio, std::to_string(runFailures), viaHelper ? std::to_string(runHelperFailures) : "-"});
    }
    const auto medianOrDash = [](const std::vector<double>& AValues, int ADigits) {
        return AValues.empty() ? std::string("-") : Fixed(Median(AValues), ADigits);
    };
    table.Row({"median", Fixed(Median(window), 1), medianOrDash(helper, 1), Fixed(Median(client), 1),
               Fixed(Median(floor), 1), medianOrDash(fpingFast, 1), medianOrDash(fpingDefault, 1),
               Fixed(Median(floorRatios), 2), medianOrDash(fpingRatios, 3), medianOrDash(helperRatios, 2),
               medianOrDash(helperFpingRatios, 3), std::to_string(failures),
               viaHelper ? std::to_string(helperFailures) : "-"});
    table.Print();
    const double floorRatio = Median(floorRatios);
    std::printf("RESULT ping-all window/floor median ratio %.2f (goal <= %.0f): %s\n", floorRatio, kGoalFloorRatio,
                floorRatio <= kGoalFloorRatio && failures == 0 ? "MET" : "MISSED");
    if (haveFping) {
        const double fpingRatio = Median(fpingRatios);
        std::printf("RESULT ping-all window/fping -i 0 median ratio %.3f (goal < 1): %s\n", fpingRatio,
                    fpingRatio < 1 && failures == 0 ? "MET" : "MISSED");
    }
    // Figures without a goal of their own: what the helper adds to the run.
    if (viaHelper) {
        std::printf("RESULT ping-all window over helper/window over raw sockets median ratio %.2f%s\n",
                    Median(helperRatios), helperFailures == 0 ? "" : " (with failures)");
        if (haveFping)
            std::printf("RESULT ping-all window over helper/fping -i 0 median ratio %.3f%s\n",
                        Median(helperFpingRatios), helperFailures == 0 ? "" : " (with failures)");
    }
    return 0;
}
