#pragma once

#include "ReportHtml.h"
#include "ReportNotation.h"
#include "SurveyStatistics.h"

namespace kestrova {

// A band's records per range in the report: a bar per range in its colour, the highest on
// top as in the map's legend, each with its count and share.
void writeRangeBars(ReportHtml& page, const BandStatistics& band, const ReportNotation& notation);

} // namespace kestrova
