/*
 * Turns incoming fixes into track records, spreading those that share one position along the way
 * to the next. appendRecord holds such fixes in openGroup until a new position or a pause arrives,
 * and spreadGroup then moves them to records. finishTrack must come last, because the newest group
 * is still held.
 */
#include "LoggedTrack.h"

namespace kestrova {

const std::array<std::string, channelSlots> bandNameTable = {"WIDEBAND", "UMTS 2140", "GSM 1840",
                                                             "GSM 940"};

std::uint8_t channelCountOfProbe(const std::string& probeName) {
    if (probeName == "EZ-1K-73" || probeName == "EZ-1K-75" || probeName == "EZ-1K-76" ||
        probeName == "HZ-1K-71")
        return 1;
    if (probeName == "EZ-4K-72")
        return 4;
    return 0;
}

namespace {

// Moves the open group to records, member k at P0 + k * step on each axis.
void spreadGroup(LoggedTrack& track, double stepLatitude, double stepLongitude) {
    const MeasurementRecord& first = track.openGroup.front();
    const double lat0 = toDecimalDegrees(first.latitude);
    const double lon0 = toDecimalDegrees(first.longitude);
    for (std::size_t k = 0; k < track.openGroup.size(); ++k) {
        MeasurementRecord r = track.openGroup[k];
        double lon = lon0 + static_cast<double>(k) * stepLongitude;
        // A step across the antimeridian goes on from the other side.
        if (lon > 180.0)
            lon -= 360.0;
        else if (lon < -180.0)
            lon += 360.0;
        r.latitude = fromDecimalDegrees(lat0 + static_cast<double>(k) * stepLatitude, false);
        r.longitude = fromDecimalDegrees(lon, true);
        track.records.push_back(r);
    }
    track.openGroup.clear();
}

// Longitude from `from` to `to` the short way round: from 179.9 to -179.9 is 0.2 east.
double longitudeStep(double from, double to) {
    const double step = to - from;
    if (step > 180.0)
        return step - 360.0;
    if (step < -180.0)
        return step + 360.0;
    return step;
}

} // namespace

void LoggedTrack::appendRecord(const MeasurementRecord& r, bool discard) {
    if (discard) {
        // Drops only the held records; those already in records stay, and the next usable fix
        // opens a new segment.
        openGroup.clear();
        return;
    }
    // Pause markers pass this test too, so one without fixValid would be dropped here.
    if (!r.fixValid)
        return;
    if (!r.pauseMarker && !positionInRange(r)) {
        ++positionsOutOfRange;
        return;
    }
    if (openGroup.empty()) {
        // A pause with nothing held, such as a second in a row, leaves no marker.
        if (r.pauseMarker)
            return;
        MeasurementRecord opening = r;
        opening.segmentStart = true;
        openGroup.push_back(opening);
        return;
    }
    if (r.pauseMarker) {
        spreadGroup(*this, 0.0, 0.0);
        if (records.empty() || !records.back().pauseMarker)
            records.push_back(r);
        return;
    }
    if (samePosition(r, openGroup.front())) {
        openGroup.push_back(r);
        return;
    }
    const MeasurementRecord& first = openGroup.front();
    // With two records held at 10.0 and a new one at 10.3 the divisor is 3, so they go out at 10.0
    // and 10.1.
    const double n1 = static_cast<double>(openGroup.size()) + 1.0;
    const double stepLatitude =
        (toDecimalDegrees(r.latitude) - toDecimalDegrees(first.latitude)) / n1;
    const double stepLongitude =
        longitudeStep(toDecimalDegrees(first.longitude), toDecimalDegrees(r.longitude)) / n1;
    spreadGroup(*this, stepLatitude, stepLongitude);
    MeasurementRecord next = r;
    next.segmentStart = false;
    openGroup.push_back(next);
}

void LoggedTrack::finishTrack() {
    // Just the first held record is kept, as no later position gives the others a step. A track
    // that never moved or paused ends empty.
    if (!openGroup.empty() && !records.empty())
        records.push_back(openGroup.front());
    openGroup.clear();
}

} // namespace kestrova
