// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "PendingOutput.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

TPendingOutput::TPendingOutput(QPlainTextEdit* ALog, QListWidget* AStatus) : FLog(ALog), FStatus(AStatus) {}

void TPendingOutput::AppendLog(const QString& ALine, bool AHold) {
    FLogLines.append(ALine);
    if (!AHold) FlushLog();
}

void TPendingOutput::AppendStatus(const QString& AText, bool AHold) {
    FStatusRows.append(AText);
    if (AHold) return;
    QStringList rows;
    rows.swap(FStatusRows);
    FStatus->addItems(rows);
}

void TPendingOutput::Flush() {
    FlushLog();
    if (FStatusRows.isEmpty()) return;
    QStringList rows;
    rows.swap(FStatusRows);
    FStatus->addItems(rows);
    // The list would lay its rows out from a timer and ask for its paint
    // only then, in a later pump, which may come only after a long wait for
    // a silent host: laid out now, the rows paint with this flush.
    FStatus->doItemsLayout();
}

void TPendingOutput::FlushLog() {
    if (FLogLines.isEmpty()) return;
    QStringList lines;
    lines.swap(FLogLines);
    QTextCursor cursor(FLog->document());
    cursor.movePosition(QTextCursor::End);
    const QString text = lines.join(QLatin1Char('\n'));
    // Unfinished text typed by the user keeps its line: the line end goes first.
    if (cursor.block().text().isEmpty())
        cursor.insertText(text + QLatin1Char('\n'));
    else
        cursor.insertText(QLatin1Char('\n') + text);
    FLog->setTextCursor(cursor);
}
