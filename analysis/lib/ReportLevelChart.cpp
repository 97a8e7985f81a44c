/*
 * Draws one band's values along the route as an SVG line chart with grid, axis labels and limit.
 * The points come thinned from thinning_; write() settles the axes first, then appends the picture
 * layer by layer, so that later parts lie on top. Where no chart can be drawn, missing() puts a
 * note in its place. Both end by flushing the page.
 */
#include "ReportLevelChart.h"

#include "ChartTicks.h"
#include "SurveyReport.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrova {

namespace {

const char* const lineColour = "#1f4e9c";
const char* const limitColour = "#c0392b";

} // namespace

// html_ refers to the same string the page's own methods append to, so direct appends and calls of
// svgText() come out in the order they are made. The columns run from 0 to xEnd, the range the x
// values should lie in.
ReportLevelChart::ReportLevelChart(ReportHtml& page, const ReportTexts& texts,
                                   const ReportNotation& notation, double xEnd, bool byDistance)
    : page_(page), html_(page.text()), t_(texts), notation_(notation), xEnd_(xEnd),
      byDistance_(byDistance), thinning_(0.0, xEnd, reportChartColumns) {}

// Two points at most are kept per column, so fewer points than were added means that some were
// dropped.
bool ReportLevelChart::thinned() const {
    return thinning_.points().size() < thinning_.added();
}

// low and high must span the band's values: the scale is built from them and nothing clips the
// line to the plot.
void ReportLevelChart::write(const BandStatistics& band, const std::optional<std::string>& unit,
                             double low, double high, bool anyValue) {
    constexpr double height = 210.0, left = 60.0, right = 12.0, top = 16.0, bottom = 40.0;
    const double plotWidth = pictureWidth - left - right; // reportChartColumns wide
    const double plotHeight = height - top - bottom;
    const std::vector<ChartPoint> points = thinning_.points();
    // A route of one record still has an axis of one step.
    const double xEnd = byDistance_ ? xEnd_ : std::max(xEnd_, 1.0);

    // Both early exits come before the figure is opened, so the note never lands inside a
    // half-written picture.
    if (!anyValue) {
        missing(t_.chartNoValue, band.name);
        return;
    }
    const double limit = band.limit;
    // The limit is drawn unless it would squeeze the values into the bottom quarter.
    const bool limitShown = std::isfinite(limit) && limit > 0.0 && limit <= 4.0 * high;
    // Zero is always on the axis, with a tenth of room above the values and the limit.
    const double yLow = std::min(0.0, low);
    // With values up to 10 and a limit of 40 this gives 44. Five steps at most then need a step of
    // 10, and the axis is raised to 50.
    double yHigh = std::max(0.0, std::max(high, limitShown ? limit : high)) * 1.1;
    // Values that are all zero, with no limit shown, would leave an axis of no height and a
    // division by zero in py().
    if (!(yHigh > yLow))
        yHigh = yLow + 1.0;
    const ChartTicks yTicks = chartTicksEndingOnATick(yLow, yHigh, 5);
    const ChartTicks xTicks = chartTicks(0.0, xEnd, 8);
    if (!yTicks.drawable || !xTicks.drawable) {
        missing(t_.chartTooWide, band.name);
        return;
    }
    // py() captures yHigh by reference, so the raised top has to be set before its first call.
    // Otherwise the top tick would lie above the frame.
    yHigh = yTicks.values.back();

    const auto px = [&](double x) { return left + x / xEnd * plotWidth; };
    // SVG counts y downwards, hence the distance from the top of the axis. On an axis from 0 to 50
    // the plot is 154 high, so 40 lies at 16 + 10 / 50 * 154 = 46.8.
    const auto py = [&](double y) { return top + (yHigh - y) / (yHigh - yLow) * plotHeight; };

    html_ += "<figure class=\"level\">\n<figcaption><b>";
    appendText(html_, band.name);
    html_ += "</b></figcaption>\n";
    page_.svgOpen("level", pictureWidth, height, escaped(band.name));
    // Grid and axes.
    html_ += "<g stroke=\"#d5d9de\" stroke-width=\"0.8\">\n";
    for (const double y : yTicks.values) {
        html_ += "<path d=\"M";
        appendCoordinate(html_, left);
        html_ += " ";
        appendCoordinate(html_, py(y));
        html_ += " H";
        appendCoordinate(html_, left + plotWidth);
        html_ += "\"/>\n";
    }
    for (const double x : xTicks.values) {
        html_ += "<path d=\"M";
        appendCoordinate(html_, px(x));
        html_ += " ";
        appendCoordinate(html_, top);
        html_ += " V";
        appendCoordinate(html_, top + plotHeight);
        html_ += "\"/>\n";
    }
    html_ += "</g>\n<rect x=\"";
    appendCoordinate(html_, left);
    html_ += "\" y=\"";
    appendCoordinate(html_, top);
    html_ += "\" width=\"";
    appendCoordinate(html_, plotWidth);
    html_ += "\" height=\"";
    appendCoordinate(html_, plotHeight);
    html_ += "\" fill=\"none\" stroke=\"#8a9099\"/>\n";
    // The labels use the decimals that belong to the tick step, so neighbouring ticks do not read
    // the same.
    for (const double y : yTicks.values)
        page_.svgText(left - 5.0, py(y) + 4.0, notation_.fixed(y, yTicks.decimals), "end");
    for (const double x : xTicks.values)
        page_.svgText(px(x), top + plotHeight + 15.0, notation_.fixed(x, xTicks.decimals),
                      "middle");
    page_.svgText(left + plotWidth / 2.0, height - 6.0,
                  escaped(byDistance_ ? t_.distanceAxis : t_.recordAxis), "middle",
                  " class=\"axis\"");
    page_.svgText(4.0, top - 4.0, (unit ? escaped(*unit) : std::string()), "start",
                  " class=\"unit\"");

    // The values.
    if (!points.empty()) {
        html_ += "<polyline class=\"values\" fill=\"none\" stroke=\"";
        html_ += lineColour;
        html_ += "\" stroke-width=\"1.2\" stroke-linejoin=\"round\" points=\"";
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (i > 0)
                html_ += " ";
            appendCoordinate(html_, px(points[i].x));
            html_ += ",";
            appendCoordinate(html_, py(points[i].y));
        }
        html_ += "\"/>\n";
    }
    // Dots where a line alone would not show a value: few points, or a value at the
    // limit (red, above the dashed line, so it shows in black and white too).
    const bool fewPoints = points.size() <= 60;
    html_ += "<g class=\"dots\">\n";
    for (const ChartPoint& point : points) {
        // Thinning keeps a column's highest value, so a column that reached the limit still gets
        // its red dot. A limit that is not a number compares false and marks none.
        const bool over = point.y >= limit;
        if (!fewPoints && !over)
            continue;
        html_ += "<circle cx=\"";
        appendCoordinate(html_, px(point.x));
        html_ += "\" cy=\"";
        appendCoordinate(html_, py(point.y));
        html_ += over ? "\" r=\"2.2\" fill=\"" : "\" r=\"1.8\" fill=\"";
        html_ += over ? limitColour : lineColour;
        html_ += "\"/>\n";
    }
    html_ += "</g>\n";

    // This is plain text, unit included, so it is escaped after it has been put into the label,
    // unlike the markup that filled() takes.
    const std::string limitValue =
        notation_.value(limit) + (unit ? unitSpace + *unit : std::string());
    if (limitShown) {
        html_ += "<path class=\"limit\" d=\"M";
        appendCoordinate(html_, left);
        html_ += " ";
        appendCoordinate(html_, py(limit));
        html_ += " H";
        appendCoordinate(html_, left + plotWidth);
        html_ += "\" stroke=\"";
        html_ += limitColour;
        html_ += "\" stroke-width=\"1.4\" stroke-dasharray=\"7 4\"/>\n";
        page_.svgText(left + plotWidth - 4.0, py(limit) - 4.0,
                      escaped(substituted(t_.limitLine, limitValue)), "end",
                      " class=\"limit-label\" font-weight=\"bold\"");
    } else if (std::isfinite(limit)) {
        page_.svgText(left + plotWidth - 4.0, top + 12.0,
                      escaped(substituted(t_.limitAbove, limitValue)), "end",
                      " class=\"limit-label\"");
    }
    html_ += "</svg>\n</figure>\n";
    page_.flush();
}

// In place of a band's level chart, the reason there is none.
void ReportLevelChart::missing(const char* reason, const std::string& bandName) {
    // filled() escapes the reason but not its argument, so the band name is escaped here before
    // the bold tags go round it.
    html_ += "<p class=\"note no-chart\">" + filled(reason, "<b>" + escaped(bandName) + "</b>") +
             "</p>\n";
    page_.flush();
}

} // namespace kestrova
