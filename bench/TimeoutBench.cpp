// Benchmark 5: time-out precision. With echo requests ignored by the kernel,
// an exchange with a 300 ms ReceiveTimeout must end no earlier than 300 ms and,
// at the median, within 300 ms + 0.1% + 2 ms (the kernel's timer slack). The
// wall time around EchoExchange is measured with the steady clock, since
// RoundTripMs has millisecond steps; a plain poll() of 300 ms on an idle raw
// socket, measured the same way in the same run, shows the kernel's own delay.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "IdIcmpClient.h"
#include "NetworkGuard.h"
#include "Samples.h"

namespace {

constexpr int kLimitMs = 300;
constexpr double kGoalMedianMs = kLimitMs + kLimitMs * 0.001 + 2.0;
const char* const kIgnoreEchoes = "/proc/sys/net/ipv4/icmp_echo_ignore_all";

std::string ReadSetting(const char* APath) {
    std::ifstream in(APath);
    std::string value;
    in >> value;
    return value;
}

bool WriteSetting(const char* APath, const std::string& AValue) {
    std::ofstream out(APath);
    out << AValue << '\n';
    out.close();
    return static_cast<bool>(out) && ReadSetting(APath) == AValue;
}

double PollFloor() {
    const int fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    pollfd entry{fd, POLLIN, 0};
    const auto start = TClock::now();
    (void)poll(&entry, 1, kLimitMs);
    const double ms = MillisecondsSince(start);
    close(fd);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    int count = 15;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--count") == 0) count = std::atoi(argv[i + 1]);
    if (SkipWithoutPrivateRawNetwork("Time-out precision")) return 0;

    const std::string previous = ReadSetting(kIgnoreEchoes);
    if (!WriteSetting(kIgnoreEchoes, "1")) {
        std::printf("Time-out precision: SKIPPED: cannot set %s\n", kIgnoreEchoes);
        return 0;
    }
    TIdIcmpClient client;
    client.Host = "127.0.0.1";
    client.ReceiveTimeout = kLimitMs;
    std::vector<double> wall, roundTrip, floor;
    int answered = 0;
    for (int i = 0; i < count; ++i) {
        const auto start = TClock::now();
        try {
            client.EchoExchange();
        } catch (const std::exception&) {
            ++answered;  // anything but a time-out spoils the figure
        }
        wall.push_back(MillisecondsSince(start));
        roundTrip.push_back(client.LastStatus.RoundTripMs);
        if (client.LastStatus.Kind != TReplyKind::ReplyTimedOut) ++answered;
        floor.push_back(PollFloor());
    }
    WriteSetting(kIgnoreEchoes, previous.empty() ? "0" : previous);

    std::printf("Time-out precision: ReceiveTimeout %d ms, echoes ignored, %d exchanges (milliseconds)\n", kLimitMs,
                count);
    TTable table({"figure", "min", "median", "max", "median over the limit"});
    const auto row = [&](const char* AName, const std::vector<double>& AValues) {
        table.Row({AName, Fixed(Quantile(AValues, 0), 3), Fixed(Median(AValues), 3), Fixed(Quantile(AValues, 1), 3),
                   Fixed(Median(AValues) - kLimitMs, 3)});
    };
    row("EchoExchange wall time", wall);
    row("RoundTripMs", roundTrip);
    row("poll() floor", floor);
    table.Print();
    const double median = Median(wall);
    const double earliest = Quantile(wall, 0);
    std::printf("exchanges not ending in a time-out: %d\n", answered);
    std::printf("RESULT time-out median %.3f ms (goal <= %.3f), earliest %.3f ms (goal >= %d): %s\n", median,
                kGoalMedianMs, earliest, kLimitMs,
                median <= kGoalMedianMs && earliest >= kLimitMs && answered == 0 ? "MET" : "MISSED");
    return 0;
}
