// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Where the window opens: at the layout's position when it fits there, and
// otherwise moved just far enough to lie within the screen's available area
// (at a large scale the layout's position would put it partly off screen).
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// The top-left corner for a window of AFrame's size that would like to be at
// AWanted, within AArea: AWanted where it fits, otherwise moved back inside;
// at AArea's corner along a side where the window is larger than the area.
QPoint PlaceWithin(const QRect& AArea, const QSize& AFrame, const QPoint& AWanted);

// The largest size a top-level window not shown yet can have and still lie,
// with its decorations, within the available area of the screen that holds
// AWanted (the primary screen if none does). Invalid without a screen.
QSize RoomOnScreen(const QWidget* AWindow, const QPoint& AWanted);

// Moves a top-level window, before it is shown, to PlaceWithin the available
// area of the screen that holds AWanted (the primary screen if none does).
void MoveOnScreen(QWidget* AWindow, const QPoint& AWanted);
