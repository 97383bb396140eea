// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "HostileWindow.h"

#include <QListWidget>
#include <QPlainTextEdit>

#include "ReplyLine.h"
#include "Unit1.h"

const QString kLogEnd = QString::fromLatin1(kEndLine);

QString LogText(const TForm1& AForm) { return AForm.Memo1->toPlainText(); }

QStringList LogLines(const TForm1& AForm) {
    QStringList lines = LogText(AForm).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QStringList StatusItems(const TForm1& AForm) {
    QStringList items;
    for (int i = 0; i < AForm.ListBoxStatus->count(); ++i) items << AForm.ListBoxStatus->item(i)->text();
    return items;
}

QString AsLogShowsIt(const std::string& ABytes) {
    QString text = QString::fromUtf8(ABytes.data(), static_cast<qsizetype>(ABytes.size()));
    for (QChar& c : text) {
        if (c == QLatin1Char('\r') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char('\n');
        else if (c == QChar::Nbsp)
            c = QLatin1Char(' ');
    }
    return text;
}
