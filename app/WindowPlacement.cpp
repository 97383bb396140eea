// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

int PlaceAlong(int AStart, int AAreaLength, int ALength, int AWanted) {
    if (ALength >= AAreaLength) return AStart;
    return std::clamp(AWanted, AStart, AStart + AAreaLength - ALength);
}

}  // namespace

QPoint PlaceWithin(const QRect& AArea, const QSize& AFrame, const QPoint& AWanted) {
    return {PlaceAlong(AArea.left(), AArea.width(), AFrame.width(), AWanted.x()),
            PlaceAlong(AArea.top(), AArea.height(), AFrame.height(), AWanted.y())};
}

void MoveOnScreen(QWidget* AWindow, const QPoint& AWanted) {
    QScreen* screen = QGuiApplication::screenAt(AWanted);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) {
        AWindow->move(AWanted);
        return;
    }
    // Not shown yet: the size is the one showing it will give, and the frame
    // adds what the window system has told of its decorations so far.
    const QSize inner = AWindow->sizeHint().expandedTo(AWindow->minimumSize());
    const QSize frame = inner + AWindow->frameGeometry().size() - AWindow->geometry().size();
    AWindow->move(PlaceWithin(screen->availableGeometry(), frame, AWanted));
}
