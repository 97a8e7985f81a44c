#pragma once

#include "LevelRanges.h"
#include "LoggedTrack.h"
#include "SurveyGeometry.h"
#include "SurveyRecords.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

// Where and when a value was measured.
struct MeasuredAt {
    std::string time; // ISO 8601 UTC
    double latitude = 0.0;
    double longitude = 0.0;
};

// How many of a band's records fall in one of its KML folders.
struct RangeCount {
    std::string folder;
    std::string colour; // aabbggrr, as in the KML
    double lowerBound = 0.0;
    std::size_t count = 0;
};

// What is not defined for an empty band (no finite value) is left empty (JSON null). The
// figures are taken over the band's finite values only: a damaged dump (a divisor of 0) gives
// infinities and NaNs, which are counted in nonFinite and nowhere else, except in the map's
// ranges, which sort every point as the KML map does.
struct BandStatistics {
    std::string name;
    float limit = 0.0f;
    std::size_t count = 0;     // finite values
    std::size_t nonFinite = 0; // values that are infinite or not a number
    std::optional<float> min, max;
    std::optional<MeasuredAt> maxAt; // the first record reaching max
    std::optional<double> mean, rms;
    std::optional<float> median, p95; // nearest rank
    std::size_t atOrAboveLimit = 0;
    std::optional<double> shareAtOrAboveLimit; // percent of count
    double distanceAtOrAboveLimitM = 0.0;
    std::vector<RangeCount> ranges; // in the KML's folder order
};

struct SurveyStatistics {
    std::size_t records = 0;
    std::size_t segments = 0;
    std::optional<std::string> start, end; // first and last GPS time, ISO 8601 UTC
    double distanceM = 0.0;
    std::string probe;
    std::optional<std::string> unit; // of the first record
    std::vector<BandStatistics> bands;
};

// The value at rank ceil(p / 100 * n) of the values sorted in ascending order, ranks from 1
// (the nearest rank): the median and the 95th percentile of every figure. sorted must not be
// empty.
float nearestRank(const std::vector<float>& sorted, double percent);

// The statistics of a track against the four alarm limits (band order), with the colour
// ranges of the KML map made from levels.
SurveyStatistics surveyStatistics(const LoggedTrack& track,
                                  const std::array<float, channelSlots>& limits,
                                  const std::vector<ColourLevel>& levels = defaultColourLevels());

// One JSON object: records, segments, start, end, distance_m, probe, unit and bands (name,
// limit, count, non_finite, min, max, max_at {time, lat, lon}, mean, rms, median, p95,
// at_or_above_limit, share_at_or_above_limit, distance_at_or_above_limit_m,
// ranges [{folder, colour, count}]).
std::string statisticsJson(const SurveyStatistics& statistics);

} // namespace kestrova
