// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
//
// A long list of silent hosts (10.64.0.1 on, behind the router of
// bench/routed-lan.sh that drops their requests): the echo engine driven as
// Ping All drives it (TEchoBatch, list order, one exchange per host, the
// window's time-out), without the window, whose log grows with the list by
// design. Samples this process's resident memory and open descriptors along
// the run, which stay flat when the requests in flight are bounded, and gives
// hosts per second against fping's default pace on a slice of the same list.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <unistd.h>

#include "EchoBatch.h"
#include "FloorExchange.h"
#include "IdIcmpClient.h"
#include "RoutedLan.h"
#include "Samples.h"
#include "Subprocess.h"

namespace {

constexpr int kTimeoutMs = 3000;

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

int OpenDescriptors() {
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr) return -1;
    int count = 0;
    while (const dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.') ++count;
    closedir(folder);
    return count - 1;  // the listing's own
}

struct TSample {
    int Hosts = 0;
    double Seconds = 0;
    long RssKb = 0;
    int Descriptors = 0;
    size_t InFlight = 0;
};

// Hosts per second of fping on the first AHosts addresses, with AOptions.
double FpingHostsPerSecond(int AHosts, const std::vector<std::string>& AOptions, double& AWallMs, int& AFailures) {
    char path[] = "/tmp/quorvane-silent-XXXXXX";
    const int handle = mkstemp(path);
    if (handle < 0) return 0;
    close(handle);
    {
        std::ofstream list(path);
        for (int i = 0; i < AHosts; ++i) list << SilentAddress(i) << '\n';
    }
    std::vector<std::string> arguments = {"fping", "-q"};
    arguments.insert(arguments.end(), AOptions.begin(), AOptions.end());
    arguments.insert(arguments.end(), {"-f", path});
    const TSubprocessRun run = RunSubprocess(arguments);
    unlink(path);
    if (!run.Started || run.ExitCode != 1) ++AFailures;  // 1: none answered, as none should
    AWallMs = run.WallMs;
    return AHosts / (run.WallMs / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
    int hosts = 20000;
    int fpingHosts = 1000;
    int every = 1000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--hosts") == 0) hosts = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--fping-hosts") == 0) fpingHosts = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--sample-every") == 0) every = std::atoi(argv[i + 1]);
    }
    std::string why = WhyNotRoutedLan();
    if (why.empty()) why = RawSocketsUnavailable();
    if (hosts < 1 || hosts > 262000 || every < 1) why = "--hosts must be 1 .. 262000, --sample-every at least 1";
    if (!why.empty()) {
        std::printf("Silent hosts: SKIPPED: %s\n", why.c_str());
        return 0;
    }

    TIdIcmpClient client;
    client.ReceiveTimeout = kTimeoutMs;
    int answered = 0, failures = 0;
    client.OnReply = [&answered](TComponent*, const TReplyStatus& AStatus) {
        if (AStatus.ByteCount != 0) ++answered;
    };
    std::vector<TSample> samples;
    double sliceSeconds = 0;  // when the first fpingHosts were done, for a comparison on the same slice
    samples.push_back({0, 0, ResidentKb(), OpenDescriptors(), 0});
    const auto start = TClock::now();
    {
        TEchoBatch batch(client, [hosts](size_t AIndex, std::string& AAddress) {
            if (AIndex >= static_cast<size_t>(hosts)) return false;
            AAddress = SilentAddress(static_cast<int>(AIndex));
            return true;
        });
        for (int i = 0; i < hosts; ++i) {
            try {
                batch.Exchange(static_cast<size_t>(i), SilentAddress(i));
            } catch (const std::exception&) {
                ++failures;
            }
            if (i + 1 == fpingHosts) sliceSeconds = MillisecondsSince(start) / 1000.0;
            if ((i + 1) % every == 0 || i + 1 == hosts)
                samples.push_back({i + 1, MillisecondsSince(start) / 1000.0, ResidentKb(), OpenDescriptors(),
                                   client.RawSocket.InFlightCount()});
        }
    }
    const double seconds = MillisecondsSince(start) / 1000.0;

    std::printf("Ping All's engine (raw socket, time-out %d ms) over %d silent hosts %s .. %s, sampled every %d "
                "hosts\n",
                kTimeoutMs, hosts, SilentAddress(0).c_str(), SilentAddress(hosts - 1).c_str(), every);
    TTable table({"hosts done", "seconds", "hosts/s since last", "resident kB", "open descriptors", "in flight"});
    for (size_t k = 0; k < samples.size(); ++k) {
        const TSample& sample = samples[k];
        std::string rate = "-";
        if (k > 0 && sample.Seconds > samples[k - 1].Seconds)
            rate = Fixed((sample.Hosts - samples[k - 1].Hosts) / (sample.Seconds - samples[k - 1].Seconds), 1);
        table.Row({std::to_string(sample.Hosts), Fixed(sample.Seconds, 2), rate, std::to_string(sample.RssKb),
                   std::to_string(sample.Descriptors), std::to_string(sample.InFlight)});
    }
    table.Print();

    // Flat: after the first sample of the run (the window of requests in
    // flight filled), memory and descriptors no longer grow with the list.
    long rssLow = samples[1].RssKb, rssHigh = samples[1].RssKb;
    int fdLow = samples[1].Descriptors, fdHigh = samples[1].Descriptors;
    for (size_t k = 1; k < samples.size(); ++k) {
        rssLow = std::min(rssLow, samples[k].RssKb);
        rssHigh = std::max(rssHigh, samples[k].RssKb);
        fdLow = std::min(fdLow, samples[k].Descriptors);
        fdHigh = std::max(fdHigh, samples[k].Descriptors);
    }
    const TSample& first = samples[1];
    const TSample& last = samples.back();
    const double steady =
        last.Seconds > first.Seconds ? (last.Hosts - first.Hosts) / (last.Seconds - first.Seconds) : 0;
    std::printf("Before the run: %ld kB resident, %d descriptors. Run: %.1f s, %.1f hosts/s overall, %.1f hosts/s "
                "after the first %d; %d answered (should be 0), %d raised\n",
                samples[0].RssKb, samples[0].Descriptors, seconds, hosts / seconds, steady, first.Hosts, answered,
                failures);

    double fpingDefaultMs = 0, fpingOneTryMs = 0;
    int fpingFailures = 0;
    double fpingDefault = 0, fpingOneTry = 0;
    if (ProgramAvailable("fping") && fpingHosts > 0) {
        fpingDefault = FpingHostsPerSecond(fpingHosts, {}, fpingDefaultMs, fpingFailures);
        fpingOneTry = FpingHostsPerSecond(fpingHosts, {"-t", "3000", "-r", "0"}, fpingOneTryMs, fpingFailures);
        std::printf("fping -q with its defaults (retries included) over the first %d: %.1f s, %.1f hosts/s; "
                    "fping -q -t 3000 -r 0: %.1f s, %.1f hosts/s%s\n",
                    fpingHosts, fpingDefaultMs / 1000, fpingDefault, fpingOneTryMs / 1000, fpingOneTry,
                    fpingFailures == 0 ? "" : " (with failures)");
    } else {
        std::printf("fping not found in PATH (or --fping-hosts 0): no comparison\n");
    }

    const bool clean = answered == 0 && failures == 0;
    std::printf("RESULT silent-hosts %d hosts: resident memory %ld .. %ld kB, open descriptors %d .. %d after the "
                "first %d hosts (flat)%s\n",
                hosts, rssLow, rssHigh, fdLow, fdHigh, first.Hosts, clean ? "" : " (with failures)");
    if (fpingDefault > 0) {
        std::printf("RESULT silent-hosts %.1f hosts/s after the first %d, fping default %.1f hosts/s: ratio %.1f "
                    "(fping -t 3000 -r 0: %.1f hosts/s)\n",
                    steady, first.Hosts, fpingDefault, steady / fpingDefault, fpingOneTry);
        // The same slice, tail of time-outs included on both sides.
        if (sliceSeconds > 0)
            std::printf("RESULT silent-hosts first %d hosts in %.2f s, fping default %.2f s (ratio %.3f), fping -t "
                        "3000 -r 0 %.2f s (ratio %.3f)\n",
                        fpingHosts, sliceSeconds, fpingDefaultMs / 1000, sliceSeconds * 1000 / fpingDefaultMs,
                        fpingOneTryMs / 1000, sliceSeconds * 1000 / fpingOneTryMs);
    }
    return 0;
}
