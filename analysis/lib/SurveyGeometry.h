#pragma once

#include "LoggedTrack.h"
#include "SurveyRecords.h"

namespace kestrova {

// The geometry of a survey as every output measures and draws it: which records the maps
// draw, the distance along the route, and the round steps of axes and scale bars. The
// report, the statistics, the maps and the charts all take it from here, so that a legend's
// counts add up to the points drawn and a distance reads the same on every page.

// Whether the maps draw a point for a survey record: a record that opens a segment (a pause
// or a fresh start, startsSegment) only begins a new line of the route. The range counts
// count the drawn records, so that a map's legend adds up to its points.
inline bool isDrawn(const MeasurementRecord& record) {
    return !startsSegment(record);
}

// Mean radius of the Earth (IUGG), metres.
constexpr double earthRadiusM = 6371008.8;

// Great-circle distance between two positions in decimal degrees (haversine), the short way
// round: from 179.9 to -179.9 degrees of longitude is 0.2 degrees.
double greatCircleMetres(double latitude1, double longitude1, double latitude2, double longitude2);

// The survey's records as forEachSurveyRecord visits them, each with the metres driven to it
// from the previous record of the same segment (0 for a segment's first: the gap over a
// pause or a fresh start is not driven). The distance of a survey is the sum of these steps.
template <class Visit> void forEachSurveyStep(const LoggedTrack& track, Visit visit) {
    const MeasurementRecord* previous = nullptr;
    int previousSegment = 0;
    forEachSurveyRecord(track, [&](const MeasurementRecord& record, int segment) {
        double step = 0.0;
        if (previous && segment == previousSegment)
            step = greatCircleMetres(
                toDecimalDegrees(previous->latitude), toDecimalDegrees(previous->longitude),
                toDecimalDegrees(record.latitude), toDecimalDegrees(record.longitude));
        visit(record, segment, step);
        previous = &record;
        previousSegment = segment;
    });
}

// A round step, at which a reader takes in a length or an axis at a glance: 1, 2 or 5 times
// a power of ten, with the decimals that write it exactly (0.5 needs one, 20 none).
struct NiceStep {
    double value = 1.0;
    int decimals = 0;
};

// The largest round step at most x, and the smallest at least x; a step of 1 for an x that
// is not a positive number. The value is the double nearest the decimal step (0.2, not
// 2 * 0.1), found without the rounding of a logarithm: an exact power of ten is its own step.
NiceStep niceStepAtMost(double x);
NiceStep niceStepAtLeast(double x);

} // namespace kestrova
