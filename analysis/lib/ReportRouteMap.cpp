/*
 * Builds the report's route map as an SVG picture with a legend table below it. The constructor
 * fits a projection to the route's extent; add then projects each record into picture units and
 * hands it to the thinning, finish takes over the thinned points, and write draws them, in that
 * order. Base map tiles, points, start and end marks and the scale bar share the one projection,
 * so they line up. All output goes to the page's text through html_, with a flush between the
 * larger pieces.
 */
#include "ReportRouteMap.h"

#include "LevelRanges.h"
#include "ScaleBar.h"
#include "SurveyReport.h"
#include "TileGrid.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestrova {

namespace {

// The map's colour ranges of a band: the statistics' own, else those the KML map makes
// with its default colours.
std::vector<RangeCount> mapRanges(const LoggedTrack& track, const BandStatistics& band,
                                  int bandNumber) {
    if (!band.ranges.empty())
        return band.ranges;
    std::vector<RangeCount> ranges;
    // These ranges carry a count of 0, since nothing has been counted into them; they serve to
    // colour the points and label the legend.
    for (const LevelRange& range :
         bandLevelRanges(defaultColourLevels(), band.limit, minimumFieldStrength(track.probeName),
                         kmlUnitText(track), bandNumber))
        ranges.push_back(RangeCount{range.folderName, range.colour, range.lowerBound, 0});
    return ranges;
}

std::string colourOf(double value, const std::vector<RangeCount>& ranges) {
    // rangeIndex is asked only for a finite value and a list with at least one range; the rest
    // gets the unclassified colour.
    if (ranges.empty() || !std::isfinite(value))
        return unclassifiedRgb;
    return cssColour(ranges[rangeIndex(value, ranges)].colour);
}

std::string swatch(const std::string& colour) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"swatch\" width=\"14\" "
           "height=\"14\" viewBox=\"0 0 14 14\"><circle cx=\"7\" cy=\"7\" r=\"5.5\" fill=\"" +
           colour + "\" stroke=\"#333\" stroke-width=\"0.8\"/></svg>";
}

} // namespace

// Finds the corner, scale and margins that put the whole route into the picture. The width is
// fixed; the height follows the route's shape within bounds.
ReportRouteMap::Projection ReportRouteMap::fitted(const TrackShape& shape) {
    constexpr double margin = 26.0;
    Projection p;
    const double meanLatitude = shape.latitudeSum / double(std::max<std::size_t>(shape.records, 1));
    p.metresPerWorldPixel = WebMercator::metresPerPixel(meanLatitude, 0.0);
    // A route of one spot still shows as a place in a few hundred metres of its own.
    const double smallestSpan = 222.0 / p.metresPerWorldPixel;
    // Takes whichever way of counting longitudes gives the narrower span. A route from 179 to -179
    // spans 358 degrees counted plainly but 2 degrees from 179 to 181 counted from zero. This has
    // to be set before the calls of world below, which read it.
    p.fromZero = shape.eastFrom0 - shape.westFrom0 < shape.east - shape.west;
    const WorldPixel northWest = p.world(p.fromZero ? shape.westFrom0 : shape.west, shape.north);
    const WorldPixel southEast = p.world(p.fromZero ? shape.eastFrom0 : shape.east, shape.south);
    p.west = northWest.x;
    p.north = northWest.y;
    double spanX = southEast.x - northWest.x;
    double spanY = southEast.y - northWest.y;
    // Widens the span evenly on both sides, so the spot ends up in the middle. Since the larger
    // span is below the smallest one allowed, both differences are positive.
    if (std::max(spanX, spanY) < smallestSpan) {
        p.west -= (smallestSpan - spanX) / 2.0;
        p.north -= (smallestSpan - spanY) / 2.0;
        spanX = spanY = smallestSpan;
    }
    // The height keeps the route's proportions but stays between 260 and 600 units, so neither a
    // flat nor a tall route distorts the page. The 1e-12 stands in for a span of zero, as on a
    // route due north.
    const double innerWidth = p.width - 2.0 * margin;
    const double innerHeight =
        std::clamp(innerWidth * spanY / std::max(spanX, 1e-12), 260.0, 600.0);
    p.height = innerHeight + 2.0 * margin;
    // The smaller of the two scales lets both directions fit; the space left over in the other is
    // split evenly by left and top.
    p.scale = std::min(innerWidth / std::max(spanX, 1e-12), innerHeight / std::max(spanY, 1e-12));
    p.left = margin + (innerWidth - spanX * p.scale) / 2.0;
    p.top = margin + (innerHeight - spanY * p.scale) / 2.0;
    return p;
}

// The projection is fixed here, so shape must already cover the whole route before the first add.
// It is kept by reference, as are the page, texts and notation, and write reads its first and last
// records again, so they must all outlive this object.
ReportRouteMap::ReportRouteMap(ReportHtml& page, const ReportTexts& texts,
                               const ReportNotation& notation, const TrackShape& shape,
                               ReportBaseMap* baseMap)
    : page_(page), html_(page.text()), t_(texts), notation_(notation), shape_(shape),
      baseMap_(baseMap), projection_(fitted(shape)), dots_(2.0, reportMapPoints) {}

// Thinning works in picture units, so its cells relate to what is seen on the page and not to
// ground distance.
void ReportRouteMap::add(const MeasurementRecord& record, double value) {
    dots_.add(projection_.x(toDecimalDegrees(record.longitude)),
              projection_.y(toDecimalDegrees(record.latitude)), value);
}

// Until this has run, points_ is empty and write would draw a map without points.
void ReportRouteMap::finish() {
    points_ = dots_.points();
    cell_ = dots_.cellSize();
    thinned_ = points_.size() < dots_.added();
}

// Without a band, ranges stays empty: the points get the unclassified colour and the legend has no
// range rows. bandName is escaped once here, so the uses below must not escape it again.
void ReportRouteMap::write(const LoggedTrack& track, const BandStatistics* band, int bandNumber) {
    std::vector<RangeCount> ranges;
    std::string bandName;
    if (band) {
        ranges = mapRanges(track, *band, bandNumber);
        bandName = escaped(band->name);
    }
    const Projection& p = projection_;
    // The tiles are fetched before the caption is written, because the caption and the credit
    // depend on whether there are tiles to show.
    const std::string base = baseMapTiles();
    const std::string credit = base.empty() || !baseMap_ ? std::string() : baseMap_->attribution();
    html_ += "<figure class=\"map\">\n<figcaption>";
    if (band)
        html_ += filled(t_.mapCaption, "<b>" + bandName + "</b>") + " ";
    text(base.empty() ? t_.mapNoBase : t_.mapOnBase);
    if (thinned_) {
        html_ += " ";
        text(t_.mapThinned);
    }
    if (!credit.empty())
        html_ += " <span class=\"attribution\">" + escaped(substituted(t_.baseMapCredit, credit)) +
                 "</span>";
    html_ += "</figcaption>\n";
    // Under the map a strip for the scale bar and the north arrow, so that neither
    // hides a point.
    constexpr double strip = 34.0;
    // Only the picture grows by the strip; p.height stays the height of the map's frame, to which
    // points and tiles are fitted.
    page_.svgOpen("map", p.width, p.height + strip, escaped(t_.map));
    html_ += "<rect x=\"0\" y=\"0\" width=\"";
    appendCoordinate(html_, p.width);
    html_ += "\" height=\"";
    appendCoordinate(html_, p.height);
    html_ += "\" fill=\"#f5f7f9\" stroke=\"#8a9099\"/>\n";
    if (!base.empty()) {
        html_ += base;
        // A light veil, so the points stand out from the map, and the frame again.
        html_ += "<rect class=\"veil\" x=\"0\" y=\"0\" width=\"";
        appendCoordinate(html_, p.width);
        html_ += "\" height=\"";
        appendCoordinate(html_, p.height);
        html_ += "\" fill=\"#ffffff\" fill-opacity=\"0.25\" stroke=\"#8a9099\"/>\n";
        if (!credit.empty())
            page_.svgText(p.width - 4.0, p.height - 4.0, escaped(credit), "end",
                          " class=\"attribution\" font-size=\"9\"");
    }
    page_.flush();

    // Ascending values, so the highest lie on top; one group per run of a colour.
    const double radius = std::clamp(cell_ * 0.75, 2.8, 6.0);
    // One radius serves all circles, so its text is made once. It is three quarters of a thinning
    // cell within bounds: a cell of 2 gives 1.5, raised to 2.8, and a cell of 6 gives 4.5.
    std::string radiusText;
    appendCoordinate(radiusText, radius);
    std::string colour;
    html_ += "<g class=\"points\" stroke=\"#333\" stroke-width=\"0.4\">\n";
    for (const MapPoint& point : points_) {
        const std::string c = colourOf(point.value, ranges);
        // An empty colour means no group is open yet. Writing the fill once per run keeps it off
        // each circle, which matters for the size of a map with many points.
        if (c != colour) {
            if (!colour.empty())
                html_ += "</g>\n";
            html_ += "<g fill=\"" + c + "\">\n";
            colour = c;
        }
        html_ += "<circle cx=\"";
        appendCoordinate(html_, point.x);
        html_ += "\" cy=\"";
        appendCoordinate(html_, point.y);
        html_ += "\" r=\"" + radiusText + "\"/>\n";
        page_.flush();
    }
    // Closes the last run's group, which exists only if a point was drawn.
    if (!colour.empty())
        html_ += "</g>\n";
    html_ += "</g>\n";

    // Start: a ring; end: a square.
    const auto place = [&](const MeasurementRecord* r) {
        return std::make_pair(p.x(toDecimalDegrees(r->longitude)),
                              p.y(toDecimalDegrees(r->latitude)));
    };
    // Both pointers are followed here, so write needs a route with a first and a last record. For
    // a route of one record the ring and the square share a centre.
    const auto [startX, startY] = place(shape_.first);
    const auto [endX, endY] = place(shape_.last);
    html_ += "<g fill=\"none\" stroke=\"#111\" stroke-width=\"1.8\">\n<circle class=\"start\" "
             "cx=\"";
    appendCoordinate(html_, startX);
    html_ += "\" cy=\"";
    appendCoordinate(html_, startY);
    html_ += "\" r=\"7\"/>\n<rect class=\"end\" x=\"";
    // A rectangle is placed by its corner, so half its side of 12 is taken off to centre it on the
    // last record.
    appendCoordinate(html_, endX - 6.0);
    html_ += "\" y=\"";
    appendCoordinate(html_, endY - 6.0);
    html_ += "\" width=\"12\" height=\"12\"/>\n</g>\n";

    // North arrow, right.
    html_ += "<g class=\"north\" transform=\"translate(";
    // The arrow reaches from 8 to 24 units below the frame, inside the strip of 34.
    appendCoordinate(html_, p.width - 14.0);
    html_ += " ";
    appendCoordinate(html_, p.height + 20.0);
    html_ += ")\"><path d=\"M0 -12 L5 4 L0 0 L-5 4 Z\" fill=\"#222\"/>";
    html_ += "<text x=\"-9\" y=\"4\" text-anchor=\"end\" font-weight=\"bold\">";
    text(t_.north);
    html_ += "</text></g>\n";

    // Scale bar, left: the longest round length up to a quarter of the width.
    const ScaleBar bar = ScaleBar::fitting(p.metresPerUnit(), p.width / 4.0);
    // The bar was fitted with metres per map unit, so its pixels are units of this picture and can
    // be drawn unscaled.
    const double units = bar.pixels;
    const std::string label = bar.label(notation_.decimalSeparator(), unitSpace);
    html_ += "<g class=\"scale\" transform=\"translate(2 ";
    appendCoordinate(html_, p.height + 22.0);
    html_ += ")\"><path d=\"M0 -6 V0 H";
    appendCoordinate(html_, units);
    html_ += " V-6\" fill=\"none\" stroke=\"#111\" stroke-width=\"1.6\"/>";
    html_ += "<text x=\"";
    appendCoordinate(html_, units + 6.0);
    html_ += "\" y=\"0\">" + label + "</text></g>\n</svg>\n";

    legend(ranges, bandName);
    html_ += "</figure>\n";
    page_.flush();
}

// The base map's tiles under the map's frame, each embedded as a data: URI, in an inner
// picture that clips them to the frame; empty when there is no base map or no tile of
// it is at hand. Tiles are taken a zoom level finer than the map is drawn, so that they
// print sharp, and at most maximumTiles of them (else a level coarser, down to the base
// map's lowest, past which there is no base map).
std::string ReportRouteMap::baseMapTiles() const {
    // Each tile is embedded in the report, so this bounds the report's size as well as the number
    // of tile requests.
    constexpr int maximumTiles = 48;
    // A tile's picture is a few tens of kilobytes; one far larger is left out rather
    // than make the report huge.
    constexpr std::size_t largestTile = std::size_t(1) << 20;
    ReportBaseMap* const baseMap = baseMap_;
    if (!baseMap)
        return {};
    const Projection& p = projection_;
    // Units across a world pixel of zoom 0 are 2^zoom pixels of a map drawn at zoom.
    const double viewZoom = std::log2(p.scale);
    // A scale of zero or infinity has no finite logarithm, and rounding it to a zoom level below
    // would be meaningless.
    if (!std::isfinite(viewZoom))
        return {};
    const int lowest = std::max(0, baseMap->minimumZoom());
    const int highest = std::min(TileGrid::maximumZoom, baseMap->maximumZoom());
    if (lowest > highest)
        return {};
    // The frame's edges in world pixels at zoom 0, found by solving unitsX and unitsY for 0 and
    // for the full width and height. The tiles thus fill the margins around the route too.
    const double x0 = p.west - p.left / p.scale, x1 = p.west + (p.width - p.left) / p.scale;
    const double y0 = p.north - p.top / p.scale, y1 = p.north + (p.height - p.top) / p.scale;
    // A view zoom of 14.3 rounds to 14 and starts at 15, if the base map has that level.
    int zoom = std::clamp(int(std::lround(viewZoom)) + 1, lowest, highest);
    int firstColumn = 0, lastColumn = -1, firstRow = 0, lastRow = -1;
    // Each step down halves the tiles across and down, roughly quartering the count, until it fits
    // or the lowest level is reached.
    for (;; --zoom) {
        const double tiles = std::ldexp(1.0, zoom) / WebMercator::tileSize;
        firstColumn = int(std::floor(x0 * tiles));
        // Rounding up and taking one off leaves out a tile that only touches the edge: an edge at
        // 12.0 ends with column 11. Rows are held to the grid, since there is nothing beyond it
        // north or south, but columns may run past it and are wrapped when fetched.
        lastColumn = int(std::ceil(x1 * tiles)) - 1;
        firstRow = std::max(0, int(std::floor(y0 * tiles)));
        lastRow = std::min(TileGrid::tilesAcross(zoom) - 1, int(std::ceil(y1 * tiles)) - 1);
        const long long count = (static_cast<long long>(lastColumn) - firstColumn + 1) *
                                (static_cast<long long>(lastRow) - firstRow + 1);
        if (count <= maximumTiles)
            break;
        if (zoom <= lowest)
            return {};
    }
    const double tileUnits = WebMercator::tileSize / std::ldexp(1.0, zoom) * p.scale;
    std::string out;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            // The wrapped column names the tile to fetch, while the unwrapped one places it below.
            // Tiles beyond the antimeridian so appear beside their neighbours, under the route.
            const TileId id{zoom, TileGrid::wrapColumn(column, zoom), row};
            const std::string bytes = baseMap->tile(id);
            const char* type = tileMediaType(bytes);
            // An unrecognised or oversized tile leaves a gap showing the plain background; the
            // others are still drawn.
            if (!*type || bytes.size() > largestTile)
                continue;
            out += "<image x=\"";
            appendCoordinate(out, p.unitsX(column * WebMercator::tileSize / std::ldexp(1.0, zoom)));
            out += "\" y=\"";
            appendCoordinate(out, p.unitsY(row * WebMercator::tileSize / std::ldexp(1.0, zoom)));
            out += "\" width=\"";
            // A hair wider, so that no seam shows between neighbours.
            appendCoordinate(out, tileUnits + 0.3);
            out += "\" height=\"";
            appendCoordinate(out, tileUnits + 0.3);
            out += "\" preserveAspectRatio=\"none\" href=\"data:";
            out += type;
            out += ";base64,";
            out += base64(bytes);
            out += "\"/>\n";
        }
    }
    // An empty result makes write use the caption without a base map and leave out veil and
    // credit.
    if (out.empty())
        return {};
    std::string picture = "<svg class=\"base-map\" x=\"0\" y=\"0\" width=\"";
    appendCoordinate(picture, p.width);
    picture += "\" height=\"";
    appendCoordinate(picture, p.height);
    picture += "\" viewBox=\"0 0 ";
    appendCoordinate(picture, p.width);
    picture += " ";
    appendCoordinate(picture, p.height);
    picture += "\">\n";
    return picture + out + "</svg>\n";
}

// Expects bandName already escaped, as write passes it. The start and end rows are written whether
// there are ranges or not.
void ReportRouteMap::legend(const std::vector<RangeCount>& ranges, const std::string& bandName) {
    html_ += "<table class=\"legend\">\n<thead><tr><th></th><th scope=\"col\">";
    if (ranges.empty())
        text(t_.range);
    else
        html_ += filled(t_.legend, bandName);
    html_ += "</th><th scope=\"col\">";
    text(t_.records);
    html_ += "</th></tr></thead>\n<tbody>\n";
    // Runs from the highest range down; testing before decrementing ends the unsigned index
    // correctly at zero and skips an empty list.
    for (std::size_t i = ranges.size(); i-- > 0;) {
        const RangeCount& range = ranges[i];
        html_ += "<tr class=\"range\"><td>" + swatch(cssColour(range.colour)) + "</td><td>";
        appendText(html_, range.folder);
        html_ += "</td><td class=\"count\">" + std::to_string(range.count) + "</td></tr>\n";
    }
    // The ring and the square repeat the marks write draws on the route, scaled to the swatch.
    html_ += "<tr><td><svg xmlns=\"http://www.w3.org/2000/svg\" class=\"swatch\" width=\"14\" "
             "height=\"14\" viewBox=\"0 0 14 14\"><circle cx=\"7\" cy=\"7\" r=\"5\" "
             "fill=\"none\" stroke=\"#111\" stroke-width=\"1.6\"/></svg></td><td>";
    text(t_.start);
    html_ += "</td><td></td></tr>\n<tr><td><svg xmlns=\"http://www.w3.org/2000/svg\" "
             "class=\"swatch\" width=\"14\" height=\"14\" viewBox=\"0 0 14 14\"><rect x=\"2\" "
             "y=\"2\" width=\"10\" height=\"10\" fill=\"none\" stroke=\"#111\" "
             "stroke-width=\"1.6\"/></svg></td><td>";
    text(t_.end);
    html_ += "</td><td></td></tr>\n</tbody>\n</table>\n<p class=\"note rule\">";
    text(t_.rangeRule);
    html_ += "</p>\n";
}

} // namespace kestrova
