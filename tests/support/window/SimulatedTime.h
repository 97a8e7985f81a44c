#pragma once

// One test clock for a window test program and for the simulated instrument it talks to
// through the simulator's driver library: the program's pauses move both on together, so
// the instrument's answers and blocks come at their times without any real waiting.

#include "TestClock.h"

namespace kestrova::test {

inline TestClock& windowClock() {
    static TestClock clock;
    return clock;
}

// For the simulator's library, which asks a plain function for the time.
inline long long windowClockNow() {
    return windowClock().monotonicMs();
}

} // namespace kestrova::test
