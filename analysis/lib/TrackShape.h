#pragma once

#include "LoggedTrack.h"

#include <array>
#include <cstddef>
#include <limits>
#include <vector>

namespace kestrova {

// A wideband record among the highest, with its place in the track.
struct Highest {
    float value = 0.0f;
    std::size_t order = 0;
    const MeasurementRecord* record = nullptr;
};

// What a first pass over the track finds: how far the pictures reach.
struct TrackShape {
    std::size_t records = 0;
    double south = std::numeric_limits<double>::infinity();
    double north = -std::numeric_limits<double>::infinity();
    double west = std::numeric_limits<double>::infinity();
    double east = -std::numeric_limits<double>::infinity();
    // The same with the longitudes counted from 0 to 360 east: a route across the
    // antimeridian is narrow this way.
    double westFrom0 = std::numeric_limits<double>::infinity();
    double eastFrom0 = -std::numeric_limits<double>::infinity();
    double latitudeSum = 0.0;
    double lengthM = 0.0; // along the route; the gap between segments is not driven
    std::array<double, channelSlots> low{}, high{};
    std::array<bool, channelSlots> anyValue{};
    std::vector<Highest> highest; // highest first; on a tie the earlier
    const MeasurementRecord* first = nullptr;
    const MeasurementRecord* last = nullptr;
};

// The first pass over the survey records.
TrackShape trackShape(const LoggedTrack& track);

// A longitude from 0 to 360 degrees east.
double eastward(double longitude);

} // namespace kestrova
