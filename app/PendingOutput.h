// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
#include <QStringList>

class QListWidget;
class QPlainTextEdit;

// The lines a ping command writes into the log and the status column. While
// a run goes on they may be held and go into the widgets together, in order,
// when the window next paints (see TRepaintThrottle): one text layout and one
// list layout per screen refresh instead of one per line.
class TPendingOutput {
public:
    TPendingOutput(QPlainTextEdit* ALog, QListWidget* AStatus);

    // Appends ALine and a line end to the log; a held line waits for Flush.
    void AppendLog(const QString& ALine, bool AHold);
    // Appends a row to the status column; a held row waits for Flush.
    void AppendStatus(const QString& AText, bool AHold);
    // Puts every held line and row into its widget, in order, and shows the
    // log's last line.
    void Flush();

private:
    void FlushLog();

    QPlainTextEdit* FLog;
    QListWidget* FStatus;
    QStringList FLogLines;
    QStringList FStatusRows;
};
