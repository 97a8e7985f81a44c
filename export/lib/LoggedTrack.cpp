#include "LoggedTrack.h"

namespace kestrova {

const std::array<std::string, channelSlots> bandNameTable = {"WIDEBAND", "UMTS 2140", "GSM 1840",
                                                             "GSM 940"};

namespace {

// Moves the open group to records, member k at P0 + k * step on each axis.
void spreadGroup(LoggedTrack& track, double stepLatitude, double stepLongitude) {
    const MeasurementRecord& first = track.openGroup.front();
    const double lat0 = toDecimalDegrees(first.latitude);
    const double lon0 = toDecimalDegrees(first.longitude);
    for (std::size_t k = 0; k < track.openGroup.size(); ++k) {
        MeasurementRecord r = track.openGroup[k];
        r.latitude = fromDecimalDegrees(lat0 + static_cast<double>(k) * stepLatitude, false);
        r.longitude = fromDecimalDegrees(lon0 + static_cast<double>(k) * stepLongitude, true);
        track.records.push_back(r);
    }
    track.openGroup.clear();
}

} // namespace

void LoggedTrack::appendRecord(const MeasurementRecord& r, bool discard) {
    if (discard) {
        openGroup.clear();
        return;
    }
    if (!r.fixValid)
        return;
    if (openGroup.empty()) {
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
    const double n1 = static_cast<double>(openGroup.size()) + 1.0;
    const double stepLatitude =
        (toDecimalDegrees(r.latitude) - toDecimalDegrees(first.latitude)) / n1;
    const double stepLongitude =
        (toDecimalDegrees(r.longitude) - toDecimalDegrees(first.longitude)) / n1;
    spreadGroup(*this, stepLatitude, stepLongitude);
    MeasurementRecord next = r;
    next.segmentStart = false;
    openGroup.push_back(next);
}

void LoggedTrack::finishTrack() {
    if (!openGroup.empty() && !records.empty())
        records.push_back(openGroup.front());
    openGroup.clear();
}

} // namespace kestrova
