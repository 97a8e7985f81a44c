#pragma once

#include "LoggedTrack.h"
#include "OutputFiles.h"
#include "ReportTexts.h"
#include "SurveyStatistics.h"

#include <cstddef>
#include <string>

namespace kestrova {

// What the report's pictures draw at most, however long the track: map points, and columns
// of a level chart (two points each, the lowest and the highest).
constexpr std::size_t reportMapPoints = 2000;
constexpr std::size_t reportChartColumns = 608;

// Writes the survey report: one HTML file that needs nothing else to be read or printed
// (no script, nothing fetched; the pictures are inline SVG), written as XHTML so that it
// reads as XML too. It holds the survey's facts, the band statistics, a map of the route
// coloured by the ranges of band mapBand (0, the wideband, when out of range), a chart of
// each band's level along the route, the records per range and the ten highest wideband
// records. A previous file of that name stays as it was unless the whole report was
// written.
WriteOutcome exportReport(const std::string& path, const LoggedTrack& track,
                          const SurveyStatistics& statistics, ReportLanguage language,
                          int mapBand = 0);

} // namespace kestrova
