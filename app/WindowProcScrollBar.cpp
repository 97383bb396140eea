// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "WindowProcScrollBar.h"

TWindowProcScrollBar::TWindowProcScrollBar(QWidget* AParent) : QScrollBar(Qt::Vertical, AParent) {
    WindowProc = [this](QEvent* AEvent) { return DefaultWindowProc(AEvent); };
}
