// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Benchmark 5: time-out precision, at 300 ms and at the 3000 ms the program
// uses. With echo requests ignored by the kernel, an exchange must end no
// earlier than its ReceiveTimeout and, at the median, within the limit + 0.1%
// + 2 ms (the kernel's timer slack). The wall time around EchoExchange is
// measured with the steady clock, since RoundTripMs has millisecond steps; a
// plain poll() of the same limit on an idle raw socket, measured the same way
// in the same run, shows the kernel's own delay.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "IdIcmpClient.h"
#include "NetworkGuard.h"
#include "Samples.h"
#include "ScopedSysctl.h"

namespace {

double PollFloor(int ALimitMs) {
    const int fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    pollfd entry{fd, POLLIN, 0};
    const auto start = TClock::now();
    (void)poll(&entry, 1, ALimitMs);
    const double ms = MillisecondsSince(start);
    close(fd);
    return ms;
}

// ACount exchanges that time out after ALimitMs, each followed by a plain poll
// of the same limit; prints the table and the RESULT line.
void MeasureLimit(int ALimitMs, int ACount) {
    const double goalMedianMs = ALimitMs + ALimitMs * 0.001 + 2.0;
    TIdIcmpClient client;
    client.Host = "127.0.0.1";
    client.ReceiveTimeout = ALimitMs;
    std::vector<double> wall, roundTrip, floor;
    int answered = 0;
    for (int i = 0; i < ACount; ++i) {
        const auto start = TClock::now();
        try {
            client.EchoExchange();
        } catch (const std::exception&) {
            ++answered;  // anything but a time-out spoils the figure
        }
        wall.push_back(MillisecondsSince(start));
        roundTrip.push_back(client.LastStatus.RoundTripMs);
        if (client.LastStatus.Kind != TReplyKind::ReplyTimedOut) ++answered;
        floor.push_back(PollFloor(ALimitMs));
    }

    std::printf("Time-out precision: ReceiveTimeout %d ms, echoes ignored, %d exchanges (milliseconds)\n", ALimitMs,
                ACount);
    TTable table({"figure", "min", "median", "max", "median over the limit"});
    const auto row = [&](const char* AName, const std::vector<double>& AValues) {
        table.Row({AName, Fixed(Quantile(AValues, 0), 3), Fixed(Median(AValues), 3), Fixed(Quantile(AValues, 1), 3),
                   Fixed(Median(AValues) - ALimitMs, 3)});
    };
    row("EchoExchange wall time", wall);
    row("RoundTripMs", roundTrip);
    row("poll() floor", floor);
    table.Print();
    const double median = Median(wall);
    const double earliest = Quantile(wall, 0);
    std::printf("exchanges not ending in a time-out: %d\n", answered);
    std::printf("RESULT time-out %d ms median %.3f ms (goal <= %.3f), earliest %.3f ms (goal >= %d): %s\n\n", ALimitMs,
                median, goalMedianMs, earliest, ALimitMs,
                median <= goalMedianMs && earliest >= ALimitMs && answered == 0 ? "MET" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    int count = 15;
    int longCount = 5;  // each costs 6 s with its poll floor
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--count") == 0) count = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--long-count") == 0) longCount = std::atoi(argv[i + 1]);
    }
    if (SkipWithoutPrivateRawNetwork("Time-out precision")) return 0;

    const TScopedSysctl ignoreEchoes("/proc/sys/net/ipv4/icmp_echo_ignore_all", "1");
    if (!ignoreEchoes.Holds()) {
        std::printf("Time-out precision: SKIPPED: cannot turn off the kernel's answers to echo requests\n");
        return 0;
    }
    MeasureLimit(300, count);
    MeasureLimit(3000, longCount);
    return 0;
}
