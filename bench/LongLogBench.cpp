// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Benchmark 4: 100,000 lines appended to the log of the real window through
// TForm1::AppendLogLine. An append must not cost more as the log grows: the
// last 1,000 appends against the first 1,000, in the same run.
#include <QPlainTextEdit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "OffscreenWindow.h"
#include "QuorvaneApplication.h"
#include "Samples.h"
#include "Unit1.h"

namespace {

constexpr int kBlock = 1000;
constexpr double kGoalRatio = 1.5;

// The lines of a Ping All run, in its order.
const char* const kLines[] = {
    "Pinging \"127.0.0.1\"...",
    "Reply from 127.0.0.1: bytes=72 time<1ms TTL=64",
    "===================== END =====================",
};

struct TLogRun {
    std::vector<double> BlockMs;  // appends of each block of 1,000
    double PumpMs = 0;            // the event dispatch after the blocks, painting included
};

// Appends ALines lines in blocks of 1,000, dispatching events (and so painting)
// after each block as a ping command's pump would.
TLogRun AppendLines(int ALines) {
    TForm1 form;
    form.show();
    SettleEvents();
    TLogRun run;
    int line = 0;
    while (line < ALines) {
        const auto start = TClock::now();
        for (int i = 0; i < kBlock && line < ALines; ++i, ++line) form.AppendLogLine(kLines[line % 3]);
        run.BlockMs.push_back(std::chrono::duration<double, std::milli>(TClock::now() - start).count());
        const auto pumpStart = TClock::now();
        QCoreApplication::processEvents();
        run.PumpMs += std::chrono::duration<double, std::milli>(TClock::now() - pumpStart).count();
    }
    if (form.Memo1->document()->blockCount() != ALines + 1)
        std::printf("log holds %d lines, not %d\n", form.Memo1->document()->blockCount() - 1, ALines);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    int lines = 100000;
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--lines") == 0) lines = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
    }
    UseOffscreenPlatform();
    TQuorvaneApplication application(argc, argv);
    AppendLines(3 * kBlock);  // fonts, styles and the first paint

    std::printf("Long log: %d lines appended per run, %d runs (milliseconds per block of %d appends)\n", lines, runs,
                kBlock);
    TTable table(
        {"run", "first block", "median block", "last block", "slowest block", "all appends", "pumps", "last/first"});
    std::vector<double> firsts, lasts, ratios;
    for (int r = 1; r <= runs; ++r) {
        const TLogRun run = AppendLines(lines);
        double total = 0;
        for (double ms : run.BlockMs) total += ms;
        const double first = run.BlockMs.front();
        const double last = run.BlockMs.back();
        firsts.push_back(first);
        lasts.push_back(last);
        ratios.push_back(last / first);
        table.Row({std::to_string(r), Fixed(first, 2), Fixed(Median(run.BlockMs), 2), Fixed(last, 2),
                   Fixed(Quantile(run.BlockMs, 1.0), 2), Fixed(total, 1), Fixed(run.PumpMs, 1),
                   Fixed(ratios.back(), 3)});
    }
    table.Row({"median", Fixed(Median(firsts), 2), "", Fixed(Median(lasts), 2), "", "", "", Fixed(Median(ratios), 3)});
    table.Print();
    const double ratio = Median(ratios);
    std::printf("RESULT long-log last/first 1,000 appends median ratio %.3f (goal <= %.1f): %s\n", ratio, kGoalRatio,
                ratio <= kGoalRatio ? "MET" : "MISSED");
    return 0;
}
