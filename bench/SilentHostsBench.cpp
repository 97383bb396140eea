// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
//
// A long list of silent hosts (10.64.0.1 on, behind the router of
// bench/routed-lan.sh that drops their requests): the echo engine driven as
// Ping All drives it (TEchoBatch, list order, one exchange per host, the
// window's time-out), without the window, whose log grows with the list by
// design. Samples the resident memory and open descriptors of the process
// that runs it along the run (and the echo helper's memory), which stay flat
// when the requests in flight are bounded, and gives hosts per second against
// fping's default pace on a slice of the same list. --kind raw (in this
// process), ping or helper (in a child that runs as nobody).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "AccessProbe.h"
#include "EchoBatch.h"
#include "FloorExchange.h"
#include "IdIcmpClient.h"
#include "RoutedLan.h"
#include "Samples.h"
#include "ScopedSysctl.h"
#include "Subprocess.h"
#include "UnprivilegedWorker.h"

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

// The resident memory of this process's children, summed (the echo helper,
// when the run goes through it); -1 when it has none.
long ChildrenResidentKb() {
    long total = -1;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return total;
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        std::ifstream children(std::string("/proc/self/task/") + task->d_name + "/children");
        int child = 0;
        while (children >> child) {
            std::ifstream status("/proc/" + std::to_string(child) + "/status");
            std::string line;
            while (std::getline(status, line))
                if (line.rfind("VmRSS:", 0) == 0) total = std::max(total, 0L) + std::atol(line.c_str() + 6);
        }
    }
    closedir(tasks);
    return total;
}

struct TSample {
    double Hosts = 0;
    double Seconds = 0;
    double RssKb = 0;
    double Descriptors = 0;
    double InFlight = 0;
    double ChildrenRssKb = -1;
};
constexpr size_t kSampleFields = sizeof(TSample) / sizeof(double);

// One run of the engine as Ping All drives it over the first AHosts silent
// hosts, sampled every AEvery hosts. Handed back as the worker hands back
// figures: the samples' fields one after another, then the seconds at
// which the first ASliceHosts were done, the hosts answered and the
// exchanges that raised.
TWorkerResult SilentRun(int AHosts, int AEvery, int ASliceHosts) {
    TIdIcmpClient client;
    client.ReceiveTimeout = kTimeoutMs;
    int answered = 0, failures = 0;
    client.OnReply = [&answered](TComponent*, const TReplyStatus& AStatus) {
        if (AStatus.ByteCount != 0) ++answered;
    };
    std::vector<TSample> samples;
    double sliceSeconds = 0;
    samples.push_back({0, 0, static_cast<double>(ResidentKb()), static_cast<double>(OpenDescriptors()), 0,
                       static_cast<double>(ChildrenResidentKb())});
    const auto start = TClock::now();
    {
        TEchoBatch batch(client, [AHosts](size_t AIndex, std::string& AAddress) {
            if (AIndex >= static_cast<size_t>(AHosts)) return false;
            AAddress = SilentAddress(static_cast<int>(AIndex));
            return true;
        });
        for (int i = 0; i < AHosts; ++i) {
            try {
                batch.Exchange(static_cast<size_t>(i), SilentAddress(i));
            } catch (const std::exception&) {
                ++failures;
            }
            if (i + 1 == ASliceHosts) sliceSeconds = MillisecondsSince(start) / 1000.0;
            if ((i + 1) % AEvery == 0 || i + 1 == AHosts)
                samples.push_back({static_cast<double>(i + 1), MillisecondsSince(start) / 1000.0,
                                   static_cast<double>(ResidentKb()), static_cast<double>(OpenDescriptors()),
                                   static_cast<double>(client.Engine.InFlightCount()),
                                   static_cast<double>(ChildrenResidentKb())});
        }
    }
    TWorkerResult result;
    for (const TSample& sample : samples)
        result.Samples.insert(result.Samples.end(), {sample.Hosts, sample.Seconds, sample.RssKb, sample.Descriptors,
                                                     sample.InFlight, sample.ChildrenRssKb});
    result.Samples.insert(result.Samples.end(),
                          {sliceSeconds, static_cast<double>(answered), static_cast<double>(failures)});
    return result;
}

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
    std::string kind = "raw";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--hosts") == 0) hosts = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--fping-hosts") == 0) fpingHosts = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--sample-every") == 0) every = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--kind") == 0) kind = argv[i + 1];
    }
    std::string why = WhyNotRoutedLan();
    if (why.empty()) why = RawSocketsUnavailable();
    if (hosts < 1 || hosts > 262000 || every < 1) why = "--hosts must be 1 .. 262000, --sample-every at least 1";
    if (kind != "raw" && kind != "ping" && kind != "helper") why = "--kind must be raw, ping or helper";
    const TIcmpAccess access = kind == "raw"    ? TIcmpAccess::Raw
                               : kind == "ping" ? TIcmpAccess::Datagram
                                                : TIcmpAccess::Helper;
    if (!why.empty()) {
        std::printf("Silent hosts over the %s: SKIPPED: %s\n", AccessName(access), why.c_str());
        return 0;
    }

    // Over a ping socket or the helper the engine runs in a child as nobody
    // (ping sockets granted to its group, or no socket at all); over a raw
    // socket in this process. The child starts before this process has threads.
    const TScopedSysctl pingGroup("/proc/sys/net/ipv4/ping_group_range", TUnprivilegedWorker::kPingGroupRange);
    std::unique_ptr<TUnprivilegedWorker> worker;
    if (access != TIcmpAccess::Raw) {
        worker = std::make_unique<TUnprivilegedWorker>(
            [every, fpingHosts](int AKind, int AHosts) {
                return AKind == kProbeJob ? ProbeJob() : SilentRun(AHosts, every, fpingHosts);
            },
            access == TIcmpAccess::Datagram ? TWorkerSockets::PingSockets : TWorkerSockets::None);
        if (!pingGroup.Holds()) {
            std::printf("Silent hosts over the %s: SKIPPED: cannot set ping_group_range\n", AccessName(access));
            return 0;
        }
        if (!ChildColumnRuns(*worker, access, "Silent hosts")) return 0;
    }

    const auto start = TClock::now();
    const TWorkerResult run = worker ? worker->Run(kProbeJob + 1, hosts) : SilentRun(hosts, every, fpingHosts);
    const double seconds = MillisecondsSince(start) / 1000.0;
    if (run.Samples.size() < 2 * kSampleFields + 3 || (run.Samples.size() - 3) % kSampleFields != 0) {
        std::printf("Silent hosts over the %s: the run gave no figures (child ended?)\n", AccessName(access));
        return 0;
    }
    std::vector<TSample> samples;
    for (size_t k = 0; k + 3 < run.Samples.size(); k += kSampleFields) {
        const double* field = &run.Samples[k];
        samples.push_back({field[0], field[1], field[2], field[3], field[4], field[5]});
    }
    const double sliceSeconds = run.Samples[run.Samples.size() - 3];
    const int answered = static_cast<int>(run.Samples[run.Samples.size() - 2]);
    const int failures = static_cast<int>(run.Samples.back());

    std::printf(
        "Ping All's engine (%s%s, time-out %d ms) over %d silent hosts %s .. %s, sampled every %d "
        "hosts\n",
        AccessName(access), worker ? ", in a child as nobody" : "", kTimeoutMs, hosts, SilentAddress(0).c_str(),
        SilentAddress(hosts - 1).c_str(), every);
    TTable table({"hosts done", "seconds", "hosts/s since last", "resident kB", "open descriptors", "in flight",
                  "its children's resident kB"});
    for (size_t k = 0; k < samples.size(); ++k) {
        const TSample& sample = samples[k];
        std::string rate = "-";
        if (k > 0 && sample.Seconds > samples[k - 1].Seconds)
            rate = Fixed((sample.Hosts - samples[k - 1].Hosts) / (sample.Seconds - samples[k - 1].Seconds), 1);
        table.Row({Fixed(sample.Hosts, 0), Fixed(sample.Seconds, 2), rate, Fixed(sample.RssKb, 0),
                   Fixed(sample.Descriptors, 0), Fixed(sample.InFlight, 0),
                   sample.ChildrenRssKb < 0 ? "-" : Fixed(sample.ChildrenRssKb, 0)});
    }
    table.Print();

    // Flat: after the first sample of the run (the window of requests in
    // flight filled), memory and descriptors no longer grow with the list.
    // Judged against a bound well below what the list would cost if its
    // hosts were kept (a few hundred bytes each).
    constexpr double kFlatKb = 1024;
    double rssLow = samples[1].RssKb, rssHigh = rssLow, fdLow = samples[1].Descriptors, fdHigh = fdLow;
    double childLow = samples[1].ChildrenRssKb, childHigh = childLow;
    for (size_t k = 1; k < samples.size(); ++k) {
        rssLow = std::min(rssLow, samples[k].RssKb);
        rssHigh = std::max(rssHigh, samples[k].RssKb);
        fdLow = std::min(fdLow, samples[k].Descriptors);
        fdHigh = std::max(fdHigh, samples[k].Descriptors);
        childLow = std::min(childLow, samples[k].ChildrenRssKb);
        childHigh = std::max(childHigh, samples[k].ChildrenRssKb);
    }
    const bool flat = rssHigh - rssLow <= kFlatKb && fdHigh - fdLow <= 1 && childHigh - childLow <= kFlatKb;
    const TSample& first = samples[1];
    const TSample& last = samples.back();
    const double steady =
        last.Seconds > first.Seconds ? (last.Hosts - first.Hosts) / (last.Seconds - first.Seconds) : 0;
    std::printf(
        "Before the run: %.0f kB resident, %.0f descriptors. Run: %.1f s (%.1f s with the child's start), "
        "%.1f hosts/s overall, %.1f hosts/s after the first %.0f; %d answered (should be 0), %d raised\n",
        samples[0].RssKb, samples[0].Descriptors, last.Seconds, seconds, last.Hosts / last.Seconds, steady, first.Hosts,
        answered, failures);

    double fpingDefaultMs = 0, fpingOneTryMs = 0;
    int fpingFailures = 0;
    double fpingDefault = 0, fpingOneTry = 0;
    if (ProgramAvailable("fping") && fpingHosts > 0) {
        fpingDefault = FpingHostsPerSecond(fpingHosts, {}, fpingDefaultMs, fpingFailures);
        fpingOneTry = FpingHostsPerSecond(fpingHosts, {"-t", "3000", "-r", "0"}, fpingOneTryMs, fpingFailures);
        std::printf(
            "fping -q with its defaults (retries included) over the first %d: %.1f s, %.1f hosts/s; "
            "fping -q -t 3000 -r 0: %.1f s, %.1f hosts/s%s\n",
            fpingHosts, fpingDefaultMs / 1000, fpingDefault, fpingOneTryMs / 1000, fpingOneTry,
            fpingFailures == 0 ? "" : " (with failures)");
    } else {
        std::printf("fping not found in PATH (or --fping-hosts 0): no comparison\n");
    }

    const bool clean = answered == 0 && failures == 0;
    const std::string helperMemory =
        childLow < 0 ? std::string() : ", the helper's " + Fixed(childLow, 0) + " .. " + Fixed(childHigh, 0) + " kB";
    std::printf(
        "RESULT silent-hosts over the %s, %d hosts: resident memory %.0f .. %.0f kB, open descriptors %.0f .. "
        "%.0f%s after the first %.0f hosts: %s%s\n",
        AccessName(access), hosts, rssLow, rssHigh, fdLow, fdHigh, helperMemory.c_str(), first.Hosts,
        flat ? "flat" : "NOT FLAT", clean ? "" : " (with failures)");
    if (fpingDefault > 0) {
        std::printf(
            "RESULT silent-hosts over the %s: %.1f hosts/s after the first %.0f, fping default %.1f hosts/s: "
            "ratio %.1f (fping -t 3000 -r 0: %.1f hosts/s)\n",
            AccessName(access), steady, first.Hosts, fpingDefault, steady / fpingDefault, fpingOneTry);
        // The same slice, tail of time-outs included on both sides.
        if (sliceSeconds > 0)
            std::printf(
                "RESULT silent-hosts over the %s: first %d hosts in %.2f s, fping default %.2f s (ratio %.3f), fping "
                "-t "
                "3000 -r 0 %.2f s (ratio %.3f)\n",
                AccessName(access), fpingHosts, sliceSeconds, fpingDefaultMs / 1000,
                sliceSeconds * 1000 / fpingDefaultMs, fpingOneTryMs / 1000, sliceSeconds * 1000 / fpingOneTryMs);
    }
    return 0;
}
