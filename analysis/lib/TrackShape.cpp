#include "TrackShape.h"

#include "SurveyGeometry.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

// The wideband records the report lists as the highest.
constexpr std::size_t highestCount = 10;

} // namespace

double eastward(double longitude) {
    return longitude < 0.0 ? longitude + 360.0 : longitude;
}

TrackShape trackShape(const LoggedTrack& track) {
    TrackShape shape;
    shape.low.fill(std::numeric_limits<double>::infinity());
    shape.high.fill(-std::numeric_limits<double>::infinity());
    forEachSurveyStep(track, [&](const MeasurementRecord& record, int, double step) {
        const std::size_t order = shape.records++;
        const double lat = toDecimalDegrees(record.latitude);
        const double lon = toDecimalDegrees(record.longitude);
        shape.south = std::min(shape.south, lat);
        shape.north = std::max(shape.north, lat);
        shape.west = std::min(shape.west, lon);
        shape.east = std::max(shape.east, lon);
        shape.westFrom0 = std::min(shape.westFrom0, eastward(lon));
        shape.eastFrom0 = std::max(shape.eastFrom0, eastward(lon));
        shape.latitudeSum += lat;
        shape.lengthM += step;
        if (!shape.first)
            shape.first = &record;
        shape.last = &record;
        for (std::size_t b = 0; b < channelSlots; ++b) {
            const double v = record.values[b];
            if (!std::isfinite(v))
                continue;
            shape.low[b] = std::min(shape.low[b], v);
            shape.high[b] = std::max(shape.high[b], v);
            shape.anyValue[b] = true;
        }
        const float wideband = record.values[0];
        if (!std::isfinite(wideband))
            return;
        auto& highest = shape.highest;
        if (highest.size() == highestCount && !(wideband > highest.back().value))
            return;
        if (highest.size() == highestCount)
            highest.pop_back();
        auto at = std::find_if(highest.begin(), highest.end(),
                               [&](const Highest& h) { return wideband > h.value; });
        highest.insert(at, Highest{wideband, order, &record});
    });
    return shape;
}

} // namespace kestrova
