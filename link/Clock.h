#pragma once

#include <QDateTime>

namespace kestrova {

// Where the program reads time and waits: the program runs on the real one; tests run it
// on one whose time they advance, so nothing they check depends on how fast the machine
// is and no test sits through the instrument's seconds.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a monotonic clock, from an origin of its own: time limits.
    virtual qint64 monotonicMs() = 0;
    // The local date and time: session log names, the instrument's clock setting.
    virtual QDateTime localNow() = 0;
    // Lets the events that are waiting run.
    virtual void processEvents() = 0;
    // Waits for the given time while events keep running.
    virtual void pauseWithEvents(int milliseconds) = 0;
};

// The real clock: a local event loop with a timer for the pause, so an idle wait costs no
// processor time.
Clock& realClock();

// realClock().pauseWithEvents(milliseconds).
void pauseWithEvents(int milliseconds);

} // namespace kestrova
