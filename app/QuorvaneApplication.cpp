// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "QuorvaneApplication.h"

#include <QFont>

#include "AppIcon.h"
#include "ExceptionDisplay.h"

TQuorvaneApplication::TQuorvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Quorvane"));
    setApplicationDisplayName(QStringLiteral("Quorvane"));
    setApplicationVersion(QStringLiteral(QUORVANE_VERSION));
    setDesktopFileName(QStringLiteral("quorvane"));
    setWindowIcon(AppIcon());
    InstallFontSubstitutions();
}

bool TQuorvaneApplication::notify(QObject* AReceiver, QEvent* AEvent) {
    try {
        return QApplication::notify(AReceiver, AEvent);
    } catch (...) {
        ShowException(std::current_exception());
        return false;
    }
}

void InstallFontSubstitutions() {
    // Liberation Serif has the metrics of Times New Roman; the old bitmap sans
    // face has no metric twin, and Liberation Sans is the nearest.
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
}
