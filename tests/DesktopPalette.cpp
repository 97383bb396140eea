// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "DesktopPalette.h"

#include <QApplication>

namespace {

const QColor kLightText(239, 240, 241);
const QColor kDarkWindow(49, 54, 59);
const QColor kDarkView(35, 38, 41);
const QColor kSelection(61, 174, 233);

}  // namespace

QPalette DarkDesktopPalette() {
    QPalette palette = PartlyDarkPalette();
    palette.setColor(QPalette::ToolTipBase, kDarkWindow);
    palette.setColor(QPalette::ToolTipText, kLightText);
    palette.setColor(QPalette::AlternateBase, kDarkWindow);
    palette.setColor(QPalette::PlaceholderText, QColor(161, 169, 177));
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Link, QColor(41, 128, 185));
    palette.setColor(QPalette::Light, QColor(64, 70, 76));
    palette.setColor(QPalette::Midlight, QColor(55, 61, 67));
    palette.setColor(QPalette::Mid, QColor(40, 44, 48));
    palette.setColor(QPalette::Dark, QColor(30, 33, 36));
    palette.setColor(QPalette::Shadow, QColor(20, 22, 24));
    return palette;
}

QPalette PartlyDarkPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, kDarkWindow);
    palette.setColor(QPalette::WindowText, kLightText);
    palette.setColor(QPalette::Base, kDarkView);
    palette.setColor(QPalette::Text, kLightText);
    palette.setColor(QPalette::Button, kDarkWindow);
    palette.setColor(QPalette::ButtonText, kLightText);
    palette.setColor(QPalette::Highlight, kSelection);
    palette.setColor(QPalette::HighlightedText, QColor(252, 252, 252));
    return palette;
}

TApplicationPalette::TApplicationPalette(const QPalette& APalette) : FPrevious(QApplication::palette()) {
    QApplication::setPalette(APalette);
}

TApplicationPalette::~TApplicationPalette() { QApplication::setPalette(FPrevious); }
