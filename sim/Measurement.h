#pragma once

// One measurement as the instrument takes it, in the integer steps it writes them in; a
// block, the poll answer and a memory record are all made from it.

#include "CivilTime.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

namespace kestrova::sim {

struct Measurement {
    int bandCount = 4;                 // value fields filled; the others are left empty
    std::array<long, 4> values{};      // hundredths of the unit, wideband first
    std::string unit;                  // as the probe reports it
    long battery = 0;                  // hundredths of a volt
    std::int64_t latitudeUnits = 0;    // 0.0001 minute, negative south
    std::int64_t longitudeUnits = 0;   // 0.0001 minute, negative west
    long speedKnots = 0;               // hundredths of a knot
    long course = 0;                   // tenths of a degree
    std::array<int, 3> acceleration{}; // raw counts, 590 per g
    long temperature = 0;              // tenths of a degree Celsius
    long humidity = 0;                 // tenths of a percent
    CivilTime utc;                     // the GPS receiver's time
    CivilTime clock;                   // the instrument's own clock
};

// Into one of those integer steps; out of any sensible range gives 0 rather than overflow.
inline long roundToLong(double x) {
    if (!(std::fabs(x) < 1e15))
        return 0;
    return static_cast<long>(std::llround(x));
}

} // namespace kestrova::sim
