#pragma once

#include "MeasurementRecord.h"

#include <array>

namespace kestrova {

// A measurement as the map shows it: where, when, and the values of every band.
struct MapRecord {
    double longitude = 0.0;
    double latitude = 0.0;
    std::array<float, channelSlots> values{};
    RecordTime time;
    int segment = 0; // a new number starts a new line of the route
};

} // namespace kestrova
