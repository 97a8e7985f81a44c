#pragma once

// Tracks for the writer tests: the small hand-checked track of tests/data/golden and a
// pseudo-random one with pauses, runs of markers, both hemispheres and mixed units.

#include "LoggedTrack.h"

#include <array>
#include <cstdint>
#include <string>

namespace kestrova::test {

inline Coordinate coordinate(int degrees, double minutes, Hemisphere hemisphere) {
    Coordinate c;
    c.degrees = static_cast<std::uint8_t>(degrees);
    c.minutes = minutes;
    c.hemisphere = hemisphere;
    return c;
}

// A time on 05/03/20.
inline RecordTime recordTime(int hour, int minute, float second) {
    RecordTime t;
    t.day = 5;
    t.month = 3;
    t.year = 20;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

// A valid fix at 45°30' N, 9°15' E.
inline MeasurementRecord record(std::array<float, channelSlots> values,
                                FieldUnit unit = VoltPerMetre) {
    MeasurementRecord r;
    r.fixValid = true;
    r.values = values;
    r.unit = unit;
    r.latitude = coordinate(45, 30, North);
    r.longitude = coordinate(9, 15, East);
    return r;
}

// Three records and a pause, two channels of an electric-field probe: the track of the
// hand-written files in tests/data/golden (see the README there).
inline LoggedTrack goldenTrack() {
    LoggedTrack track;
    track.probeName = "EZ-4K-72";
    track.channelCount = 2;

    MeasurementRecord r0 = record({0.57f, 0.16f, 9.99f, 9.99f});
    r0.segmentStart = true;
    r0.temperature = 21.6f;
    r0.relativeHumidity = 45.98f;
    r0.batteryVoltage = 7.5f;
    r0.speedKnots = 10.0f;
    r0.acceleration = {0.02f, -0.98f, 0.1f};
    r0.instrumentTime = recordTime(9, 7, 3.8f);

    MeasurementRecord r1 = record({0.15f, 5.0f, 9.99f, 9.99f});
    r1.latitude = coordinate(45, 37.5, North);
    r1.longitude = coordinate(9, 22.5, East);
    r1.temperature = -3.7f;
    r1.relativeHumidity = 50.0f;
    r1.batteryVoltage = 7.25f;
    r1.acceleration = {0.0f, 0.0f, 1.0f};
    r1.instrumentTime = recordTime(9, 7, 4.0f);

    MeasurementRecord r2 = record({3.0f, 0.2f, 9.99f, 9.99f});
    r2.latitude = coordinate(45, 45, North);
    r2.longitude = coordinate(9, 3.75, West);
    r2.temperature = -0.4f;
    r2.relativeHumidity = 49.5f;
    r2.batteryVoltage = 3.95f;
    r2.speedKnots = 5.4f;
    r2.acceleration = {-0.5f, 0.25f, 0.75f};
    r2.instrumentTime = recordTime(9, 7, 10.0f);

    track.records = {r0, r1, MeasurementRecord::makePauseMarker(), r2};
    return track;
}

// Four channels; values often sit exactly on the probe minimums and range bounds.
inline LoggedTrack mixedTrack(std::size_t count, const std::string& probe,
                              std::uint32_t seed = 987654321) {
    LoggedTrack track;
    track.probeName = probe;
    track.channelCount = 4;
    std::uint32_t state = seed;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 8) & 0xffff;
    };
    const float bounds[] = {0.0f, 0.05f, 0.15f, 0.24f, 0.48f, 3.0f, 6.0f, 100.0f, -1.0f};
    for (std::size_t i = 0; i < count; ++i) {
        if (next() % 13 == 0) {
            track.records.push_back(MeasurementRecord::makePauseMarker());
            continue;
        }
        MeasurementRecord r;
        r.fixValid = true;
        r.segmentStart = next() % 9 == 0;
        r.unit = next() % 6 == 0 ? AmperePerMetre : VoltPerMetre;
        for (float& v : r.values)
            v = next() % 4 == 0 ? bounds[next() % 9] : next() / 8000.0f;
        r.latitude = coordinate(next() % 90, next() / 1092.25, next() % 2 ? North : South);
        r.longitude = coordinate(next() % 180, next() / 1092.25, next() % 2 ? East : West);
        r.temperature = next() / 1000.0f - 30.0f;
        r.relativeHumidity = next() / 655.36f;
        r.batteryVoltage = next() / 6553.6f;
        r.speedKnots = next() / 500.0f;
        r.acceleration = {next() / 30000.0f - 1, next() / 30000.0f - 1, next() / 30000.0f - 1};
        r.instrumentTime = recordTime(static_cast<int>(next() % 24), static_cast<int>(next() % 60),
                                      next() / 1100.0f);
        track.records.push_back(r);
    }
    return track;
}

} // namespace kestrova::test
