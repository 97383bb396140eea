// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Benchmark 1: one EchoExchange against the floor loop, in the same run, in
// two settings: the kernel of the namespace answers 127.0.0.1 (the answer is
// queued before the client first looks for it), and a responder in user space
// answers instead (the answer comes later, as on every real network, and the
// client protects its wait with the answer filter). Each setting is measured
// with the client over its own raw socket, and with the client in a process
// without rights (nobody, no ping sockets), which goes through the echo
// helper. Exchanges alternate in blocks so that client and floor see the same
// noise. Over the helper the floor is the raw floor plus one round trip over
// a socket pair between two processes after the same idle pause as each of
// the helper's exchanges: what a request to the helper and its reply must
// cost at least. Beside it, the helper driven straight over its channel
// from the same child (no echo client between) shows what the helper costs
// and what the window's side adds. With --ipv6 the same with ::1 over ICMPv6,
// against the raw ICMPv6 floor, the kernel answering (the responder in user
// space and the direct drive of the helper speak IPv4 only).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "AccessProbe.h"
#include "AnswerFilterCount.h"
#include "DirectHelper.h"
#include "FloorExchange.h"
#include "IdIcmpClient.h"
#include "NetworkGuard.h"
#include "PairRoundTrip.h"
#include "Samples.h"
#include "ScopedSysctl.h"
#include "UnprivilegedWorker.h"
#include "UserSpaceResponder.h"

namespace {

constexpr double kGoalRatio = 1.3;
constexpr double kGoalHelperRatio = 1.3;
constexpr int kBlock = 500;
// Late enough that the client's first look finds nothing, short enough that
// the cost of what the client does around its wait stays visible.
constexpr int kAnswerDelayUs = 20;
// The helper sends at most 2,000 requests a second: back to back, its ceiling
// and not the exchange would be measured. A pause that is not timed keeps it
// under the ceiling, so each sample is one exchange.
constexpr int kHelperPauseUs = 600;

// Set once from the arguments, before the child starts.
bool gIpv6 = false;
constexpr uint8_t kLoopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

const char* LoopbackText() { return gIpv6 ? "::1" : "127.0.0.1"; }

bool Floor(uint16_t AIdentifier, uint16_t ASequence) {
    return gIpv6 ? FloorExchange6(kLoopback6, AIdentifier, ASequence)
                 : FloorExchange(0x7F000001, AIdentifier, ASequence);
}

struct TRun {
    std::vector<double> Client, Floor, Pair, Direct;
    int Failures = 0;
    long FiltersAttached = 0;  // by the client, in this process
};

// Runs ACount exchanges of the client under test, adding one time per
// exchange (microseconds) and counting what did not end in an echo reply.
using TClientBlock = std::function<void(int ACount, std::vector<double>& ASamples, int& AFailures)>;

TClientBlock InProcessClient(TIdIcmpClient& AClient) {
    return [&AClient](int ACount, std::vector<double>& ASamples, int& AFailures) {
        for (int i = 0; i < ACount; ++i) {
            const auto start = TClock::now();
            try {
                AClient.EchoExchange();
            } catch (const std::exception&) {
                ++AFailures;
            }
            ASamples.push_back(MicrosecondsSince(start));
            if (AClient.LastStatus.Kind != TReplyKind::ReplyEcho) ++AFailures;
        }
    };
}

// Exchanges of a client in the unprivileged child, which has no socket of
// its own and goes through the echo helper.
TWorkerResult HelperExchanges(int ACount) {
    static TIdIcmpClient client;
    client.Host = LoopbackText();
    client.ReceiveTimeout = 1000;
    TWorkerResult result;
    result.Samples.reserve(static_cast<size_t>(ACount));
    for (int i = 0; i < ACount; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(kHelperPauseUs));
        InProcessClient(client)(1, result.Samples, result.Failures);
    }
    return result;
}

constexpr int kHelperJob = kProbeJob + 1;
constexpr int kDirectJob = kProbeJob + 2;

// Exchanges with the helper straight over its channel, in the same child.
TWorkerResult DirectExchanges(int ACount) {
    static TDirectHelper helper;
    static uint16_t sequence = 1;
    TWorkerResult result;
    for (int i = 0; i < ACount; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(kHelperPauseUs));
        const double took = helper.Running() ? helper.Exchange(sequence++) : -1;
        if (took < 0) ++result.Failures;
        result.Samples.push_back(took);
    }
    return result;
}

TClientBlock HelperClient(TUnprivilegedWorker& AWorker) {
    return [&AWorker](int ACount, std::vector<double>& ASamples, int& AFailures) {
        const TWorkerResult result = AWorker.Run(kHelperJob, ACount);
        ASamples.insert(ASamples.end(), result.Samples.begin(), result.Samples.end());
        AFailures += result.Failures;
    };
}

// Over the helper: the socket-pair round trips that join the floor, and the
// child that also drives the helper directly.
struct THelperFloor {
    TPairRoundTrip& Pair;
    TUnprivilegedWorker& Worker;
};

TRun MeasureRun(const TClientBlock& AClient, const THelperFloor* AHelper, int ACount, uint16_t& ASequence) {
    TRun run;
    run.Client.reserve(ACount);
    run.Floor.reserve(ACount);
    const auto identifier = static_cast<uint16_t>(getpid() ^ 0x5A5A);
    // Half a block of round trips over the pair. Between the client's helper
    // and the one driven directly they keep each side's socket quiet: both
    // send under identifier 0, and a helper whose socket is still open to
    // answers reads the other's too.
    const auto pairs = [&](int ACountOfPairs) {
        for (int i = 0; AHelper && i < ACountOfPairs; ++i) {
            const double roundTrip = AHelper->Pair.Measure(kHelperPauseUs);
            if (roundTrip < 0) ++run.Failures;
            run.Pair.push_back(roundTrip);
        }
    };
    for (int done = 0; done < ACount; done += kBlock) {
        const int block = std::min(kBlock, ACount - done);
        const long attachedBefore = AnswerFiltersAttached();
        AClient(block, run.Client, run.Failures);
        run.FiltersAttached += AnswerFiltersAttached() - attachedBefore;
        pairs(block / 2);
        for (int i = 0; i < block; ++i) {
            const auto start = TClock::now();
            if (!Floor(identifier, ASequence++)) ++run.Failures;
            run.Floor.push_back(MicrosecondsSince(start));
        }
        if (!AHelper) continue;
        if (gIpv6) {
            pairs(block - block / 2);
            continue;
        }
        const TWorkerResult direct = AHelper->Worker.Run(kDirectJob, block);
        run.Direct.insert(run.Direct.end(), direct.Samples.begin(), direct.Samples.end());
        run.Failures += direct.Failures;
        pairs(block - block / 2);
    }
    return run;
}

std::string Percent(long APart, long AWhole) {
    return Fixed(AWhole > 0 ? 100.0 * static_cast<double>(APart) / static_cast<double>(AWhole) : 0, 1) + " %";
}

// Prints the table of one setting and its RESULT line. The answer filters
// are counted only for a client in this process.
void MeasureSetting(const char* ATitle, const char* AResultName, const TClientBlock& AClient, bool AInProcess,
                    const THelperFloor* AHelper, int ACount, int ARuns, double AGoal) {
    uint16_t sequence = 1;
    MeasureRun(AClient, AHelper, 1000, sequence);  // warm caches and the kernel's socket slabs

    std::printf("%s: %d exchanges per run, %d runs (microseconds)\n", ATitle, ACount, ARuns);
    TTable table({"run", "client median", "client p99", "floor median", "floor p99", "pair median", "pair p99",
                  "direct median", AHelper ? "client/(floor+pair)" : "client/floor", "answer filter attached",
                  "failures"});
    std::vector<double> clientMedians, floorMedians, pairMedians, directMedians, clientP99s, floorP99s, pairP99s,
        ratios;
    int failures = 0;
    long attached = 0;
    const auto helperCell = [&](double AValue) { return AHelper ? Fixed(AValue, 2) : std::string("-"); };
    // The helper is driven directly over IPv4 only.
    const auto directCell = [&](double AValue) { return gIpv6 ? std::string("-") : helperCell(AValue); };
    for (int r = 1; r <= ARuns; ++r) {
        const TRun run = MeasureRun(AClient, AHelper, ACount, sequence);
        clientMedians.push_back(Median(run.Client));
        floorMedians.push_back(Median(run.Floor));
        pairMedians.push_back(Median(run.Pair));
        directMedians.push_back(Median(run.Direct));
        clientP99s.push_back(Quantile(run.Client, 0.99));
        floorP99s.push_back(Quantile(run.Floor, 0.99));
        pairP99s.push_back(Quantile(run.Pair, 0.99));
        ratios.push_back(clientMedians.back() / (floorMedians.back() + pairMedians.back()));
        failures += run.Failures;
        attached += run.FiltersAttached;
        table.Row({std::to_string(r), Fixed(clientMedians.back(), 2), Fixed(clientP99s.back(), 2),
                   Fixed(floorMedians.back(), 2), Fixed(floorP99s.back(), 2), helperCell(pairMedians.back()),
                   helperCell(pairP99s.back()), directCell(directMedians.back()), Fixed(ratios.back(), 3),
                   AInProcess ? Percent(run.FiltersAttached, ACount) : "-", std::to_string(run.Failures)});
    }
    const std::string allAttached = AInProcess ? Percent(attached, ACount * ARuns) + " (all)" : "-";
    table.Row({"median", Fixed(Median(clientMedians), 2), Fixed(Median(clientP99s), 2), Fixed(Median(floorMedians), 2),
               Fixed(Median(floorP99s), 2), helperCell(Median(pairMedians)), helperCell(Median(pairP99s)),
               directCell(Median(directMedians)), Fixed(Median(ratios), 3), allAttached, std::to_string(failures)});
    table.Print();
    const double ratio = Median(ratios);
    std::printf("RESULT %s client/%s median ratio %.3f (goal <= %.1f): %s\n\n", AResultName,
                AHelper ? "(floor+pair)" : "floor", ratio, AGoal, ratio <= AGoal && failures == 0 ? "MET" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    int count = 10000;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc) count = std::atoi(argv[++i]);
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::atoi(argv[++i]);
        if (std::strcmp(argv[i], "--ipv6") == 0) gIpv6 = true;
    }
    if (SkipWithoutPrivateRawNetwork("Echo exchange")) return 0;
    // No ping sockets for anyone in this namespace, so that the child has no
    // way but the helper. Set before the child starts; it checks.
    const TScopedSysctl noPingSockets("/proc/sys/net/ipv4/ping_group_range", "1 0");
    TPairRoundTrip pair;
    TUnprivilegedWorker worker([](int AKind, int ACount) {
        if (AKind == kProbeJob) return ProbeJob();
        return AKind == kDirectJob ? DirectExchanges(ACount) : HelperExchanges(ACount);
    });
    const bool viaHelper =
        noPingSockets.Holds() && pair.Running() && ChildColumnRuns(worker, TIcmpAccess::Helper, "Echo exchange");
    if (!noPingSockets.Holds())
        std::printf("Echo exchange over the echo helper: SKIPPED: cannot refuse ping sockets\n");

    const THelperFloor helperFloor{pair, worker};
    TIdIcmpClient client;
    client.Host = LoopbackText();
    client.ReceiveTimeout = 1000;
    const std::string with = std::string("Echo exchange with ") + LoopbackText();
    const std::string suffix = gIpv6 ? "-ipv6" : "";
    MeasureSetting((with + ", answered by the kernel").c_str(), ("echo-exchange" + suffix).c_str(),
                   InProcessClient(client), true, nullptr, count, runs, kGoalRatio);
    if (viaHelper)
        MeasureSetting((with + " over the echo helper, answered by the kernel").c_str(),
                       ("echo-exchange-helper" + suffix).c_str(), HelperClient(worker), false, &helperFloor, count,
                       runs, kGoalHelperRatio);
    if (gIpv6) return 0;

    const TScopedSysctl ignoreEchoes("/proc/sys/net/ipv4/icmp_echo_ignore_all", "1");
    const TUserSpaceResponder responder(kAnswerDelayUs);
    if (!ignoreEchoes.Holds() || !responder.Running()) {
        std::printf(
            "Echo exchange with a responder in user space: SKIPPED: cannot turn off the kernel's answers or "
            "start the responder\n");
        return 0;
    }
    const std::string title = "Echo exchange with 127.0.0.1, answered " + std::to_string(kAnswerDelayUs) +
                              " us late by a responder in user space";
    MeasureSetting(title.c_str(), "echo-exchange-late-answer", InProcessClient(client), true, nullptr, count, runs,
                   kGoalRatio);
    if (viaHelper)
        MeasureSetting((title + ", over the echo helper").c_str(), "echo-exchange-helper-late-answer",
                       HelperClient(worker), false, &helperFloor, count, runs, kGoalHelperRatio);
    return 0;
}
