#pragma once

#include "LoggedTrack.h"

#include <string>

namespace kestrova {

// The records a survey is made of, as every analysis output counts them: the track's
// records that are not pause markers (exactly the GPX writer's waypoints). A segment
// begins at each record with segmentStart; segments are numbered from 1.
template <class Visit> void forEachSurveyRecord(const LoggedTrack& track, Visit visit) {
    int segment = 0;
    for (const MeasurementRecord& record : track.records) {
        if (record.pauseMarker)
            continue;
        if (record.segmentStart || segment == 0)
            ++segment;
        visit(record, segment);
    }
}

// The record's GPS time in ISO 8601 UTC, "2026-12-15T10:04:05Z" (the logged two-digit year
// is taken as 20yy, the seconds are truncated).
std::string isoTime(const RecordTime& time);

} // namespace kestrova
