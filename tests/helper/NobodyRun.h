// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// What NobodyMain.cpp prepared as root before it switched to nobody.
#include <string>

struct TNobodyRun {
    std::string Failure;       // why the tests cannot run; empty when they can
    int OtherRawSocket = -1;   // opened as root, for another process's echoes
    int ForgerRawSocket = -1;  // opened as root with IP_HDRINCL: datagrams from any source
    std::string PluginPath;    // a QT_PLUGIN_PATH with styles/ holding the probe style
    std::string Scratch;       // a folder nobody may write
    int SecondUser = -1;       // the channel to another user's process (SecondUser.h)
};

const TNobodyRun& NobodyRun();

#define REQUIRE_NOBODY_RUN()                                                                  \
    do {                                                                                      \
        if (!NobodyRun().Failure.empty()) GTEST_SKIP() << "SKIPPED: " << NobodyRun().Failure; \
    } while (0)
