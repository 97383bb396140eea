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
    FHeldStates.reserve(4);  // the ping buttons, with room for a nested run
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
    ApplyHeldStates();
    if (FDepth == 0 || --FDepth > 0) return;
    QCoreApplication::instance()->removeEventFilter(this);
    Show();
}

void TRepaintThrottle::SetEnabled(QWidget* AControl, bool AEnabled) {
    if (FDepth == 0) {
        AControl->setEnabled(AEnabled);
        return;
    }
    for (auto& [control, enabled] : FHeldStates)
        if (control == AControl) {
            enabled = AEnabled;
            return;
        }
    FHeldStates.emplace_back(AControl, AEnabled);
}

void TRepaintThrottle::ApplyHeldStates() {
    if (FHeldStates.empty()) return;
    // Taken out first: setting a state sends events, which come back here.
    std::vector<std::pair<QPointer<QWidget>, bool>> states;
    states.swap(FHeldStates);
    for (const auto& [control, enabled] : states)
        if (control) control->setEnabled(enabled);
    // The storage goes back, so that holding a state (in a destructor, say)
    // does not allocate.
    states.clear();
    if (FHeldStates.empty()) FHeldStates.swap(states);
}

void TRepaintThrottle::Show() {
    if (BeforeShow) BeforeShow();
    if (!FPaintHeld) return;
    FPaintHeld = false;
    // The widgets still hold what they have to repaint; this request paints it.
    QCoreApplication::postEvent(FWindow, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

void TRepaintThrottle::ShowNow() {
    ApplyHeldStates();
    FSincePaint.restart();
    Show();
    // Only the window's paint request is dispatched, and it paints only what
    // changed: nothing when nothing did. Not held back, even in a pump that
    // holds paints.
    const int heldAt = FHoldLoopLevel;
    FHoldLoopLevel = -1;
    QCoreApplication::sendPostedEvents(FWindow, QEvent::UpdateRequest);
    FHoldLoopLevel = heldAt;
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
    // During a run every event of the application passes here first.
    ApplyHeldStates();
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
