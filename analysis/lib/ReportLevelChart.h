#pragma once

#include "ChartThinning.h"
#include "ReportHtml.h"
#include "ReportNotation.h"
#include "ReportTexts.h"
#include "SurveyStatistics.h"

#include <optional>
#include <string>

namespace kestrova {

// A band's level along the route in the report: the values as a line over the distance
// driven (or the record number, for a route without length), thinned to reportChartColumns
// columns, with the band's limit as a dashed line and a dot at each value that reaches it.
class ReportLevelChart {
public:
    // x runs from 0 to xEnd: kilometres byDistance, else record numbers.
    ReportLevelChart(ReportHtml& page, const ReportTexts& texts, const ReportNotation& notation,
                     double xEnd, bool byDistance);

    void add(double x, float value) { thinning_.add(x, value); }
    // Whether fewer points are drawn than were added.
    bool thinned() const;
    // The figure; low and high are the band's lowest and highest finite values, anyValue
    // whether it has one at all. In place of a chart that cannot be drawn, a note why not.
    void write(const BandStatistics& band, const std::optional<std::string>& unit, double low,
               double high, bool anyValue);

private:
    void missing(const char* reason, const std::string& bandName);

    ReportHtml& page_;
    std::string& html_;
    const ReportTexts& t_;
    const ReportNotation& notation_;
    double xEnd_;
    bool byDistance_;
    ChartThinning thinning_;
};

} // namespace kestrova
