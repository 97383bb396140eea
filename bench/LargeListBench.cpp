// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Benchmark 3: the largest list file the window accepts (kListFileMaxEntries
// entries). Time from constructing the window to its list being filled, and
// peak memory, against reading the same file into memory with plain C++ in the
// same run; and the same start-up with a planted file of 16 MB of empty lines,
// which the window refuses. Every measurement runs in a fresh process of its
// own (this program started again in a child role), so that each peak memory
// figure is that of one start-up alone.
#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "ListFile.h"
#include "OffscreenWindow.h"
#include "QuorvaneApplication.h"
#include "Samples.h"
#include "Subprocess.h"
#include "Unit1.h"

namespace {

constexpr int kEntries = static_cast<int>(kListFileMaxEntries);
constexpr size_t kPlantedBytes = 16u << 20;
constexpr double kGoalTimeRatio = 10.0;
constexpr double kGoalExtraMb = 60.0;
// A refused file costs the start-up next to nothing: the same bounds as the
// hostile-file test asserts.
constexpr double kGoalPlantedMs = 2000.0;
constexpr double kGoalPlantedMb = 16.0;

long PeakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// ---- Child roles: each prints one line of figures.

std::vector<std::string> ReadLines(const std::string& APath) {
    std::ifstream in(APath, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

// The first read is the one to compare with: like the window's, it runs in a
// fresh process and pays for the first touch of its memory. The second, into
// memory the process already has, is printed as "shown_ms" for reference.
int PlainRead(const std::string& AFolder) {
    const std::string path = AFolder + "/" + kListFileName;
    auto start = TClock::now();
    std::vector<std::string> lines = ReadLines(path);
    const double firstMs = MillisecondsSince(start);
    const long peakKb = PeakResidentKb();
    const size_t count = lines.size();
    lines = {};
    start = TClock::now();
    lines = ReadLines(path);
    const double againMs = MillisecondsSince(start);
    std::printf("fill_ms %.3f shown_ms %.3f hwm_kb %ld items %zu\n", firstMs, againMs, peakKb, count);
    return 0;
}

// The window warns of a refused file in a message box, which would wait for a
// click: a refused load shows it where no one sees it.
void SilenceMessageBoxes() {
    const auto close = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->inherits("QMessageBox") && widget->isVisible()) widget->close();
    };
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, close);
    timer->start(0);
}

int WindowOpen(const std::string& AFolder, const std::string& AEmptyFolder, int argc, char** argv) {
    UseOffscreenPlatform();
    TQuorvaneApplication application(argc, argv);
    // Fonts, styles and the first paint, as every start-up pays them: once,
    // in a folder without a list file.
    if (chdir(AEmptyFolder.c_str()) != 0) return 2;
    {
        TForm1 warm;
        warm.FormCreate(&warm);
        warm.show();
        SettleEvents();
    }
    if (chdir(AFolder.c_str()) != 0) return 2;
    SilenceMessageBoxes();
    const auto start = TClock::now();
    TForm1 form;
    form.FormCreate(&form);
    const double fillMs = MillisecondsSince(start);
    form.show();
    SettleEvents();
    const double shownMs = MillisecondsSince(start);
    std::printf("fill_ms %.3f shown_ms %.3f hwm_kb %ld items %d\n", fillMs, shownMs, PeakResidentKb(),
                form.ListBoxAlias_IP->count());
    return 0;
}

// ---- The parent: prepares the folders, starts the children, prints the table.

struct TFigures {
    double FillMs = 0, ShownMs = 0;
    long HwmKb = 0;
    long Items = -1;
};

TFigures RunChild(const std::string& ASelf, const std::string& ARole, const std::string& AFolder,
                  const std::string& AEmptyFolder) {
    const TSubprocessRun run = RunSubprocess({ASelf, "--child", ARole, AFolder, AEmptyFolder}, true);
    TFigures figures;
    if (run.ExitCode != 0 || std::sscanf(run.Output.c_str(), "fill_ms %lf shown_ms %lf hwm_kb %ld items %ld",
                                         &figures.FillMs, &figures.ShownMs, &figures.HwmKb, &figures.Items) != 4)
        std::printf("child %s failed (exit %d): %s\n", ARole.c_str(), run.ExitCode, run.Output.c_str());
    return figures;
}

std::string MakeFolder() {
    char path[] = "/tmp/quorvane-bench-XXXXXX";
    return mkdtemp(path) ? path : "";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "--child") == 0) {
        if (std::strcmp(argv[2], "plain") == 0) return PlainRead(argv[3]);
        return WindowOpen(argv[3], argv[4], argc, argv);
    }
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);

    const std::string listFolder = MakeFolder();
    const std::string emptyFolder = MakeFolder();
    const std::string plantedFolder = MakeFolder();
    if (listFolder.empty() || emptyFolder.empty() || plantedFolder.empty()) {
        std::printf("Large list: SKIPPED: cannot make folders under /tmp\n");
        return 0;
    }
    {
        std::ofstream out(listFolder + "/" + kListFileName, std::ios::binary);
        for (const std::string& entry : LoopbackHostEntries(kEntries)) out << entry << "\r\n";
    }
    {
        std::ofstream out(plantedFolder + "/" + kListFileName, std::ios::binary);
        out << std::string(kPlantedBytes, '\n');
    }
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return 1;
    self[length] = '\0';

    std::printf("Large list: %s of %d entries, %d runs, each figure from a fresh process\n", kListFileName, kEntries,
                runs);
    TTable table({"run", "plain read ms", "plain read again ms", "window filled ms", "window shown ms", "filled/plain",
                  "plain peak MB", "empty window peak MB", "full window peak MB", "full - empty MB"});
    std::vector<double> plainMs, plainAgainMs, fillMs, shownMs, timeRatios, plainMb, emptyMb, fullMb, extraMb;
    std::vector<double> plantedShownMs, plantedExtraMb;
    bool complete = true;
    for (int r = 1; r <= runs; ++r) {
        const TFigures plain = RunChild(self, "plain", listFolder, emptyFolder);
        const TFigures empty = RunChild(self, "window", emptyFolder, emptyFolder);
        const TFigures full = RunChild(self, "window", listFolder, emptyFolder);
        const TFigures planted = RunChild(self, "window", plantedFolder, emptyFolder);
        complete =
            complete && plain.Items == kEntries && empty.Items == 0 && full.Items == kEntries && planted.Items == 0;
        plantedShownMs.push_back(planted.ShownMs);
        plantedExtraMb.push_back((planted.HwmKb - empty.HwmKb) / 1024.0);
        plainMs.push_back(plain.FillMs);
        plainAgainMs.push_back(plain.ShownMs);
        fillMs.push_back(full.FillMs);
        shownMs.push_back(full.ShownMs);
        timeRatios.push_back(full.FillMs / plain.FillMs);
        plainMb.push_back(plain.HwmKb / 1024.0);
        emptyMb.push_back(empty.HwmKb / 1024.0);
        fullMb.push_back(full.HwmKb / 1024.0);
        extraMb.push_back((full.HwmKb - empty.HwmKb) / 1024.0);
        table.Row({std::to_string(r), Fixed(plainMs.back(), 2), Fixed(plainAgainMs.back(), 2), Fixed(fillMs.back(), 1),
                   Fixed(shownMs.back(), 1), Fixed(timeRatios.back(), 2), Fixed(plainMb.back(), 1),
                   Fixed(emptyMb.back(), 1), Fixed(fullMb.back(), 1), Fixed(extraMb.back(), 1)});
    }
    table.Row({"median", Fixed(Median(plainMs), 2), Fixed(Median(plainAgainMs), 2), Fixed(Median(fillMs), 1),
               Fixed(Median(shownMs), 1), Fixed(Median(timeRatios), 2), Fixed(Median(plainMb), 1),
               Fixed(Median(emptyMb), 1), Fixed(Median(fullMb), 1), Fixed(Median(extraMb), 1)});
    table.Print();
    if (!complete) std::printf("some run did not hold all %d entries\n", kEntries);
    const double timeRatio = Median(timeRatios);
    std::printf("window filled / plain read again (memory already touched): %.2f\n",
                Median(fillMs) / Median(plainAgainMs));
    const double extra = Median(extraMb);
    std::printf("RESULT large-list filled/plain median ratio %.2f (goal < %.0f): %s\n", timeRatio, kGoalTimeRatio,
                timeRatio < kGoalTimeRatio && complete ? "MET" : "MISSED");
    std::printf("RESULT large-list memory above an empty list %.1f MB (goal <= %.0f MB): %s\n", extra, kGoalExtraMb,
                extra <= kGoalExtraMb && complete ? "MET" : "MISSED");
    std::printf("Planted %zu MB of empty lines (refused), shown ms per run:", kPlantedBytes >> 20);
    for (const double ms : plantedShownMs) std::printf(" %.1f", ms);
    std::printf("; above an empty window MB per run:");
    for (const double mb : plantedExtraMb) std::printf(" %.1f", mb);
    std::printf("\n");
    const double plantedMs = Median(plantedShownMs);
    const double plantedMb = Median(plantedExtraMb);
    std::printf(
        "RESULT large-list planted 16 MB of empty lines: shown in %.1f ms (goal < %.0f), %.1f MB above an "
        "empty list (goal <= %.0f MB): %s\n",
        plantedMs, kGoalPlantedMs, plantedMb, kGoalPlantedMb,
        plantedMs < kGoalPlantedMs && plantedMb <= kGoalPlantedMb && complete ? "MET" : "MISSED");
    std::remove((listFolder + "/" + kListFileName).c_str());
    std::remove((plantedFolder + "/" + kListFileName).c_str());
    rmdir(listFolder.c_str());
    rmdir(plantedFolder.c_str());
    rmdir(emptyFolder.c_str());
    return 0;
}
