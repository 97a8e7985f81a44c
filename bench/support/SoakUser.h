#pragma once

#include <QObject>
#include <QTimer>

#include <random>

class QWidget;

namespace kestrova {
class ViewerUi;
}

namespace kestrova::bench {

// The soak's user, through the window's own buttons and menu actions: one action every 5
// to 25 s, in an order drawn from the seed. Pause, then Start again 2 to 10 s later; the
// alarm switched; the limits dialog opened, then closed 1 to 8 s later with OK or Cancel.
class SoakUser : public QObject {
public:
    struct Counts {
        int pauses = 0, resumes = 0, alarmOn = 0, alarmOff = 0, limitsOpened = 0, limitsOk = 0,
            limitsCancel = 0;
        // Start again runs the reading loop inside the click: how deep it is nested.
        int depth = 0, maxDepth = 0;
    };

    SoakUser(ViewerUi& window, unsigned seed);
    // The first action 5 to 25 s from now.
    void start();
    // No new action and no Start again from now on: the run is ending.
    void finish();
    const Counts& counts() const { return counts_; }

private:
    int uniformMs(int from, int to);
    void act();
    static QWidget* openLimitsDialog();

    ViewerUi& window_;
    std::mt19937 rng_;
    QTimer actions_;
    Counts counts_;
    bool finishing_ = false;
};

} // namespace kestrova::bench
