// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "WindowPingAll.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <time.h>

#include "OffscreenWindow.h"
#include "QuorvaneApplication.h"
#include "Samples.h"
#include "Unit1.h"

double ProcessCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double TimedPingAll(const std::vector<std::string>& AEntries, const std::vector<bool>& AExpectOn, int& AFailures,
                    double* ACpuMs) {
    TForm1 form;
    form.AppendHostEntries(AEntries);
    form.show();
    SettleEvents();
    const double cpuStart = ProcessCpuMs();
    const auto start = TClock::now();
    form.btnPingAll->click();
    QCoreApplication::processEvents();
    const double ms = MillisecondsSince(start);
    if (ACpuMs) *ACpuMs = ProcessCpuMs() - cpuStart;
    const int hosts = static_cast<int>(AEntries.size());
    if (form.ListBoxStatus->count() != hosts) AFailures += hosts;
    for (int i = 0; i < form.ListBoxStatus->count() && i < hosts; ++i) {
        const QString expected = AExpectOn[static_cast<size_t>(i)] ? QStringLiteral("On") : QStringLiteral("Off");
        if (form.ListBoxStatus->item(i)->text() != expected) ++AFailures;
    }
    // Three lines per host, and the empty line after the last line end.
    if (form.Memo1->document()->blockCount() != 3 * hosts + 1) ++AFailures;
    return ms;
}

void EnsureChildApplication() {
    static int argc = 1;
    static char name[] = "quorvane-bench-child";
    static char* argv[] = {name, nullptr};
    static TQuorvaneApplication application(argc, argv);
}
