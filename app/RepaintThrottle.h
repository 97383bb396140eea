// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <functional>
#include <utility>
#include <vector>

class QWidget;

// While a ping command runs, its message pumps repaint the window at most once
// per screen refresh instead of once per exchange. A paint request met in a
// pump that is not due is held back (the widgets keep what they have to
// repaint) and the next due pump, or the end of the run, paints everything
// that changed. Runs may nest (a command started from the pump of another).
// Output held back for painting is never held from the user: the first due
// pump shows it, and a pump is due 16 ms after the last one that showed, so
// whatever waits was written after that and the pump that comes 250 ms or
// more after it is always due.
class TRepaintThrottle : public QObject {
public:
    explicit TRepaintThrottle(QWidget* AWindow, int AIntervalMs = 16);

    // One ping command's run, from construction to destruction.
    class TRun {
    public:
        explicit TRun(TRepaintThrottle& AThrottle) : FThrottle(AThrottle) { FThrottle.BeginRun(); }
        ~TRun() {
            // Showing held output may allocate; a failure here must not end
            // the program while an exception is already on its way.
            try {
                FThrottle.EndRun();
            } catch (...) {
            }
        }
        TRun(const TRun&) = delete;
        TRun& operator=(const TRun&) = delete;

    private:
        TRepaintThrottle& FThrottle;
    };

    void BeginRun();
    // Dispatches what is waiting, without waiting for more; paints only when due.
    void Pump();
    void EndRun();
    bool Running() const noexcept { return FDepth > 0; }
    // Shows held output and paints what changed at once, dispatching no other
    // event: for a run that holds the thread while it waits (for a silent
    // host), so that what it has done so far is on the screen meanwhile.
    void ShowNow();

    // Enables or disables a control. During a run the change reaches the
    // widget only when an event is about to be handled (the one moment
    // anything can look at the control: a click, a paint, a timer, a dialog)
    // or when the run ends. A run whose pumps find nothing waiting toggles a
    // button per host without any of the widget's own updates.
    void SetEnabled(QWidget* AControl, bool AEnabled);

    // Brings held output up to date. Called during a run before the window
    // paints, before the user's input is handled, before a dialog opens, and
    // when the run ends.
    std::function<void()> BeforeShow;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void Show();
    bool Holding() const;
    void ApplyHeldStates();

    QWidget* FWindow;
    int FIntervalMs;
    int FDepth = 0;
    int FHoldLoopLevel = -1;  // event-loop level of the pump that holds paints; -1: none
    bool FPaintHeld = false;  // a paint request was held back
    QElapsedTimer FSincePaint;
    std::vector<std::pair<QPointer<QWidget>, bool>> FHeldStates;  // enabled states not yet on the widgets
};
