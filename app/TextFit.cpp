// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "TextFit.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <algorithm>

void WidenToText(QLabel* ALabel) {
    const QFontMetrics metrics(ALabel->font());
    const QRect ink = metrics.tightBoundingRect(ALabel->text());
    const QMargins margins = ALabel->contentsMargins();
    const int width = metrics.horizontalAdvance(ALabel->text()) + margins.left() + margins.right();
    // Top-aligned: the baseline lies one ascent down, and the ink reaches
    // ink.bottom() below it.
    const int height = metrics.ascent() + ink.bottom() + 1 + margins.top() + margins.bottom();
    QRect box = ALabel->geometry();
    if (width > box.width()) {
        const int grow = width - box.width();
        if (ALabel->alignment() & Qt::AlignHCenter) box.moveLeft(std::max(0, box.left() - grow / 2));
        box.setWidth(width);
    }
    if (height > box.height()) box.setHeight(height);
    ALabel->setGeometry(box);
}

QFont FontFittingWidth(const QFont& AFont, const QString& AText, int AWidth) {
    if (QFontMetrics(AFont).horizontalAdvance(AText) <= AWidth) return AFont;
    QFont closer = AFont;
    // Whole percents down from the full spacing; a stop at half of it, where
    // the text would be hard to read anyway.
    for (int percent = 99; percent >= 50; --percent) {
        closer.setLetterSpacing(QFont::PercentageSpacing, percent);
        if (QFontMetrics(closer).horizontalAdvance(AText) <= AWidth) break;
    }
    return closer;
}

void FitLineInLog(QPlainTextEdit* ALog, const QString& ALine) {
    // The width a line of the log wraps at: inside the frame, less the
    // document's margins on both sides and the room the text cursor takes.
    const int margin = static_cast<int>(ALog->document()->documentMargin());
    const int width = ALog->contentsRect().width() - 2 * margin - ALog->cursorWidth();
    ALog->setFont(FontFittingWidth(ALog->font(), ALine, width));
}
