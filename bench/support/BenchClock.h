#pragma once

#include <chrono>

namespace kestrova::bench {

// Every time in the benchmarks is taken on the steady clock: a wall-clock step during a
// run must not show up as latency or lateness.
using Clock = std::chrono::steady_clock;

inline double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

inline double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace kestrova::bench
