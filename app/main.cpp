// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include <QTimer>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

#include "CommandLine.h"
#include "ExceptionDisplay.h"
#include "HelperChannel.h"
#include "QuorvaneApplication.h"
#include "Unit1.h"

int main(int argc, char** argv) {
    // --help and --version answer before Qt starts, which needs a display.
    std::error_code error;
    const std::string folder = std::filesystem::current_path(error).string();
    const TCommandLineAnswer answer = AnswerCommandLine({argv + 1, argv + argc}, QUORVANE_VERSION,
                                                        error ? "unknown" : folder, THelperChannel::InstalledPath());
    if (answer.Answered) {
        std::fputs(answer.Text.c_str(), answer.ToStandardError ? stderr : stdout);
        return answer.ExitStatus;
    }
    TQuorvaneApplication application(argc, argv);
    try {
        TForm1 Form1;
        Form1.FormCreate(&Form1);
        Form1.show();
        QTimer::singleShot(0, &Form1, [&Form1] { Form1.CheckIcmpRights(); });
        application.exec();
    } catch (...) {
        ShowException(std::current_exception());
    }
    return 0;
}
