#pragma once

#include "SurveyReport.h"

#include <string>

namespace kestrova {

// The report as the windows make it: the sample distance in use from the program's
// settings file in the data folder, the times in the desktop's time zone beside UTC, and
// the base map of the user's map setting.
WriteOutcome makeReport(const std::string& path, const LoggedTrack& track,
                        const SurveyStatistics& statistics, ReportLanguage language);

} // namespace kestrova
