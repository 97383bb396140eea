// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// The window as the program runs it, with the host entries given on the
// command line: it starts Ping All at once, closes itself from a timer about
// 300 ms later, and writes "closed" to its output the moment it does, so that
// whoever started it can time the way from the close to the process's end.
#include <QAction>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "QuorvaneApplication.h"
#include "Unit1.h"

int main(int argc, char** argv) {
    TQuorvaneApplication application(argc, argv);
    TForm1 form;
    std::vector<std::string> entries(argv + 1, argv + argc);
    form.AppendHostEntries(std::move(entries));
    form.show();
    QTimer::singleShot(0, form.PingAll1, &QAction::trigger);
    QTimer::singleShot(300, &form, [&form] {
        std::fputs("closed\n", stdout);
        std::fflush(stdout);
        form.close();
    });
    application.exec();
    return 0;
}
