#pragma once

#include "LoggedTrack.h"
#include "OutputFiles.h"
#include "ReportBaseMap.h"
#include "ReportTexts.h"
#include "SurveyStatistics.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace kestrova {

// What the report's pictures draw at most, however long the track: map points, and columns
// of a level chart (two points each, the lowest and the highest).
constexpr std::size_t reportMapPoints = 2000;
constexpr std::size_t reportChartColumns = 608;

// The local time zone at one instant: its offset east of UTC and its name ("CET").
struct LocalZone {
    long long offsetSeconds = 0;
    std::string name;
};

// What the report needs beyond the track, from the program's settings and the desktop.
struct ReportSettings {
    // The band whose ranges colour the map (0, the wideband, when out of range).
    int mapBand = 0;
    // The sample distance in use when the survey was made, in metres; none when unknown.
    std::optional<double> sampleDistanceM;
    // The local zone at a UTC instant (seconds since 1970): times are shown in local time
    // beside UTC. Empty, or a zone at UTC's offset at the survey's first and last time: in
    // UTC alone.
    std::function<LocalZone(long long utcSeconds)> localZone;
    // The base map under the route; none, or one without a tile at hand, draws the route
    // alone.
    ReportBaseMap* baseMap = nullptr;
};

// Writes the survey report: one HTML file that needs nothing else to be read or printed
// (no script, nothing fetched; the pictures are inline SVG, a base map's tiles embedded in
// them), written as XHTML so that it
// reads as XML too. It holds the survey's facts, the band statistics, a map of the route
// coloured by the ranges of band mapBand (0, the wideband, when out of range), a chart of
// each band's level along the route, the records per range and the ten highest wideband
// records. A previous file of that name stays as it was unless the whole report was
// written. The page prints on A4.
WriteOutcome exportReport(const std::string& path, const LoggedTrack& track,
                          const SurveyStatistics& statistics, ReportLanguage language,
                          const ReportSettings& settings);
WriteOutcome exportReport(const std::string& path, const LoggedTrack& track,
                          const SurveyStatistics& statistics, ReportLanguage language,
                          int mapBand = 0);

} // namespace kestrova
