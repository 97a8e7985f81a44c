/*
 * Draws one band's record counts as a figure of horizontal bars, appended straight to the page's
 * text. A first pass finds the largest count, which sets the bar scale, and the total, which sets
 * the shares; a second pass writes the rows.
 */
#include "ReportRangeBars.h"

#include <algorithm>
#include <string>

namespace kestrova {

void writeRangeBars(ReportHtml& page, const BandStatistics& band, const ReportNotation& notation) {
    std::string& html_ = page.text();
    constexpr double rowHeight = 19.0, top = 6.0, labelEnd = 248.0, barStart = 254.0,
                     barMost = 300.0;
    const std::size_t rows = band.ranges.size();
    // Room for at least one row, so a band without ranges still gives a picture 31 units high.
    const double height = top * 2.0 + rowHeight * double(std::max<std::size_t>(rows, 1));
    // Shares of the records the ranges hold, which add up to 100 %.
    std::size_t most = 0, total = 0;
    for (const RangeCount& range : band.ranges) {
        most = std::max(most, range.count);
        total += range.count;
    }

    html_ += "<figure class=\"ranges\">\n<figcaption><b>";
    appendText(html_, band.name);
    html_ += "</b></figcaption>\n";
    page.svgOpen("ranges", pictureWidth, height, escaped(band.name));
    // Highest range on top, as in the map's legend.
    for (std::size_t row = 0; row < rows; ++row) {
        const RangeCount& range = band.ranges[rows - 1 - row];
        const double y = top + rowHeight * double(row);
        page.svgText(labelEnd, y + 13.0, escaped(range.folder), "end");
        // The fullest range takes all 300 units: with a largest count of 200, a count of 50 is 75
        // units long. All counts zero would otherwise divide by zero.
        const double length = most == 0 ? 0.0 : barMost * double(range.count) / double(most);
        html_ += "<rect class=\"bar\" x=\"";
        appendCoordinate(html_, barStart);
        html_ += "\" y=\"";
        appendCoordinate(html_, y + 2.0);
        html_ += "\" width=\"";
        // An empty range still shows as a sliver; the count's text below is placed from the same
        // widened length.
        appendCoordinate(html_, std::max(length, 0.8));
        html_ += "\" height=\"";
        appendCoordinate(html_, rowHeight - 5.0);
        html_ +=
            "\" fill=\"" + cssColour(range.colour) + "\" stroke=\"#333\" stroke-width=\"0.6\"/>\n";
        std::string count = std::to_string(range.count);
        if (total > 0)
            count += " (" + notation.percent(100.0 * double(range.count) / double(total)) + ")";
        page.svgText(barStart + std::max(length, 0.8) + 6.0, y + 13.0, count);
    }
    html_ += "</svg>\n</figure>\n";
    page.flush();
}

} // namespace kestrova
