// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// quorvane-ping: the host list pinged from a script or a cron job, or
// exported as targets for a monitoring system. Exit status 0: every host On;
// 1: some host Off; 2: the command could not run as asked.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "FileOps.h"
#include "IdIcmpClient.h"
#include "ListSource.h"
#include "PingFormats.h"
#include "PingOptions.h"
#include "PingRun.h"

namespace {

constexpr int kAllOn = 0;
constexpr int kSomeOff = 1;
constexpr int kCannotRun = 2;

void Write(std::FILE* AStream, const std::string& AText) {
    std::fwrite(AText.data(), 1, AText.size(), AStream);
    std::fflush(AStream);
}

int Refuse(const std::string& AMessage) {
    Write(stderr, AMessage.back() == '\n' ? AMessage : AMessage + "\n");
    return kCannotRun;
}

// "hosts done / total" on standard error while a run lasts, when standard
// error is a terminal; the line is wiped before a result line and at the end.
class TProgress {
public:
    explicit TProgress(size_t ATotal) : FTotal(ATotal), FShow(isatty(STDERR_FILENO) == 1) {}
    ~TProgress() { Wipe(); }
    void Done(size_t ACount) { FDone = ACount; }
    void Tick() {
        if (!FShow) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - FLastShown < std::chrono::milliseconds(250)) return;
        FLastShown = now;
        Write(stderr, "\r\033[K" + std::to_string(FDone) + " / " + std::to_string(FTotal) + " hosts");
        FShown = true;
    }
    void Wipe() {
        if (!FShown) return;
        Write(stderr, "\r\033[K");
        FShown = false;
    }

private:
    size_t FTotal;
    size_t FDone = 0;
    bool FShow;
    bool FShown = false;
    std::chrono::steady_clock::time_point FLastShown = std::chrono::steady_clock::now();
};

int Export(const TPingOptions& AOptions, const std::vector<TListHost>& AHosts) {
    const TExport exported =
        AOptions.Command == TPingCommand::ExportPrometheus ? ExportPrometheus(AHosts) : ExportSmokeping(AHosts);
    for (const std::string& warning : exported.Warnings) Write(stderr, warning + "\n");
    Write(stdout, exported.Document);
    return kAllOn;
}

int Ping(const TPingOptions& AOptions, const std::vector<TListHost>& AHosts) {
    TIdIcmpClient client;
    const std::string missing = MissingRights(client);
    if (!missing.empty()) return Refuse("quorvane-ping: " + missing);

    std::vector<THostResult> results;
    bool someOff = false;
    TProgress progress(AHosts.size());
    const auto start = std::chrono::steady_clock::now();
    PingHosts(
        client, AHosts, AOptions.LimitMs,
        [&](size_t AIndex, const THostResult& AResult) {
            someOff = someOff || !IsOn(AResult);
            progress.Done(AIndex + 1);
            switch (AOptions.Format) {
            case TPingFormat::Lines:
                progress.Wipe();
                Write(stdout, ResultLine(AResult));
                break;
            case TPingFormat::Json:
                progress.Wipe();
                Write(stdout, ResultJson(AResult));
                break;
            case TPingFormat::OpenMetrics: results.push_back(AResult); break;
            }
            progress.Tick();
        },
        [&progress] { progress.Tick(); });
    progress.Wipe();
    const std::chrono::duration<double> duration = std::chrono::steady_clock::now() - start;

    if (AOptions.Format == TPingFormat::OpenMetrics) {
        const std::string document = ResultsOpenMetrics(results, duration.count());
        if (AOptions.OutputPath.empty()) {
            Write(stdout, document);
        } else {
            // The collector reads the file at any moment: it sees the old
            // document or the new one, never a part.
            const std::string failure = ReplaceFileAtomically(AOptions.OutputPath, document);
            if (!failure.empty())
                return Refuse("quorvane-ping: could not write \"" + AOptions.OutputPath + "\": " + failure);
        }
    }
    return someOff ? kSomeOff : kAllOn;
}

}  // namespace

int main(int argc, char** argv) {
    const TOptionsRead read = ReadPingOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!read.Error.empty()) return Refuse(read.Error);
    const TPingOptions& options = read.Options;
    switch (options.Command) {
    case TPingCommand::Help: Write(stdout, PingUsage()); return kAllOn;
    case TPingCommand::Version: Write(stdout, std::string("quorvane-ping ") + QUORVANE_VERSION + "\n"); return kAllOn;
    default: break;
    }
    const THostsRead hosts = ReadHosts(options.ListPath, options.ListGiven, options.Hosts);
    if (!hosts.Error.empty()) return Refuse(hosts.Error);
    if (options.Command == TPingCommand::Ping) return Ping(options, hosts.Hosts);
    return Export(options, hosts.Hosts);
}
