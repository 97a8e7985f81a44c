#include "SurveyReport.h"

#include "ChartThinning.h"
#include "ChartTicks.h"
#include "MapThinning.h"
#include "NumberText.h"
#include "OutputFile.h"
#include "SafeText.h"
#include "ScaleBar.h"
#include "SurveyGeometry.h"
#include "SurveyRecords.h"
#include "TileGrid.h"
#include "WebMercator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrova {

namespace {

// SVG units across a picture: the A4 text width (180 mm) at 96 units an inch, so that
// the text in the pictures prints at the size it is given.
constexpr double pictureWidth = 680.0;
constexpr std::size_t highestCount = 10;

const char* const overMark = "\xE2\x96\xB2 ";   // "▲ "
const char* const unitSpace = "\xC2\xA0";       // no-break space
const char* const rangeDash = " \xE2\x80\x93 "; // " – "
const char* const lineColour = "#1f4e9c";
const char* const limitColour = "#c0392b";
const char* const noRangeColour = unclassifiedRgb;

const char* const styleSheet = R"(
body { font-family: "DejaVu Sans", "Segoe UI", Arial, Helvetica, sans-serif; font-size: 10.5pt;
  color: #1a1a1a; max-width: 190mm; margin: 1.5em auto; padding: 0 1em; }
h1 { font-size: 18pt; margin: 0 0 0.6em; }
h2 { font-size: 13pt; margin: 1.6em 0 0.5em; padding-bottom: 2px; border-bottom: 1px solid #888;
  break-after: avoid; page-break-after: avoid; }
h3 { font-size: 11pt; margin: 1em 0 0.3em; break-after: avoid; page-break-after: avoid; }
table { border-collapse: collapse; margin: 0.3em 0; break-inside: avoid; page-break-inside: avoid; }
th, td { border: 1px solid #b8bec6; padding: 2px 7px; vertical-align: top; }
thead th { background: #e8edf3; }
th { text-align: left; font-weight: 600; }
table.statistics { width: 100%; }
table.statistics tbody th { min-width: 11em; }
table.statistics td { white-space: normal; }
td { text-align: right; white-space: nowrap; }
td.text { text-align: left; }
table.facts { width: 100%; }
table.facts th { background: #e8edf3; width: 30%; }
table.facts td { text-align: left; white-space: normal; }
td.over { background: #f9d6d2; color: #8b1a10; font-weight: bold; }
figure { margin: 0.4em 0 1.2em; break-inside: avoid; page-break-inside: avoid; }
figcaption { font-size: 9.5pt; color: #333; margin-bottom: 0.2em; }
figcaption b { color: #1a1a1a; }
svg.picture { display: block; width: 100%; max-width: 100%; height: auto; }
svg text { font-size: 11px; fill: #222; }
svg.swatch { display: inline-block; vertical-align: middle; }
table.legend td { text-align: left; }
table.legend td.count { text-align: right; }
p.note { font-size: 9pt; color: #444; margin: 0.3em 0; }
a { color: #1f4e9c; }
footer { margin-top: 2em; font-size: 8.5pt; color: #666; }
@page { size: A4; margin: 15mm; }
@media print {
  body { max-width: none; margin: 0; padding: 0; font-size: 9.5pt; }
  a { color: inherit; text-decoration: none; }
  footer { display: none; }
  table, figure, svg.picture { max-width: 100%; }
  table.statistics { font-size: 8.5pt; }
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
}
)";

// Outside text (a probe name, a band name) as HTML content or attribute value: valid XML
// characters only, and the characters markup gives a meaning escaped.
void appendText(std::string& out, std::string_view text) {
    for (char c : xmlText(text)) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
}

std::string escaped(std::string_view text) {
    std::string out;
    appendText(out, text);
    return out;
}

// One of the report's texts with markup (argumentHtml) put in for its "%1".
std::string filled(const char* text, const std::string& argumentHtml) {
    return substituted(escaped(text).c_str(), argumentHtml);
}

// SVG coordinates: a tenth of a unit is finer than any screen or printer shows.
void appendCoordinate(std::string& out, double x) {
    appendFixed(out, std::abs(x) < 0.05 ? 0.0 : x, 1);
}

// KML colours are aabbggrr; CSS wants #rrggbb.
std::string cssColour(std::string_view kml) {
    std::string rgb = rgbColour(kml);
    return rgb.empty() ? noRangeColour : rgb;
}

// Seconds since 1970 of "YYYY-MM-DDTHH:MM:SSZ"; false for any other text.
bool isoSeconds(const std::string& iso, long long& seconds) {
    if (iso.size() != 20 || iso[4] != '-' || iso[7] != '-' || iso[10] != 'T' || iso[13] != ':' ||
        iso[16] != ':' || iso[19] != 'Z')
        return false;
    auto number = [&](std::size_t at, std::size_t length, long long& value) {
        value = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            if (iso[i] < '0' || iso[i] > '9')
                return false;
            value = value * 10 + (iso[i] - '0');
        }
        return true;
    };
    long long y, m, d, h, mi, s;
    if (!number(0, 4, y) || !number(5, 2, m) || !number(8, 2, d) || !number(11, 2, h) ||
        !number(14, 2, mi) || !number(17, 2, s))
        return false;
    // Days from the civil date (proleptic Gregorian calendar).
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yearOfEra = y - era * 400;
    const long long dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const long long days = era * 146097 + dayOfEra - 719468;
    seconds = ((days * 24 + h) * 60 + mi) * 60 + s;
    return true;
}

// The civil date and time of seconds since 1970, as "YYYY-MM-DDTHH:MM:SSZ" (the inverse of
// isoSeconds).
std::string isoText(long long seconds) {
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // The civil date of a day count (proleptic Gregorian calendar).
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    const long long d = dayOfYear - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    const long long y = yearOfEra + era * 400 + (m <= 2);
    const auto two = [](long long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    std::string year = std::to_string(y);
    year.insert(0, year.size() < 4 ? 4 - year.size() : 0, '0');
    return year + "-" + two(m) + "-" + two(d) + "T" + two(rest / 3600) + ":" + two(rest / 60 % 60) +
           ":" + two(rest % 60) + "Z";
}

// Numbers, dates and places as the report's language writes them.
class Notation {
public:
    Notation(const ReportTexts& texts, std::function<LocalZone(long long)> zone)
        : t(texts), zone_(std::move(zone)) {}

    bool local() const { return static_cast<bool>(zone_); }

    std::string fixed(double x, int decimals) const {
        std::string s = fixedText(x, decimals);
        std::replace(s.begin(), s.end(), '.', t.decimalSeparator);
        return s;
    }

    // A field value with the two decimals the instrument logs; a value that would read as
    // 0.00 (a weak magnetic field) with two significant digits.
    std::string value(double x) const {
        if (!std::isfinite(x))
            return t.none;
        const double a = std::abs(x);
        int decimals = 2;
        if (a > 0.0 && a < 0.005)
            decimals = std::min(9, 1 - static_cast<int>(std::floor(std::log10(a))));
        return fixed(x, decimals);
    }

    // Metres to the tens up to 10 km, then to the hundreds, then whole kilometres.
    std::string kilometres(double metres) const {
        if (!std::isfinite(metres))
            return t.none;
        const double km = metres / 1000.0;
        const int decimals = km < 10.0 ? 2 : km < 100.0 ? 1 : 0;
        return fixed(km, decimals) + unitSpace + "km";
    }

    std::string percent(double share) const {
        if (!std::isfinite(share))
            return t.none;
        return fixed(share, 1) + unitSpace + "%";
    }

    // In UTC; with a local zone, in local time with the zone's name and UTC beside it:
    // "2026-12-16 11:40:33 CET (10:40:33 UTC)", the UTC date too where it is another day.
    std::string dateTime(const std::string& iso) const {
        long long seconds = 0;
        if (!isoSeconds(iso, seconds))
            return escaped(iso);
        if (!zone_)
            return date(iso) + " " + iso.substr(11, 8);
        const LocalZone zone = zone_(seconds);
        const std::string localIso = isoText(seconds + zone.offsetSeconds);
        std::string out = date(localIso) + " " + localIso.substr(11, 8) + " ";
        out += zone.name.empty() ? offsetName(zone.offsetSeconds) : escaped(zone.name);
        out += " (";
        if (localIso.compare(0, 10, iso, 0, 10) != 0)
            out += date(iso) + " ";
        return out + iso.substr(11, 8) + " " + t.utc + ")";
    }

    // "h:mm:ss", with whole days before it.
    std::string duration(long long seconds) const {
        if (seconds < 0)
            return t.none;
        const long long days = seconds / 86400;
        seconds %= 86400;
        std::string out;
        if (days > 0)
            out = substituted(t.days, std::to_string(days)) + " ";
        out += std::to_string(seconds / 3600) + ":";
        const long long minutes = seconds / 60 % 60;
        const long long rest = seconds % 60;
        out += (minutes < 10 ? "0" : "") + std::to_string(minutes) + ":";
        out += (rest < 10 ? "0" : "") + std::to_string(rest);
        return out;
    }

    // "45.68724° N, 9.66871° E" linked to a web map at that place.
    std::string positionLink(double latitude, double longitude) const {
        if (!std::isfinite(latitude) || !std::isfinite(longitude))
            return t.none;
        const std::string lat = fixedText(latitude, 5);
        const std::string lon = fixedText(longitude, 5);
        std::string out = "<a href=\"https://www.openstreetmap.org/?mlat=" + lat +
                          "&amp;mlon=" + lon + "#map=17/" + lat + "/" + lon + "\" title=\"" +
                          escaped(t.openInMap) + "\">";
        out += fixed(std::abs(latitude), 5) + "\xC2\xB0" + unitSpace +
               (latitude < 0 ? t.south : t.north) + ", ";
        out += fixed(std::abs(longitude), 5) + "\xC2\xB0" + unitSpace +
               (longitude < 0 ? t.west : t.east);
        return out + "</a>";
    }

    const ReportTexts& t;

private:
    std::string date(const std::string& iso) const {
        return t.dayFirst ? iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4)
                          : iso.substr(0, 10);
    }

    // A zone without a name is named by its offset: "UTC+01:00".
    std::string offsetName(long long offsetSeconds) const {
        const long long minutes = std::abs(offsetSeconds) / 60;
        const auto two = [](long long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
        return std::string(t.utc) + (offsetSeconds < 0 ? "\xE2\x88\x92" : "+") + two(minutes / 60) +
               ":" + two(minutes % 60);
    }

    std::function<LocalZone(long long)> zone_;
};

// A wideband record among the highest, with its place in the track.
struct Highest {
    float value = 0.0f;
    std::size_t order = 0;
    const MeasurementRecord* record = nullptr;
};

// A longitude from 0 to 360 degrees east.
double eastward(double longitude) {
    return longitude < 0.0 ? longitude + 360.0 : longitude;
}

// What a first pass over the track finds: how far the pictures reach.
struct TrackShape {
    std::size_t records = 0;
    double south = std::numeric_limits<double>::infinity();
    double north = -std::numeric_limits<double>::infinity();
    double west = std::numeric_limits<double>::infinity();
    double east = -std::numeric_limits<double>::infinity();
    // The same with the longitudes counted from 0 to 360 east: a route across the
    // antimeridian is narrow this way.
    double westFrom0 = std::numeric_limits<double>::infinity();
    double eastFrom0 = -std::numeric_limits<double>::infinity();
    double latitudeSum = 0.0;
    double lengthM = 0.0; // along the route; the gap between segments is not driven
    std::array<double, channelSlots> low{}, high{};
    std::array<bool, channelSlots> anyValue{};
    std::vector<Highest> highest; // highest first; on a tie the earlier
    const MeasurementRecord* first = nullptr;
    const MeasurementRecord* last = nullptr;
};

TrackShape trackShape(const LoggedTrack& track) {
    TrackShape shape;
    shape.low.fill(std::numeric_limits<double>::infinity());
    shape.high.fill(-std::numeric_limits<double>::infinity());
    forEachSurveyStep(track, [&](const MeasurementRecord& record, int, double step) {
        const std::size_t order = shape.records++;
        const double lat = toDecimalDegrees(record.latitude);
        const double lon = toDecimalDegrees(record.longitude);
        shape.south = std::min(shape.south, lat);
        shape.north = std::max(shape.north, lat);
        shape.west = std::min(shape.west, lon);
        shape.east = std::max(shape.east, lon);
        shape.westFrom0 = std::min(shape.westFrom0, eastward(lon));
        shape.eastFrom0 = std::max(shape.eastFrom0, eastward(lon));
        shape.latitudeSum += lat;
        shape.lengthM += step;
        if (!shape.first)
            shape.first = &record;
        shape.last = &record;
        for (std::size_t b = 0; b < channelSlots; ++b) {
            const double v = record.values[b];
            if (!std::isfinite(v))
                continue;
            shape.low[b] = std::min(shape.low[b], v);
            shape.high[b] = std::max(shape.high[b], v);
            shape.anyValue[b] = true;
        }
        const float wideband = record.values[0];
        if (!std::isfinite(wideband))
            return;
        auto& highest = shape.highest;
        if (highest.size() == highestCount && !(wideband > highest.back().value))
            return;
        if (highest.size() == highestCount)
            highest.pop_back();
        auto at = std::find_if(highest.begin(), highest.end(),
                               [&](const Highest& h) { return wideband > h.value; });
        highest.insert(at, Highest{wideband, order, &record});
    });
    return shape;
}

// Longitude and latitude to map units: the Web Mercator projection of the window's map and
// of the base map's tiles, north up, fitted into the picture. A route across the
// antimeridian is drawn with the longitudes counted eastward from 0 to 360, so that its two
// sides meet in the middle rather than at the picture's edges.
struct Projection {
    double width = pictureWidth;
    double height = 0.0;
    double west = 0.0, north = 0.0; // world pixels at zoom 0 of the fitted span's corner
    double scale = 1.0;             // units per world pixel at zoom 0
    double left = 0.0, top = 0.0;
    double metresPerWorldPixel = 1.0; // on the ground, at the route's mean latitude
    bool fromZero = false;            // longitudes counted eastward from 0 to 360

    WorldPixel world(double longitude, double latitude) const {
        return WebMercator::toWorld({fromZero ? eastward(longitude) : longitude, latitude}, 0.0);
    }
    double x(double longitude) const { return unitsX(world(longitude, 0.0).x); }
    double y(double latitude) const { return unitsY(world(0.0, latitude).y); }
    double unitsX(double worldX) const { return left + (worldX - west) * scale; }
    double unitsY(double worldY) const { return top + (worldY - north) * scale; }
    double metresPerUnit() const { return metresPerWorldPixel / scale; }
};

Projection projection(const TrackShape& shape) {
    constexpr double margin = 26.0;
    Projection p;
    const double meanLatitude = shape.latitudeSum / double(std::max<std::size_t>(shape.records, 1));
    p.metresPerWorldPixel = WebMercator::metresPerPixel(meanLatitude, 0.0);
    // A route of one spot still shows as a place in a few hundred metres of its own.
    const double smallestSpan = 222.0 / p.metresPerWorldPixel;
    p.fromZero = shape.eastFrom0 - shape.westFrom0 < shape.east - shape.west;
    const WorldPixel northWest = p.world(p.fromZero ? shape.westFrom0 : shape.west, shape.north);
    const WorldPixel southEast = p.world(p.fromZero ? shape.eastFrom0 : shape.east, shape.south);
    p.west = northWest.x;
    p.north = northWest.y;
    double spanX = southEast.x - northWest.x;
    double spanY = southEast.y - northWest.y;
    if (std::max(spanX, spanY) < smallestSpan) {
        p.west -= (smallestSpan - spanX) / 2.0;
        p.north -= (smallestSpan - spanY) / 2.0;
        spanX = spanY = smallestSpan;
    }
    const double innerWidth = p.width - 2.0 * margin;
    const double innerHeight =
        std::clamp(innerWidth * spanY / std::max(spanX, 1e-12), 260.0, 600.0);
    p.height = innerHeight + 2.0 * margin;
    p.scale = std::min(innerWidth / std::max(spanX, 1e-12), innerHeight / std::max(spanY, 1e-12));
    p.left = margin + (innerWidth - spanX * p.scale) / 2.0;
    p.top = margin + (innerHeight - spanY * p.scale) / 2.0;
    return p;
}

// The map's colour ranges of a band: the statistics' own, else those the KML map makes
// with its default colours.
std::vector<RangeCount> mapRanges(const LoggedTrack& track, const BandStatistics& band,
                                  int bandNumber) {
    if (!band.ranges.empty())
        return band.ranges;
    std::vector<RangeCount> ranges;
    for (const LevelRange& range :
         bandLevelRanges(defaultColourLevels(), band.limit, minimumFieldStrength(track.probeName),
                         kmlUnitText(track), bandNumber))
        ranges.push_back(RangeCount{range.folderName, range.colour, range.lowerBound, 0});
    return ranges;
}

// The zone the times are shown in beside UTC: none, for times in UTC alone, where local time
// is UTC at the survey's first and last time (a zone of UTC, or one at its offset then), as
// a report reads more plainly without every time twice.
std::function<LocalZone(long long)> zoneShown(std::function<LocalZone(long long)> zone,
                                              const SurveyStatistics& statistics) {
    if (!zone)
        return zone;
    for (const std::optional<std::string>& iso : {statistics.start, statistics.end}) {
        long long seconds = 0;
        if (iso && isoSeconds(*iso, seconds) && zone(seconds).offsetSeconds != 0)
            return zone;
    }
    return {};
}

class ReportPage {
public:
    ReportPage(OutputFile& out, const LoggedTrack& track, const SurveyStatistics& statistics,
               const ReportTexts& texts, const ReportSettings& settings)
        : out_(out), track_(track), statistics_(statistics), t_(texts),
          notation_(texts, zoneShown(settings.localZone, statistics)), settings_(settings),
          bands_(std::min<std::size_t>(statistics.bands.size(), channelSlots)) {
        const int mapBand = settings.mapBand;
        mapBand_ = mapBand >= 0 && std::size_t(mapBand) < bands_ ? std::size_t(mapBand) : 0;
    }

    void write() {
        shape_ = trackShape(track_);
        draw();
        head();
        facts();
        statisticsTable();
        map();
        levelCharts();
        rangeCharts();
        highest();
        html_ += "<footer>";
        appendText(html_, t_.madeWith);
        html_ += "</footer>\n</body>\n</html>\n";
        flush(true);
    }

private:
    // Written out in pieces, so that the page is never held whole.
    void flush(bool always = false) {
        if (!always) {
            out_.writePiece(html_);
            return;
        }
        out_.write(html_);
        html_.clear();
    }

    void text(const char* words) { appendText(html_, words); }

    // A section's heading (markup already escaped); when the section has nothing to show,
    // a line saying there are no records, and false.
    bool section(const std::string& heading, bool hasContent) {
        html_ += "<h2>" + heading + "</h2>\n";
        if (!hasContent) {
            html_ += "<p class=\"empty\">";
            text(t_.noRecords);
            html_ += "</p>\n";
        }
        return hasContent;
    }
    bool section(const char* title, bool hasContent) {
        std::string heading;
        appendText(heading, title);
        return section(heading, hasContent);
    }

    // A second pass: the pictures' points, thinned as they come.
    void draw() {
        projection_ = projection(shape_);
        byDistance_ = shape_.lengthM > 0.0;
        const double xEnd = byDistance_ ? shape_.lengthM / 1000.0
                                        : double(std::max<std::size_t>(shape_.records, 1) - 1);
        std::vector<ChartThinning> charts(bands_, ChartThinning(0.0, xEnd, reportChartColumns));
        MapThinning dots(2.0, reportMapPoints);
        std::size_t order = 0;
        double along = 0.0;
        forEachSurveyStep(track_, [&](const MeasurementRecord& record, int, double step) {
            along += step;
            if (isDrawn(record))
                dots.add(projection_.x(toDecimalDegrees(record.longitude)),
                         projection_.y(toDecimalDegrees(record.latitude)), record.values[mapBand_]);
            const double x = byDistance_ ? along / 1000.0 : double(order);
            ++order;
            for (std::size_t b = 0; b < bands_; ++b)
                charts[b].add(x, record.values[b]);
        });
        mapPoints_ = dots.points();
        mapCell_ = dots.cellSize();
        mapThinned_ = mapPoints_.size() < dots.added();
        for (const ChartThinning& chart : charts) {
            chartPoints_.push_back(chart.points());
            chartsThinned_ = chartsThinned_ || chartPoints_.back().size() < chart.added();
        }
    }

    void head() {
        html_ += "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"";
        html_ += t_.languageCode;
        html_ += "\" xml:lang=\"";
        html_ += t_.languageCode;
        html_ += "\">\n<head>\n<meta charset=\"utf-8\"/>\n"
                 "<meta name=\"generator\" content=\"Kestrova\"/>\n<title>";
        text(t_.title);
        if (!statistics_.probe.empty()) {
            html_ += rangeDash;
            appendText(html_, statistics_.probe);
        }
        html_ += "</title>\n<style>";
        html_ += styleSheet;
        html_ += "</style>\n</head>\n<body>\n<h1>";
        text(t_.title);
        html_ += "</h1>\n";
    }

    void factRow(const char* className, const char* label, const std::string& valueHtml) {
        html_ += "<tr class=\"";
        html_ += className;
        html_ += "\"><th scope=\"row\">";
        text(label);
        html_ += "</th><td>" + valueHtml + "</td></tr>\n";
    }

    void facts() {
        html_ += "<h2>";
        text(t_.facts);
        html_ += "</h2>\n<table class=\"facts\" id=\"facts\">\n<tbody>\n";
        factRow("probe", t_.probe,
                statistics_.probe.empty() ? std::string(t_.none) : escaped(statistics_.probe));
        factRow("unit", t_.unit, statistics_.unit ? escaped(*statistics_.unit) : t_.none);
        const auto recorded = [&](const std::string& fact) {
            return fact.empty() ? std::string(t_.notRecorded) : escaped(fact);
        };
        factRow("serial-number", t_.serialNumber, recorded(track_.serialNumber));
        factRow("calibration-date", t_.calibrationDate, recorded(track_.calibrationDate));
        std::string method = escaped(t_.methodUnknown);
        if (settings_.sampleDistanceM && std::isfinite(*settings_.sampleDistanceM) &&
            *settings_.sampleDistanceM > 0.0) {
            const double metres = *settings_.sampleDistanceM;
            const bool whole = std::abs(metres - std::round(metres)) < 0.005;
            method = filled(t_.methodSampleDistance,
                            notation_.fixed(metres, whole ? 0 : 2) + unitSpace + "m");
        }
        factRow("method", t_.method, method);
        std::string period = t_.none;
        if (statistics_.start && statistics_.end)
            period = notation_.dateTime(*statistics_.start) + rangeDash +
                     notation_.dateTime(*statistics_.end) +
                     (notation_.local() ? std::string() : std::string(" ") + t_.utc);
        factRow("period", t_.period, period);
        long long from = 0, to = 0;
        std::string duration = t_.none;
        if (statistics_.start && statistics_.end && isoSeconds(*statistics_.start, from) &&
            isoSeconds(*statistics_.end, to))
            duration = notation_.duration(to - from);
        factRow("duration", t_.duration, duration);
        factRow("distance", t_.distance, notation_.kilometres(statistics_.distanceM));
        factRow("records", t_.records, std::to_string(statistics_.records));
        factRow("segments", t_.segments, std::to_string(statistics_.segments));
        html_ += "</tbody>\n</table>\n";
        flush();
    }

    std::string unitText() const {
        return statistics_.unit ? escaped(*statistics_.unit) : std::string();
    }

    // A field value in a table cell, marked when it reaches the band's limit.
    std::string valueCell(std::optional<double> value, float limit) const {
        if (!value)
            return "<td>" + std::string(t_.none) + "</td>";
        if (*value >= double(limit))
            return "<td class=\"over\">" + std::string(overMark) + notation_.value(*value) +
                   "</td>";
        return "<td>" + notation_.value(*value) + "</td>";
    }

    template <class Cell> void bandRow(const char* className, const char* label, Cell cell) {
        html_ += "<tr class=\"";
        html_ += className;
        html_ += "\"><th scope=\"row\">";
        text(label);
        html_ += "</th>";
        for (std::size_t b = 0; b < bands_; ++b)
            html_ += cell(statistics_.bands[b]);
        html_ += "</tr>\n";
    }

    static std::optional<double> wider(const std::optional<float>& v) {
        return v ? std::optional<double>(*v) : std::nullopt;
    }

    void statisticsTable() {
        if (!section(t_.statistics, !(bands_ == 0)))
            return;
        if (statistics_.unit) {
            html_ += "<p class=\"note\">" + filled(t_.valuesIn, unitText()) + "</p>\n";
        }
        html_ += "<table class=\"statistics\" id=\"statistics\">\n<thead><tr><th></th>";
        for (std::size_t b = 0; b < bands_; ++b) {
            html_ += "<th scope=\"col\">";
            appendText(html_, statistics_.bands[b].name);
            html_ += "</th>";
        }
        html_ += "</tr></thead>\n<tbody>\n";
        const auto plain = [](const std::string& s) { return "<td>" + s + "</td>"; };
        bandRow("limit", t_.limit,
                [&](const BandStatistics& s) { return plain(notation_.value(s.limit)); });
        bandRow("count", t_.count,
                [&](const BandStatistics& s) { return plain(std::to_string(s.count)); });
        bandRow("non-finite", t_.nonFinite,
                [&](const BandStatistics& s) { return plain(std::to_string(s.nonFinite)); });
        bandRow("min", t_.minimum,
                [&](const BandStatistics& s) { return valueCell(wider(s.min), s.limit); });
        bandRow("max", t_.maximum,
                [&](const BandStatistics& s) { return valueCell(wider(s.max), s.limit); });
        bandRow("max-time", t_.maximumTime, [&](const BandStatistics& s) {
            return plain(s.maxAt ? notation_.dateTime(s.maxAt->time) : t_.none);
        });
        bandRow("max-position", t_.maximumPosition, [&](const BandStatistics& s) {
            return plain(s.maxAt ? notation_.positionLink(s.maxAt->latitude, s.maxAt->longitude)
                                 : t_.none);
        });
        bandRow("mean", t_.mean,
                [&](const BandStatistics& s) { return valueCell(s.mean, s.limit); });
        bandRow("rms", t_.rms, [&](const BandStatistics& s) { return valueCell(s.rms, s.limit); });
        bandRow("median", t_.median,
                [&](const BandStatistics& s) { return valueCell(wider(s.median), s.limit); });
        bandRow("p95", t_.percentile95,
                [&](const BandStatistics& s) { return valueCell(wider(s.p95), s.limit); });
        bandRow("at-limit", t_.atOrAboveLimit,
                [&](const BandStatistics& s) { return plain(std::to_string(s.atOrAboveLimit)); });
        bandRow("at-limit-share", t_.shareAtOrAboveLimit, [&](const BandStatistics& s) {
            return plain(s.shareAtOrAboveLimit ? notation_.percent(*s.shareAtOrAboveLimit)
                                               : t_.none);
        });
        bandRow("at-limit-distance", t_.distanceAtOrAboveLimit, [&](const BandStatistics& s) {
            return plain(notation_.kilometres(s.distanceAtOrAboveLimitM));
        });
        html_ += "</tbody>\n</table>\n<p class=\"note\">";
        text(t_.overLimitNote);
        html_ += "</p>\n";
        flush();
    }

    void svgOpen(const char* className, double width, double height, const std::string& label) {
        html_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"picture ";
        html_ += className;
        html_ += "\" viewBox=\"0 0 ";
        appendCoordinate(html_, width);
        html_ += " ";
        appendCoordinate(html_, height);
        html_ += "\" role=\"img\" aria-label=\"" + label + "\">\n";
    }

    // content is markup; extra, further attributes.
    void svgText(double x, double y, const std::string& content, const char* anchor = "start",
                 const char* extra = "") {
        html_ += "<text x=\"";
        appendCoordinate(html_, x);
        html_ += "\" y=\"";
        appendCoordinate(html_, y);
        html_ += "\"";
        if (std::string_view(anchor) != "start") {
            html_ += " text-anchor=\"";
            html_ += anchor;
            html_ += "\"";
        }
        html_ += extra;
        html_ += ">" + content + "</text>\n";
    }

    std::string colourOf(double value, const std::vector<RangeCount>& ranges) const {
        if (ranges.empty() || !std::isfinite(value))
            return noRangeColour;
        return cssColour(ranges[rangeIndex(value, ranges)].colour);
    }

    void map() {
        if (!section(t_.map, !(shape_.records == 0)))
            return;
        std::vector<RangeCount> ranges;
        std::string bandName;
        if (bands_ > 0) {
            const BandStatistics& band = statistics_.bands[mapBand_];
            ranges = mapRanges(track_, band, static_cast<int>(mapBand_) + 1);
            bandName = escaped(band.name);
        }
        const Projection& p = projection_;
        const std::string base = baseMapTiles();
        const std::string credit =
            base.empty() || !settings_.baseMap ? std::string() : settings_.baseMap->attribution();
        html_ += "<figure class=\"map\">\n<figcaption>";
        if (bands_ > 0)
            html_ += filled(t_.mapCaption, "<b>" + bandName + "</b>") + " ";
        text(base.empty() ? t_.mapNoBase : t_.mapOnBase);
        if (mapThinned_) {
            html_ += " ";
            text(t_.mapThinned);
        }
        if (!credit.empty())
            html_ += " <span class=\"attribution\">" +
                     escaped(substituted(t_.baseMapCredit, credit)) + "</span>";
        html_ += "</figcaption>\n";
        // Under the map a strip for the scale bar and the north arrow, so that neither
        // hides a point.
        constexpr double strip = 34.0;
        svgOpen("map", p.width, p.height + strip, escaped(t_.map));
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
                svgText(p.width - 4.0, p.height - 4.0, escaped(credit), "end",
                        " class=\"attribution\" font-size=\"9\"");
        }
        flush();

        // Ascending values, so the highest lie on top; one group per run of a colour.
        const double radius = std::clamp(mapCell_ * 0.75, 2.8, 6.0);
        std::string radiusText;
        appendCoordinate(radiusText, radius);
        std::string colour;
        html_ += "<g class=\"points\" stroke=\"#333\" stroke-width=\"0.4\">\n";
        for (const MapPoint& point : mapPoints_) {
            const std::string c = colourOf(point.value, ranges);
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
            flush();
        }
        if (!colour.empty())
            html_ += "</g>\n";
        html_ += "</g>\n";

        // Start: a ring; end: a square.
        const auto place = [&](const MeasurementRecord* r) {
            return std::make_pair(p.x(toDecimalDegrees(r->longitude)),
                                  p.y(toDecimalDegrees(r->latitude)));
        };
        const auto [startX, startY] = place(shape_.first);
        const auto [endX, endY] = place(shape_.last);
        html_ += "<g fill=\"none\" stroke=\"#111\" stroke-width=\"1.8\">\n<circle class=\"start\" "
                 "cx=\"";
        appendCoordinate(html_, startX);
        html_ += "\" cy=\"";
        appendCoordinate(html_, startY);
        html_ += "\" r=\"7\"/>\n<rect class=\"end\" x=\"";
        appendCoordinate(html_, endX - 6.0);
        html_ += "\" y=\"";
        appendCoordinate(html_, endY - 6.0);
        html_ += "\" width=\"12\" height=\"12\"/>\n</g>\n";

        // North arrow, right.
        html_ += "<g class=\"north\" transform=\"translate(";
        appendCoordinate(html_, p.width - 14.0);
        html_ += " ";
        appendCoordinate(html_, p.height + 20.0);
        html_ += ")\"><path d=\"M0 -12 L5 4 L0 0 L-5 4 Z\" fill=\"#222\"/>";
        html_ += "<text x=\"-9\" y=\"4\" text-anchor=\"end\" font-weight=\"bold\">";
        text(t_.north);
        html_ += "</text></g>\n";

        // Scale bar, left: the longest round length up to a quarter of the width.
        const ScaleBar bar = ScaleBar::fitting(p.metresPerUnit(), p.width / 4.0);
        const double units = bar.pixels;
        const std::string label = bar.metres >= 1000.0
                                      ? notation_.fixed(bar.metres / 1000.0, 0) + unitSpace + "km"
                                      : notation_.fixed(bar.metres, bar.decimals) + unitSpace + "m";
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
        flush();
    }

    // The base map's tiles under the map's frame, each embedded as a data: URI, in an inner
    // picture that clips them to the frame; empty when there is no base map or no tile of
    // it is at hand. Tiles are taken a zoom level finer than the map is drawn, so that they
    // print sharp, and at most maximumTiles of them (else a level coarser, down to the base
    // map's lowest, past which there is no base map).
    std::string baseMapTiles() {
        constexpr int maximumTiles = 48;
        // A tile's picture is a few tens of kilobytes; one far larger is left out rather
        // than make the report huge.
        constexpr std::size_t largestTile = std::size_t(1) << 20;
        ReportBaseMap* const baseMap = settings_.baseMap;
        if (!baseMap)
            return {};
        const Projection& p = projection_;
        // Units across a world pixel of zoom 0 are 2^zoom pixels of a map drawn at zoom.
        const double viewZoom = std::log2(p.scale);
        if (!std::isfinite(viewZoom))
            return {};
        const int lowest = std::max(0, baseMap->minimumZoom());
        const int highest = std::min(TileGrid::maximumZoom, baseMap->maximumZoom());
        if (lowest > highest)
            return {};
        const double x0 = p.west - p.left / p.scale, x1 = p.west + (p.width - p.left) / p.scale;
        const double y0 = p.north - p.top / p.scale, y1 = p.north + (p.height - p.top) / p.scale;
        int zoom = std::clamp(int(std::lround(viewZoom)) + 1, lowest, highest);
        int firstColumn = 0, lastColumn = -1, firstRow = 0, lastRow = -1;
        for (;; --zoom) {
            const double tiles = std::ldexp(1.0, zoom) / WebMercator::tileSize;
            firstColumn = int(std::floor(x0 * tiles));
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
                const TileId id{zoom, TileGrid::wrapColumn(column, zoom), row};
                const std::string bytes = baseMap->tile(id);
                const char* type = tileMediaType(bytes);
                if (!*type || bytes.size() > largestTile)
                    continue;
                out += "<image x=\"";
                appendCoordinate(out,
                                 p.unitsX(column * WebMercator::tileSize / std::ldexp(1.0, zoom)));
                out += "\" y=\"";
                appendCoordinate(out,
                                 p.unitsY(row * WebMercator::tileSize / std::ldexp(1.0, zoom)));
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

    static std::string swatch(const std::string& colour) {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"swatch\" width=\"14\" "
               "height=\"14\" viewBox=\"0 0 14 14\"><circle cx=\"7\" cy=\"7\" r=\"5.5\" fill=\"" +
               colour + "\" stroke=\"#333\" stroke-width=\"0.8\"/></svg>";
    }

    void legend(const std::vector<RangeCount>& ranges, const std::string& bandName) {
        html_ += "<table class=\"legend\">\n<thead><tr><th></th><th scope=\"col\">";
        if (ranges.empty())
            text(t_.range);
        else
            html_ += filled(t_.legend, bandName);
        html_ += "</th><th scope=\"col\">";
        text(t_.records);
        html_ += "</th></tr></thead>\n<tbody>\n";
        for (std::size_t i = ranges.size(); i-- > 0;) {
            const RangeCount& range = ranges[i];
            html_ += "<tr class=\"range\"><td>" + swatch(cssColour(range.colour)) + "</td><td>";
            appendText(html_, range.folder);
            html_ += "</td><td class=\"count\">" + std::to_string(range.count) + "</td></tr>\n";
        }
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

    void levelCharts() {
        if (!section(t_.levels, !(shape_.records == 0 || bands_ == 0)))
            return;
        html_ += "<p class=\"note\">";
        text(byDistance_ ? t_.levelsByDistance : t_.levelsByRecord);
        if (chartsThinned_) {
            html_ += " ";
            text(t_.chartThinned);
        }
        html_ += "</p>\n";
        for (std::size_t b = 0; b < bands_; ++b)
            levelChart(b);
    }

    void levelChart(std::size_t b) {
        constexpr double height = 210.0, left = 60.0, right = 12.0, top = 16.0, bottom = 40.0;
        const double plotWidth = pictureWidth - left - right; // reportChartColumns wide
        const double plotHeight = height - top - bottom;
        const BandStatistics& band = statistics_.bands[b];
        const std::vector<ChartPoint>& points = chartPoints_[b];

        const double xEnd = byDistance_ ? shape_.lengthM / 1000.0
                                        : double(std::max<std::size_t>(shape_.records, 2) - 1);
        if (!shape_.anyValue[b]) {
            missingChart(t_.chartNoValue, band.name);
            return;
        }
        const double low = shape_.low[b];
        const double high = shape_.high[b];
        const double limit = band.limit;
        // The limit is drawn unless it would squeeze the values into the bottom quarter.
        const bool limitShown = std::isfinite(limit) && limit > 0.0 && limit <= 4.0 * high;
        // Zero is always on the axis, with a tenth of room above the values and the limit.
        const double yLow = std::min(0.0, low);
        double yHigh = std::max(0.0, std::max(high, limitShown ? limit : high)) * 1.1;
        if (!(yHigh > yLow))
            yHigh = yLow + 1.0;
        const ChartTicks yTicks = chartTicksEndingOnATick(yLow, yHigh, 5);
        const ChartTicks xTicks = chartTicks(0.0, xEnd, 8);
        if (!yTicks.drawable || !xTicks.drawable) {
            missingChart(t_.chartTooWide, band.name);
            return;
        }
        yHigh = yTicks.values.back();

        const auto px = [&](double x) { return left + x / xEnd * plotWidth; };
        const auto py = [&](double y) { return top + (yHigh - y) / (yHigh - yLow) * plotHeight; };

        html_ += "<figure class=\"level\">\n<figcaption><b>";
        appendText(html_, band.name);
        html_ += "</b></figcaption>\n";
        svgOpen("level", pictureWidth, height, escaped(band.name));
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
        for (const double y : yTicks.values)
            svgText(left - 5.0, py(y) + 4.0, notation_.fixed(y, yTicks.decimals), "end");
        for (const double x : xTicks.values)
            svgText(px(x), top + plotHeight + 15.0, notation_.fixed(x, xTicks.decimals), "middle");
        svgText(left + plotWidth / 2.0, height - 6.0,
                escaped(byDistance_ ? t_.distanceAxis : t_.recordAxis), "middle",
                " class=\"axis\"");
        svgText(4.0, top - 4.0, unitText(), "start", " class=\"unit\"");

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

        const std::string limitValue =
            notation_.value(limit) +
            (statistics_.unit ? unitSpace + *statistics_.unit : std::string());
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
            svgText(left + plotWidth - 4.0, py(limit) - 4.0,
                    escaped(substituted(t_.limitLine, limitValue)), "end",
                    " class=\"limit-label\" font-weight=\"bold\"");
        } else if (std::isfinite(limit)) {
            svgText(left + plotWidth - 4.0, top + 12.0,
                    escaped(substituted(t_.limitAbove, limitValue)), "end",
                    " class=\"limit-label\"");
        }
        html_ += "</svg>\n</figure>\n";
        flush();
    }

    // In place of a band's level chart, the reason there is none.
    void missingChart(const char* reason, const std::string& bandName) {
        html_ += "<p class=\"note no-chart\">" +
                 filled(reason, "<b>" + escaped(bandName) + "</b>") + "</p>\n";
        flush();
    }

    void rangeCharts() {
        if (!section(t_.ranges, !(bands_ == 0)))
            return;
        for (std::size_t b = 0; b < bands_; ++b)
            rangeChart(statistics_.bands[b]);
    }

    void rangeChart(const BandStatistics& band) {
        constexpr double rowHeight = 19.0, top = 6.0, labelEnd = 248.0, barStart = 254.0,
                         barMost = 300.0;
        const std::size_t rows = band.ranges.size();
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
        svgOpen("ranges", pictureWidth, height, escaped(band.name));
        // Highest range on top, as in the map's legend.
        for (std::size_t row = 0; row < rows; ++row) {
            const RangeCount& range = band.ranges[rows - 1 - row];
            const double y = top + rowHeight * double(row);
            svgText(labelEnd, y + 13.0, escaped(range.folder), "end");
            const double length = most == 0 ? 0.0 : barMost * double(range.count) / double(most);
            html_ += "<rect class=\"bar\" x=\"";
            appendCoordinate(html_, barStart);
            html_ += "\" y=\"";
            appendCoordinate(html_, y + 2.0);
            html_ += "\" width=\"";
            appendCoordinate(html_, std::max(length, 0.8));
            html_ += "\" height=\"";
            appendCoordinate(html_, rowHeight - 5.0);
            html_ += "\" fill=\"" + cssColour(range.colour) +
                     "\" stroke=\"#333\" stroke-width=\"0.6\"/>\n";
            std::string count = std::to_string(range.count);
            if (total > 0)
                count +=
                    " (" + notation_.percent(100.0 * double(range.count) / double(total)) + ")";
            svgText(barStart + std::max(length, 0.8) + 6.0, y + 13.0, count);
        }
        html_ += "</svg>\n</figure>\n";
        flush();
    }

    void highest() {
        const std::string heading =
            filled(t_.highest,
                   bands_ > 0 ? escaped(statistics_.bands[0].name) : escaped(track_.bandNames[0]));
        if (!section(heading, !shape_.highest.empty() && bands_ > 0))
            return;
        html_ += "<table class=\"highest\" id=\"highest\">\n<thead><tr><th scope=\"col\">";
        text(t_.rank);
        html_ += "</th><th scope=\"col\">";
        text(notation_.local() ? t_.localTime : t_.time);
        html_ += "</th><th scope=\"col\">";
        text(t_.position);
        html_ += "</th>";
        for (std::size_t b = 0; b < bands_; ++b) {
            html_ += "<th scope=\"col\">";
            appendText(html_, statistics_.bands[b].name);
            if (statistics_.unit)
                html_ += " (" + unitText() + ")";
            html_ += "</th>";
        }
        html_ += "</tr></thead>\n<tbody>\n";
        std::size_t rank = 0;
        for (const Highest& h : shape_.highest) {
            const MeasurementRecord& r = *h.record;
            html_ += "<tr><td>" + std::to_string(++rank) + "</td><td>" +
                     notation_.dateTime(isoTime(r.gpsTime)) + "</td><td class=\"text\">" +
                     notation_.positionLink(toDecimalDegrees(r.latitude),
                                            toDecimalDegrees(r.longitude)) +
                     "</td>";
            for (std::size_t b = 0; b < bands_; ++b)
                html_ += valueCell(double(r.values[b]), statistics_.bands[b].limit);
            html_ += "</tr>\n";
        }
        html_ += "</tbody>\n</table>\n";
    }

    OutputFile& out_;
    const LoggedTrack& track_;
    const SurveyStatistics& statistics_;
    const ReportTexts& t_;
    Notation notation_;
    const ReportSettings& settings_;
    std::size_t bands_;
    std::size_t mapBand_ = 0;
    std::string html_;

    TrackShape shape_;
    Projection projection_;
    bool byDistance_ = false;
    std::vector<MapPoint> mapPoints_;
    double mapCell_ = 2.0;
    bool mapThinned_ = false;
    std::vector<std::vector<ChartPoint>> chartPoints_;
    bool chartsThinned_ = false;
};

} // namespace

WriteOutcome exportReport(const std::string& path, const LoggedTrack& track,
                          const SurveyStatistics& statistics, ReportLanguage language,
                          int mapBand) {
    ReportSettings settings;
    settings.mapBand = mapBand;
    return exportReport(path, track, statistics, language, settings);
}

WriteOutcome exportReport(const std::string& path, const LoggedTrack& track,
                          const SurveyStatistics& statistics, ReportLanguage language,
                          const ReportSettings& settings) {
    WriteOutcome outcome;
    OutputFile out(path);
    if (!out.isOpen()) {
        outcome.failures.push_back({out.name(), out.error()});
        return outcome;
    }
    ReportPage(out, track, statistics, reportTexts(language), settings).write();
    if (!out.finish())
        outcome.failures.push_back({out.name(), out.error()});
    return outcome;
}

} // namespace kestrova
