// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "RepaintThrottle.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QThread>
#include <QWidget>

namespace {

bool IsUserInput(QEvent::Type AType) {
    switch (AType) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TabletPress: return true;
    default: return false;
    }
}

}  // namespace

TRepaintThrottle::TRepaintThrottle(QWidget* AWindow, int AIntervalMs) : FWindow(AWindow), FIntervalMs(AIntervalMs) {
    FWindow->installEventFilter(this);
}

void TRepaintThrottle::BeginRun() {
    if (FDepth++ > 0) return;
    FSincePaint.start();
    // The user's input goes through us first, so that held output is shown
    // before it: typing into the log lands after the lines written so far.
    QCoreApplication::instance()->installEventFilter(this);
}

void TRepaintThrottle::EndRun() {
    if (FDepth == 0 || --FDepth > 0) return;
    QCoreApplication::instance()->removeEventFilter(this);
    Show();
}

void TRepaintThrottle::Show() {
    if (BeforeShow) BeforeShow();
    if (!FPaintHeld) return;
    FPaintHeld = false;
    // The widgets still hold what they have to repaint; this request paints it.
    QCoreApplication::postEvent(FWindow, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

void TRepaintThrottle::Pump() {
    const bool due = FDepth == 0 || FSincePaint.elapsed() >= FIntervalMs;
    if (due && FDepth > 0) {
        FSincePaint.restart();
        Show();
    }
    const int outerLevel = FHoldLoopLevel;
    FHoldLoopLevel = due ? -1 : QThread::currentThread()->loopLevel();
    QCoreApplication::processEvents();
    FHoldLoopLevel = outerLevel;
}

bool TRepaintThrottle::Holding() const {
    // Only in a pump that is not due, and not in a dialog's event loop opened from it.
    return FHoldLoopLevel >= 0 && QThread::currentThread()->loopLevel() == FHoldLoopLevel;
}

bool TRepaintThrottle::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AWatched == FWindow && AEvent->type() == QEvent::UpdateRequest && Holding()) {
        FPaintHeld = true;
        return true;
    }
    if (FDepth > 0 && BeforeShow && IsUserInput(AEvent->type())) BeforeShow();
    // Every dialog shows over the log as it stands: a message box, the
    // exception display, an input box, whoever opens it. Outside a run
    // nothing is held.
    if (FDepth > 0 && BeforeShow && AEvent->type() == QEvent::Show && qobject_cast<QDialog*>(AWatched)) BeforeShow();
    return QObject::eventFilter(AWatched, AEvent);
}
