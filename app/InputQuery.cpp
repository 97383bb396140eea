// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "InputQuery.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <algorithm>

namespace {

// Title bars are drawn by the window manager in its own font, beside its
// buttons: on Debian's desktops a bold sans of 10 or 11 points (GNOME's
// Cantarell, KDE's Noto Sans, DejaVu Sans elsewhere), and up to three buttons
// with their margins.
struct TTitleFont {
    const char* Family;
    qreal Points;
};
constexpr TTitleFont kTitleFonts[] = {{"Cantarell", 11}, {"Noto Sans", 10}, {"DejaVu Sans", 11}};
constexpr int kTitleBarButtons = 120;

int TitleBarWidth(const QString& ATitle) {
    QFont ownTitleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    ownTitleFont.setBold(true);
    int widest = QFontMetrics(ownTitleFont).horizontalAdvance(ATitle);
    for (const TTitleFont& f : kTitleFonts) {
        QFont font(QString::fromLatin1(f.Family));
        font.setPointSizeF(f.Points);
        font.setBold(true);
        widest = std::max(widest, QFontMetrics(font).horizontalAdvance(ATitle));
    }
    return widest + kTitleBarButtons;
}

}  // namespace

QString ShownTitle(const QString& ACaption) {
    // As Qt names a window to the window manager: the application's name follows.
    const QString application = QGuiApplication::applicationDisplayName();
    if (application.isEmpty() || ACaption == application) return ACaption;
    return ACaption + QStringLiteral(" \u2014 ") + application;
}

QString InputQuery(QWidget* AParent, const QString& ACaption, const QString& APrompt, const QString& ADefault) {
    QInputDialog dialog(AParent);
    dialog.setWindowTitle(ACaption);
    dialog.setLabelText(APrompt);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(ADefault);
    if (auto* field = dialog.findChild<QLineEdit*>()) {
        field->setMaxLength(255);
        field->selectAll();
        // Wide enough for the window manager to show the whole title: the
        // dialog takes its width from what it holds.
        const QMargins margins = dialog.layout() ? dialog.layout()->contentsMargins() : QMargins();
        field->setMinimumWidth(TitleBarWidth(ShownTitle(ACaption)) - margins.left() - margins.right());
    }
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : ADefault;
}
