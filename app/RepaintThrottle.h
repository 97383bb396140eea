#pragma once
#include <QElapsedTimer>

class QWidget;

// While a ping command runs, its message pumps repaint the window at most once
// per screen refresh instead of once per exchange. The widgets receive every
// change at once; only their painting waits for the next due refresh, and the
// end of the run shows the final state. Runs may nest (a command started from
// the pump of another).
class TRepaintThrottle {
public:
    explicit TRepaintThrottle(QWidget* AArea, int AIntervalMs = 16);

    // One ping command's run, from construction to destruction.
    class TRun {
    public:
        explicit TRun(TRepaintThrottle& AThrottle) : FThrottle(AThrottle) { FThrottle.BeginRun(); }
        ~TRun() { FThrottle.EndRun(); }
        TRun(const TRun&) = delete;
        TRun& operator=(const TRun&) = delete;

    private:
        TRepaintThrottle& FThrottle;
    };

    void BeginRun();
    // Dispatches what is waiting, without waiting for more; paints only when due.
    void Pump();
    void EndRun();

private:
    QWidget* FArea;
    int FIntervalMs;
    int FDepth = 0;
    QElapsedTimer FSincePaint;
};
