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

QScreen* ScreenHolding(const QPoint& AWanted) {
    QScreen* screen = QGuiApplication::screenAt(AWanted);
    return screen ? screen : QGuiApplication::primaryScreen();
}

// Not shown yet: the size is the one it was given, or the one showing it
// will give.
QSize InnerSize(const QWidget* AWindow) {
    if (AWindow->testAttribute(Qt::WA_Resized)) return AWindow->size();
    return AWindow->sizeHint().expandedTo(AWindow->minimumSize());
}

// What the window system has told of the decorations so far.
QSize Decorations(const QWidget* AWindow) { return AWindow->frameGeometry().size() - AWindow->geometry().size(); }

}  // namespace

QPoint PlaceWithin(const QRect& AArea, const QSize& AFrame, const QPoint& AWanted) {
    return {PlaceAlong(AArea.left(), AArea.width(), AFrame.width(), AWanted.x()),
            PlaceAlong(AArea.top(), AArea.height(), AFrame.height(), AWanted.y())};
}

QSize RoomOnScreen(const QWidget* AWindow, const QPoint& AWanted) {
    const QScreen* screen = ScreenHolding(AWanted);
    if (!screen) return {};
    return screen->availableGeometry().size() - Decorations(AWindow);
}

void MoveOnScreen(QWidget* AWindow, const QPoint& AWanted) {
    const QScreen* screen = ScreenHolding(AWanted);
    if (!screen) {
        AWindow->move(AWanted);
        return;
    }
    const QSize frame = InnerSize(AWindow) + Decorations(AWindow);
    AWindow->move(PlaceWithin(screen->availableGeometry(), frame, AWanted));
}
