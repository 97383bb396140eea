// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Test support for the hostile-input window tests: a fixture that works in a
// temporary folder of its own, and the window's log and status column as text.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <string>

#include "TempFolder.h"

class TForm1;

class HostileWindow : public ::testing::Test {
protected:
    HostileWindow() : cwd(folder.Path()) {}
    TTempFolder folder;
    TWorkingDirectory cwd;
};

// The log as a plain-text view shows it.
QString LogText(const TForm1& AForm);
QStringList LogLines(const TForm1& AForm);
QStringList StatusItems(const TForm1& AForm);

// How a log line of these bytes reads back from the log: bytes that are not
// UTF-8 show as replacement characters, and CR and the Unicode line and
// paragraph separators break the line.
QString AsLogShowsIt(const std::string& ABytes);

extern const QString kLogEnd;  // the END line
