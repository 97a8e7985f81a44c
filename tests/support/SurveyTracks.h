#pragma once

// Small hand-checked tracks for the survey outputs (GeoJSON, CSV): what the track builder
// makes of a survey with a pause, every record with its GPS time.

#include "TrackFixtures.h"

#include <vector>

namespace kestrova::test {

// Two channels; a segment of two records, a pause, then a segment of one record south and
// west of the meridians, in A/m. Every position is exact in binary (minutes / 60).
inline LoggedTrack threeRecordSurvey() {
    LoggedTrack track;
    track.probeName = "EZ-4K-72";
    track.channelCount = 2;

    MeasurementRecord r0 = record({0.57f, 0.16f, 9.99f, 9.99f});
    r0.segmentStart = true;
    r0.batteryVoltage = 7.5f;
    r0.speedKnots = 10.0f;
    r0.gpsTime = recordTime(9, 7, 3.8f);

    MeasurementRecord r1 = record({0.15f, 5.0f, 9.99f, 9.99f});
    r1.latitude = coordinate(45, 37.5, North);
    r1.longitude = coordinate(9, 22.5, East);
    r1.batteryVoltage = 7.25f;
    r1.gpsTime = recordTime(9, 7, 4.0f);

    MeasurementRecord r2 = record({3.0f, 0.2f, 9.99f, 9.99f}, AmperePerMetre);
    r2.segmentStart = true;
    r2.latitude = coordinate(45, 45, South);
    r2.longitude = coordinate(9, 3.75, West);
    r2.batteryVoltage = 3.95f;
    r2.speedKnots = 5.4f;
    r2.gpsTime = recordTime(9, 7, 10.0f);

    track.records = {r0, r1, MeasurementRecord::makePauseMarker(), r2};
    return track;
}

// Segments of the given sizes, a pause between two; record k (from 1) lies at k degrees
// north and k degrees east, so its position is written [k,k].
inline LoggedTrack segmentedSurvey(const std::vector<int>& sizes) {
    LoggedTrack track;
    track.probeName = "EZ-4K-72";
    track.channelCount = 1;
    int k = 0;
    for (const int size : sizes) {
        if (!track.records.empty())
            track.records.push_back(MeasurementRecord::makePauseMarker());
        for (int i = 0; i < size; ++i) {
            MeasurementRecord r = record({1.0f, 0.0f, 0.0f, 0.0f});
            ++k;
            r.latitude = coordinate(k, 0, North);
            r.longitude = coordinate(k, 0, East);
            r.segmentStart = i == 0;
            r.gpsTime = recordTime(10, 0, static_cast<float>(k));
            track.records.push_back(r);
        }
    }
    return track;
}

// A drive as the track builder makes it from fixes about 22 m apart, north-east from
// 45.4642 N 9.19 E, at 09:30:i on 2026-12-16; the first fix opens the route. The wideband
// values are given, the other bands read a tenth of them; after every third fix comes an
// invalid one, which the builder drops.
constexpr double driveLatitude = 45.4642;
constexpr double driveLongitude = 9.19;
constexpr double driveStep = 0.0002;

inline LoggedTrack drivenSurvey(const std::vector<float>& wideband) {
    const auto fix = [](int i, std::array<float, channelSlots> values, bool valid) {
        MeasurementRecord r;
        r.fixValid = valid;
        r.values = values;
        r.unit = VoltPerMetre;
        r.latitude = fromDecimalDegrees(driveLatitude + driveStep * i, false);
        r.longitude = fromDecimalDegrees(driveLongitude + driveStep * i, true);
        r.gpsTime = {26, 12, 16, 9, 30, float(i)}; // two-digit years, as logged
        return r;
    };
    LoggedTrack track;
    track.probeName = "EF0391";
    track.channelCount = 4;
    for (std::size_t i = 0; i < wideband.size(); ++i) {
        const float v = wideband[i];
        track.appendRecord(fix(int(i), {v, v / 10, v / 10, v / 10}, true), false);
        if (i % 3 == 2)
            track.appendRecord(fix(int(i), {99, 99, 99, 99}, false), false);
    }
    track.finishTrack();
    return track;
}

} // namespace kestrova::test
