// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Benchmark 2: Ping All in the real window over 1,000 loopback hosts, against
// the same 1,000 exchanges by the floor loop and by the echo client alone, and
// against fping on the same targets, all in the same run. The window runs
// three times per run: in this process over raw sockets; in a child that runs
// as nobody with ping sockets granted to its group; and in a child that runs
// as nobody without ping sockets, over the echo helper.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

#include "AccessProbe.h"
#include "FloorExchange.h"
#include "IdIcmpClient.h"
#include "NetworkGuard.h"
#include "OffscreenWindow.h"
#include "OrderRate.h"
#include "QuorvaneApplication.h"
#include "Samples.h"
#include "ScopedSysctl.h"
#include "Subprocess.h"
#include "UnprivilegedWorker.h"
#include "WindowPingAll.h"

namespace {

constexpr int kDefaultHosts = 1000;
constexpr double kGoalFloorRatio = 5.0;

double WindowRun(const std::vector<std::string>& AEntries, int& AFailures, double* ACpuMs = nullptr) {
    return TimedPingAll(AEntries, std::vector<bool>(AEntries.size(), true), AFailures, ACpuMs);
}

// What an unprivileged child is asked to do: tell its transport, or run
// the window over ACount hosts.
enum TJobKind { kWindowRun = kProbeJob + 1 };

TWorkerResult ChildJob(int AKind, int AHosts) {
    EnsureChildApplication();
    TWorkerResult result;
    if (AKind == kProbeJob)
        return ProbeJob();
    else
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

// Processor time of the children this process has reaped, in milliseconds.
double ReapedChildrenCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& ATime) {
        return static_cast<double>(ATime.tv_sec) * 1e3 + static_cast<double>(ATime.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// ACpuMs, when given, receives fping's processor time (the only child reaped
// meanwhile: the workers live on).
double FpingRun(int AHosts, bool ANoInterval, int& AFailures, double* ACpuMs = nullptr) {
    std::vector<std::string> arguments = {"fping", "-c", "1", "-q"};
    if (ANoInterval) arguments.insert(arguments.end(), {"-i", "0"});
    for (int k = 0; k < AHosts; ++k) arguments.push_back(LoopbackText(k));
    const double cpuBefore = ReapedChildrenCpuMs();
    const TSubprocessRun run = RunSubprocess(arguments);
    if (ACpuMs) *ACpuMs = ReapedChildrenCpuMs() - cpuBefore;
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
    // Ping sockets for the one child's group only, so that the other has no
    // way but the helper. The children start before this process has threads.
    const TScopedSysctl pingGroup("/proc/sys/net/ipv4/ping_group_range", TUnprivilegedWorker::kPingGroupRange);
    TUnprivilegedWorker pingWorker(ChildJob, TWorkerSockets::PingSockets);
    TUnprivilegedWorker worker(ChildJob, TWorkerSockets::None);
    TQuorvaneApplication application(argc, argv);
    const bool viaPing = pingGroup.Holds() && ChildColumnRuns(pingWorker, TIcmpAccess::Datagram, "Ping All");
    const bool viaHelper = pingGroup.Holds() && ChildColumnRuns(worker, TIcmpAccess::Helper, "Ping All");
    const bool haveFping = ProgramAvailable("fping");
    if (!haveFping) std::printf("fping not found in PATH: its columns stay empty (scripts/bench.sh installs it)\n");

    const std::vector<std::string> entries = LoopbackHostEntries(hosts);
    int warmFailures = 0;
    uint16_t sequence = 1;
    WindowRun(LoopbackHostEntries(50), warmFailures);  // fonts, styles and the first paint
    if (viaPing) pingWorker.Run(kWindowRun, 50);       // the same in the children,
    if (viaHelper) worker.Run(kWindowRun, 50);         // and the helper started
    FloorRun(hosts, sequence, warmFailures);

    std::printf("Ping All over %d hosts 127.0.0.1 .. %s: %d runs (milliseconds per whole run)\n", hosts,
                LoopbackText(hosts - 1).c_str(), runs);
    TTable table({"run", "window Ping All", "window over ping socket", "window over helper", "client alone",
                  "floor loop", "fping -i 0", "fping (default -i)", "window/floor", "window/fping -i 0",
                  "ping socket/fping -i 0", "helper/window", "helper/fping -i 0", "window CPU", "fping -i 0 CPU",
                  "window/fping CPU", "failures", "ping socket failures", "helper failures"});
    std::vector<double> window, overPing, helper, client, floor, fpingFast, fpingDefault, floorRatios, fpingRatios,
        pingFpingRatios, helperRatios, helperFpingRatios, windowCpu, fpingCpu, cpuRatios;
    int failures = 0, pingFailures = 0, helperFailures = 0;
    for (int r = 1; r <= runs; ++r) {
        int runFailures = 0, runPingFailures = 0, runHelperFailures = 0;
        double runWindowCpu = 0;
        window.push_back(WindowRun(entries, runFailures, &runWindowCpu));
        windowCpu.push_back(runWindowCpu);
        std::string overPingCell = "-", pingFpingRatio = "-";
        if (viaPing) {
            const TWorkerResult result = pingWorker.Run(kWindowRun, hosts);
            runPingFailures += result.Failures;
            overPing.push_back(result.Samples.empty() ? 0 : result.Samples.front());
            overPingCell = Fixed(overPing.back(), 1);
        }
        std::string overHelper = "-", helperRatio = "-", helperFpingRatio = "-";
        if (viaHelper) {
            const TWorkerResult result = worker.Run(kWindowRun, hosts);
            runHelperFailures += result.Failures;
            helper.push_back(result.Samples.empty() ? 0 : result.Samples.front());
            overHelper = Fixed(helper.back(), 1);
            helperRatios.push_back(helper.back() / window.back());
            helperRatio = Fixed(helperRatios.back(), 2);
        }
        client.push_back(ClientRun(hosts, runFailures));
        floor.push_back(FloorRun(hosts, sequence, runFailures));
        std::string fast = "-", slow = "-", fastRatio = "-", fastCpu = "-", cpuRatio = "-";
        if (haveFping) {
            double runFpingCpu = 0;
            fpingFast.push_back(FpingRun(hosts, true, runFailures, &runFpingCpu));
            fpingCpu.push_back(runFpingCpu);
            fastCpu = Fixed(runFpingCpu, 1);
            cpuRatios.push_back(runWindowCpu / runFpingCpu);
            cpuRatio = Fixed(cpuRatios.back(), 3);
            fast = Fixed(fpingFast.back(), 1);
            fpingRatios.push_back(window.back() / fpingFast.back());
            fastRatio = Fixed(fpingRatios.back(), 3);
            if (viaPing) {
                pingFpingRatios.push_back(overPing.back() / fpingFast.back());
                pingFpingRatio = Fixed(pingFpingRatios.back(), 3);
            }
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
        pingFailures += runPingFailures;
        helperFailures += runHelperFailures;
        table.Row({std::to_string(r), Fixed(window.back(), 1), overPingCell, overHelper, Fixed(client.back(), 1),
                   Fixed(floor.back(), 1), fast, slow, Fixed(floorRatios.back(), 2), fastRatio, pingFpingRatio,
                   helperRatio, helperFpingRatio, Fixed(runWindowCpu, 1), fastCpu, cpuRatio,
                   std::to_string(runFailures), viaPing ? std::to_string(runPingFailures) : "-",
                   viaHelper ? std::to_string(runHelperFailures) : "-"});
    }
    const auto medianOrDash = [](const std::vector<double>& AValues, int ADigits) {
        return AValues.empty() ? std::string("-") : Fixed(Median(AValues), ADigits);
    };
    table.Row({"median", Fixed(Median(window), 1), medianOrDash(overPing, 1), medianOrDash(helper, 1),
               Fixed(Median(client), 1), Fixed(Median(floor), 1), medianOrDash(fpingFast, 1),
               medianOrDash(fpingDefault, 1), Fixed(Median(floorRatios), 2), medianOrDash(fpingRatios, 3),
               medianOrDash(pingFpingRatios, 3), medianOrDash(helperRatios, 2), medianOrDash(helperFpingRatios, 3),
               Fixed(Median(windowCpu), 1), medianOrDash(fpingCpu, 1), medianOrDash(cpuRatios, 3),
               std::to_string(failures), viaPing ? std::to_string(pingFailures) : "-",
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
    if (haveFping)
        std::printf(
            "RESULT ping-all window/fping -i 0 processor time median ratio %.3f (the wall ratio less the "
            "machine's other load)\n",
            Median(cpuRatios));
    if (viaPing && haveFping) {
        const double ratio = Median(pingFpingRatios);
        std::printf("RESULT ping-all window over ping socket/fping -i 0 median ratio %.3f (goal < 1): %s\n", ratio,
                    ratio < 1 && pingFailures == 0 ? "MET" : "MISSED");
    }
    // The helper's goal is the same as the others' (< 1 against fping), and
    // against the time its own rate ceiling needs for the hosts: a burst,
    // then a request every 1/kOrdersPerSecond s.
    if (viaHelper) {
        const double ceilingMs = static_cast<double>(std::max<int64_t>(hosts - TOrderRate::kOrderBurst, 0)) * 1000.0 /
                                 static_cast<double>(TOrderRate::kOrdersPerSecond);
        const double ceilingRatio = Median(helper) / ceilingMs;
        std::printf(
            "RESULT ping-all window over helper/its rate ceiling's %.0f ms median ratio %.3f (goal <= 1.1): %s\n",
            ceilingMs, ceilingRatio, ceilingRatio <= 1.1 && helperFailures == 0 ? "MET" : "MISSED");
        std::printf("RESULT ping-all window over helper/window over raw sockets median ratio %.2f%s\n",
                    Median(helperRatios), helperFailures == 0 ? "" : " (with failures)");
        if (haveFping)
            std::printf("RESULT ping-all window over helper/fping -i 0 median ratio %.3f (goal < 1): %s\n",
                        Median(helperFpingRatios),
                        Median(helperFpingRatios) < 1 && helperFailures == 0 ? "MET" : "MISSED");
    }
    return 0;
}
