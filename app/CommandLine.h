// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// What the command line asks before any window exists: the usage, the
// version, or an option nobody knows. Answered without Qt, so that it needs
// no display; the options Qt takes itself are let through to it.
#include <string>
#include <string_view>
#include <vector>

struct TCommandLineAnswer {
    bool Answered = false;  // false: open the window, Qt takes the options
    std::string Text;       // what to print, ending in a line end
    int ExitStatus = 0;
    bool ToStandardError = false;
};

// AArguments without the program's name. AFolder is the working directory
// (where the list file is read from) and AHelper the echo helper's path, both
// named by the usage.
TCommandLineAnswer AnswerCommandLine(const std::vector<std::string>& AArguments, std::string_view AVersion,
                                     std::string_view AFolder, std::string_view AHelper);
