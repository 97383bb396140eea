// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Runs another program (or this one in another role) and times it from the
// start to its end, as a user running it would see it.
#include <string>
#include <vector>

struct TSubprocessRun {
    bool Started = false;
    int ExitCode = -1;   // -1 when it did not exit normally
    double WallMs = 0;   // from spawning to reaping
    long MaxRssKb = 0;   // its peak resident memory (ru_maxrss)
    std::string Output;  // its standard output, when captured
};

// Runs AArguments[0] (looked up in PATH) with the rest as arguments. Standard
// error is dropped; standard output is captured when ACapture, else dropped.
TSubprocessRun RunSubprocess(const std::vector<std::string>& AArguments, bool ACapture = false);

// True when AProgram is found in PATH.
bool ProgramAvailable(const std::string& AProgram);
