/*
 * Builds the survey report as one HTML page and writes it to a file. An exported function opens
 * the output and hands it to a ReportPage, which measures the track first, then feeds the records
 * to the route map and the level charts, and then appends the sections in reading order to one
 * shared text buffer. The figures in the tables come ready from the statistics, while the pictures
 * and the list of highest records come from the track, so both arguments must describe the same
 * survey with its bands in the same order. Opening and closing errors reach the caller through the
 * returned outcome.
 */
#include "SurveyReport.h"

#include "OutputFile.h"
#include "ReportHtml.h"
#include "ReportLevelChart.h"
#include "ReportNotation.h"
#include "ReportRangeBars.h"
#include "ReportRouteMap.h"
#include "ReportStyle.h"
#include "SurveyGeometry.h"
#include "SurveyRecords.h"
#include "TrackShape.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

namespace {

constexpr const char* overMark = "\xE2\x96\xB2 ";   // "▲ "
constexpr const char* rangeDash = " \xE2\x80\x93 "; // " – "

// The zone the times are shown in beside UTC: none, for times in UTC alone, where local time
// is UTC at the survey's first and last time (a zone of UTC, or one at its offset then), as
// a report reads more plainly without every time twice.
std::function<LocalZone(long long)> zoneShown(std::function<LocalZone(long long)> zone,
                                              const SurveyStatistics& statistics) {
    // An empty function is passed on before the loop, which would otherwise call it.
    if (!zone)
        return zone;
    // One nonzero offset is enough to keep the zone: a survey that starts at offset 0 and ends
    // after a change to 3600 seconds is shown in local time. A time that is absent or that
    // isoSeconds cannot read has no say, so a survey with neither time falls through to UTC.
    for (const std::optional<std::string>& iso : {statistics.start, statistics.end}) {
        long long seconds = 0;
        if (iso && isoSeconds(*iso, seconds) && zone(seconds).offsetSeconds != 0)
            return zone;
    }
    return {};
}

// Holds the state of one page while it is written. The track, statistics, texts and settings are
// kept by reference and must outlive the object. write() is meant to run once: it appends to the
// text and to charts_ without clearing either.
class ReportPage {
public:
    // bands_ is capped at channelSlots because it bounds the loops that index the statistics, a
    // record's values and the shape's per-band figures alike.
    ReportPage(OutputFile& out, const LoggedTrack& track, const SurveyStatistics& statistics,
               const ReportTexts& texts, const ReportSettings& settings)
        : page_(out), html_(page_.text()), track_(track), statistics_(statistics), t_(texts),
          notation_(texts, zoneShown(settings.localZone, statistics)), settings_(settings),
          bands_(std::min<std::size_t>(statistics.bands.size(), channelSlots)) {
        const int mapBand = settings.mapBand;
        // A band number outside the survey's bands falls back to the first: with 3 bands, both -1
        // and 3 give 0. With no bands it is 0 as well, so code that reads
        // statistics_.bands[mapBand_] has to check bands_ first.
        mapBand_ = mapBand >= 0 && std::size_t(mapBand) < bands_ ? std::size_t(mapBand) : 0;
    }

    // The order matters at the start: draw() needs the length and record count that trackShape
    // finds, and map() and levelCharts() need the pictures that draw() has filled. The calls after
    // that set the order of the sections on the page.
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
        page_.finish();
    }

private:
    void flush() { page_.flush(); }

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
    // Takes plain words and escapes them. The argument's type picks the overload: a std::string is
    // taken as finished markup and goes in unescaped, so words held in a std::string must be
    // escaped by the caller.
    bool section(const char* title, bool hasContent) {
        std::string heading;
        appendText(heading, title);
        return section(heading, hasContent);
    }

    // A second pass: the pictures' points, thinned as they come.
    void draw() {
        map_.emplace(page_, t_, notation_, shape_, settings_.baseMap);
        // A survey without any driven length has no distance to spread its points over, so its
        // charts run by record number instead.
        byDistance_ = shape_.lengthM > 0.0;
        // The axis ends at the last x that the loop below hands out: kilometres, or a record
        // number counted from 0, so 250 records end at 249. Raising the count to at least 1 before
        // subtracting keeps an empty survey at 0 instead of wrapping the unsigned value round.
        const double xEnd = byDistance_ ? shape_.lengthM / 1000.0
                                        : double(std::max<std::size_t>(shape_.records, 1) - 1);
        charts_.reserve(bands_);
        for (std::size_t b = 0; b < bands_; ++b)
            charts_.emplace_back(page_, t_, notation_, xEnd, byDistance_);
        std::size_t order = 0;
        double along = 0.0;
        // The steps add up to the distance so far: steps of 0, 120 and 80 m put the points at 0,
        // 0.12 and 0.2 km. As a segment's first step is 0, a pause leaves no gap on the axis, and
        // the records on both sides of it share one x.
        forEachSurveyStep(track_, [&](const MeasurementRecord& record, int, double step) {
            along += step;
            // A record that opens a segment is left off the map but still goes to the charts, and
            // it still counts in order, so record numbers do not shift.
            if (isDrawn(record))
                map_->add(record, record.values[mapBand_]);
            const double x = byDistance_ ? along / 1000.0 : double(order);
            ++order;
            for (std::size_t b = 0; b < bands_; ++b)
                charts_[b].add(x, record.values[b]);
        });
        map_->finish();
    }

    void head() {
        // The markup keeps to XML's rules as well as HTML's: it names the namespace, closes empty
        // elements and gives the language in both attributes. Elements added to the page should be
        // closed likewise.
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
        html_ += reportStyleSheet;
        html_ += "</style>\n</head>\n<body>\n<h1>";
        text(t_.title);
        html_ += "</h1>\n";
    }

    // The label is escaped here, but valueHtml goes in as it stands because it may hold markup.
    // Text from the survey must therefore pass through escaped() before it gets here.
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
        // A sampling distance that is missing, infinite, not a number, zero or negative leaves the
        // method as unknown.
        if (settings_.sampleDistanceM && std::isfinite(*settings_.sampleDistanceM) &&
            *settings_.sampleDistanceM > 0.0) {
            const double metres = *settings_.sampleDistanceM;
            // The tolerance is half of the last decimal shown, so a distance that would read as
            // .00 drops its decimals: 5.001 is written as 5, while 2.5 gets two decimals.
            const bool whole = std::abs(metres - std::round(metres)) < 0.005;
            method = filled(t_.methodSampleDistance,
                            notation_.fixed(metres, whole ? 0 : 2) + unitSpace + "m");
        }
        factRow("method", t_.method, method);
        std::string period = t_.none;
        // The period needs both ends. The UTC suffix is added only when the times are not shown in
        // a local zone.
        if (statistics_.start && statistics_.end)
            period = notation_.dateTime(*statistics_.start) + rangeDash +
                     notation_.dateTime(*statistics_.end) +
                     (notation_.local() ? std::string() : std::string(" ") + t_.utc);
        factRow("period", t_.period, period);
        long long from = 0, to = 0;
        std::string duration = t_.none;
        // Having both times is not enough: isoTime writes damaged dates as logged, so a time may
        // be present and still not convert to seconds. The duration then reads as none while the
        // period still shows the times.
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

    // Writes one row with a cell for each band, in the order of the table's heading. The callback
    // must return a complete td element even when it has no value, or the later bands would slide
    // under the wrong heading.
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

    // Widens a float figure for valueCell. Each float has an exact double, so the comparison with
    // the limit is unaffected, and an absent figure stays absent.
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
        // For cells that are not field values to be held against the limit, such as counts, times
        // and positions. The limit row needs it too: valueCell would mark every cell there, since
        // a limit reaches itself.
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
        // The time and the position of the maximum both come from maxAt, so the two rows are
        // filled or empty together.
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

    void map() {
        if (!section(t_.map, !(shape_.records == 0)))
            return;
        // With no bands the map gets a null pointer in place of a band's statistics. The band
        // number passed along counts from 1, so index 0 goes out as 1.
        map_->write(track_, bands_ > 0 ? &statistics_.bands[mapBand_] : nullptr,
                    static_cast<int>(mapBand_) + 1);
    }

    void levelCharts() {
        if (!section(t_.levels, !(shape_.records == 0 || bands_ == 0)))
            return;
        html_ += "<p class=\"note\">";
        text(byDistance_ ? t_.levelsByDistance : t_.levelsByRecord);
        // One thinned chart is enough for the note, which is written once above the charts rather
        // than under each of them.
        const bool thinned = std::any_of(charts_.begin(), charts_.end(),
                                         [](const ReportLevelChart& c) { return c.thinned(); });
        if (thinned) {
            html_ += " ";
            text(t_.chartThinned);
        }
        html_ += "</p>\n";
        for (std::size_t b = 0; b < bands_; ++b)
            charts_[b].write(statistics_.bands[b], statistics_.unit, shape_.low[b], shape_.high[b],
                             shape_.anyValue[b]);
    }

    void rangeCharts() {
        if (!section(t_.ranges, !(bands_ == 0)))
            return;
        for (std::size_t b = 0; b < bands_; ++b)
            writeRangeBars(page_, statistics_.bands[b], notation_);
    }

    void highest() {
        // The heading is built before the check for content because section() writes it in either
        // case. Without band statistics the name comes from the track. The name is escaped here,
        // as the std::string overload of section() takes finished markup.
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
            // The row shows the record's value in each band, not just the first one named in the
            // heading, and each is marked against its own band's limit. A value that is not a
            // number can turn up here and is then left unmarked.
            for (std::size_t b = 0; b < bands_; ++b)
                html_ += valueCell(double(r.values[b]), statistics_.bands[b].limit);
            html_ += "</tr>\n";
        }
        html_ += "</tbody>\n</table>\n";
    }

    // Must stay declared before html_, which is bound to this object's text in the constructor:
    // members are initialised in the order of declaration.
    ReportHtml page_;
    std::string& html_;
    const LoggedTrack& track_;
    const SurveyStatistics& statistics_;
    const ReportTexts& t_;
    ReportNotation notation_;
    const ReportSettings& settings_;
    std::size_t bands_;
    std::size_t mapBand_ = 0;

    TrackShape shape_;
    bool byDistance_ = false;
    // Optional because it can be built only once shape_ is known, in draw(). It must not be used
    // before that.
    std::optional<ReportRouteMap> map_;
    // One chart per band, so charts_[b] belongs to statistics_.bands[b].
    std::vector<ReportLevelChart> charts_;
};

} // namespace

// A shorthand that sets the map's band and leaves the other settings at their defaults.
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
    // Without an open file the page is not built at all; the failure carries the file's name and
    // error.
    if (!out.isOpen()) {
        outcome.failures.push_back({out.name(), out.error()});
        return outcome;
    }
    // The page is a temporary that is gone by the end of this statement, before out is finished.
    // write() returns nothing, so finish() below is where a failure after opening is picked up;
    // its result must not be dropped.
    ReportPage(out, track, statistics, reportTexts(language), settings).write();
    if (!out.finish())
        outcome.failures.push_back({out.name(), out.error()});
    return outcome;
}

} // namespace kestrova
