// Benchmark 1: one EchoExchange against 127.0.0.1, against the floor loop, in
// the same run. Exchanges alternate in blocks so that both see the same noise.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "FloorExchange.h"
#include "IdIcmpClient.h"
#include "NetworkGuard.h"
#include "Samples.h"

namespace {

constexpr double kGoalRatio = 1.3;
constexpr int kBlock = 500;

struct TRun {
    std::vector<double> Client, Floor, Filtered;
    int Failures = 0;
};

TRun MeasureRun(TIdIcmpClient& AClient, int ACount, uint16_t& ASequence) {
    TRun run;
    run.Client.reserve(ACount);
    run.Floor.reserve(ACount);
    run.Filtered.reserve(ACount);
    const auto identifier = static_cast<uint16_t>(getpid());
    TFloorOptions filtered;
    filtered.EchoFilter = true;
    for (int done = 0; done < ACount; done += kBlock) {
        const int block = std::min(kBlock, ACount - done);
        for (int i = 0; i < block; ++i) {
            const auto start = TClock::now();
            try {
                AClient.EchoExchange();
            } catch (const std::exception&) {
                ++run.Failures;
            }
            run.Client.push_back(MicrosecondsSince(start));
            if (AClient.LastStatus.Kind != TReplyKind::ReplyEcho) ++run.Failures;
        }
        for (int i = 0; i < block; ++i) {
            const auto start = TClock::now();
            if (!FloorExchange(0x7F000001, identifier, ASequence++)) ++run.Failures;
            run.Floor.push_back(MicrosecondsSince(start));
        }
        for (int i = 0; i < block; ++i) {
            const auto start = TClock::now();
            if (!FloorExchange(0x7F000001, identifier, ASequence++, filtered)) ++run.Failures;
            run.Filtered.push_back(MicrosecondsSince(start));
        }
    }
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    int count = 10000;
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--count") == 0) count = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
    }
    if (SkipWithoutPrivateRawNetwork("Echo exchange")) return 0;

    TIdIcmpClient client;
    client.Host = "127.0.0.1";
    client.ReceiveTimeout = 1000;
    uint16_t sequence = 1;
    MeasureRun(client, 1000, sequence);  // warm caches and the kernel's socket slabs

    std::printf("Echo exchange with 127.0.0.1: %d exchanges per run, %d runs (microseconds)\n", count, runs);
    TTable table({"run", "client median", "client p99", "floor median", "floor p99", "filtered floor median",
                  "client/floor", "client/filtered floor", "failures"});
    std::vector<double> clientMedians, floorMedians, filteredMedians, clientP99s, floorP99s, ratios, filteredRatios;
    int failures = 0;
    for (int r = 1; r <= runs; ++r) {
        const TRun run = MeasureRun(client, count, sequence);
        clientMedians.push_back(Median(run.Client));
        floorMedians.push_back(Median(run.Floor));
        filteredMedians.push_back(Median(run.Filtered));
        clientP99s.push_back(Quantile(run.Client, 0.99));
        floorP99s.push_back(Quantile(run.Floor, 0.99));
        ratios.push_back(clientMedians.back() / floorMedians.back());
        filteredRatios.push_back(clientMedians.back() / filteredMedians.back());
        failures += run.Failures;
        table.Row({std::to_string(r), Fixed(clientMedians.back(), 2), Fixed(clientP99s.back(), 2),
                   Fixed(floorMedians.back(), 2), Fixed(floorP99s.back(), 2), Fixed(filteredMedians.back(), 2),
                   Fixed(ratios.back(), 3), Fixed(filteredRatios.back(), 3), std::to_string(run.Failures)});
    }
    table.Row({"median", Fixed(Median(clientMedians), 2), Fixed(Median(clientP99s), 2), Fixed(Median(floorMedians), 2),
               Fixed(Median(floorP99s), 2), Fixed(Median(filteredMedians), 2), Fixed(Median(ratios), 3),
               Fixed(Median(filteredRatios), 3), std::to_string(failures)});
    table.Print();
    const double ratio = Median(ratios);
    std::printf("RESULT echo-exchange client/floor median ratio %.3f (goal <= %.1f): %s\n", ratio, kGoalRatio,
                ratio <= kGoalRatio && failures == 0 ? "MET" : "MISSED");
    return 0;
}
