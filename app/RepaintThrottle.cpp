#include "RepaintThrottle.h"

#include <QCoreApplication>
#include <QWidget>

TRepaintThrottle::TRepaintThrottle(QWidget* AArea, int AIntervalMs) : FArea(AArea), FIntervalMs(AIntervalMs) {}

void TRepaintThrottle::BeginRun() {
    if (FDepth++ == 0) FSincePaint.start();
}

void TRepaintThrottle::EndRun() {
    if (FDepth > 0) --FDepth;
}

void TRepaintThrottle::Pump() {
    const bool hold = FDepth > 0 && FSincePaint.elapsed() < FIntervalMs;
    if (!hold && FDepth > 0) FSincePaint.restart();
    // Paint requests met while held are dropped; enabling updates again
    // marks the whole area for the next refresh, so nothing is lost.
    if (hold) FArea->setUpdatesEnabled(false);
    QCoreApplication::processEvents();
    if (hold) FArea->setUpdatesEnabled(true);
}
