#pragma once

#include "SurveyReport.h"

#include <memory>
#include <string>

namespace kestrova {

class ReportBaseMapTiles;

// The report's settings as the windows state them: the sample distance in use from the
// program's settings file in the data folder, the times in the desktop's time zone beside
// UTC, and the base map of the user's map setting, which baseMap keeps.
ReportSettings windowReportSettings(std::unique_ptr<ReportBaseMapTiles>& baseMap);

// The report as the windows make it, with windowReportSettings.
WriteOutcome makeReport(const std::string& path, const LoggedTrack& track,
                        const SurveyStatistics& statistics, ReportLanguage language);

} // namespace kestrova
