// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// The layout's sizes were drawn for its fonts. Where those are not installed
// others stand in, most often wider ones: these make room for what they
// would clip, and change nothing where the text already fits.
#include <QFont>
#include <QString>

class QLabel;
class QPlainTextEdit;

// Widens (and heightens) a label just enough for its text in the font it
// really gets: a centred label grows on both sides, any other to the right.
void WidenToText(QLabel* ALabel);

// The font, with its letters set closer just enough for AText to take at
// most AWidth pixels; the font itself where it already fits.
QFont FontFittingWidth(const QFont& AFont, const QString& AText, int AWidth);

// Sets the log's font so that ALine fits on one line of it: the log cannot
// grow past the window, so a line that must stay whole is set closer.
void FitLineInLog(QPlainTextEdit* ALog, const QString& ALine);
