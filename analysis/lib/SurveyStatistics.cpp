#include "SurveyStatistics.h"

#include "JsonText.h"
#include "SurveyRecords.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

float nearestRank(const std::vector<float>& sorted, double percent) {
    const double rank = std::ceil(percent / 100.0 * static_cast<double>(sorted.size()));
    const std::size_t index = rank < 1.0 ? 0 : static_cast<std::size_t>(rank) - 1;
    return sorted[std::min(index, sorted.size() - 1)];
}

namespace {

// Statistics of one band, gathered record by record.
class BandGatherer {
public:
    BandGatherer(BandStatistics& band, std::vector<LevelRange> ranges)
        : band_(band), ranges_(std::move(ranges)) {
        for (const LevelRange& range : ranges_)
            band_.ranges.push_back({range.folderName, range.colour, range.lowerBound, 0});
    }

    // step: metres from the previous record of the same segment (0 for a segment's first).
    void add(const MeasurementRecord& record, float value, double step) {
        // The ranges count the points the maps draw.
        if (isDrawn(record) && !ranges_.empty())
            ++band_.ranges[rangeIndex(value, ranges_)].count;
        if (!std::isfinite(value)) {
            ++band_.nonFinite;
            return;
        }
        ++band_.count;
        values_.push_back(value);
        sum_ += value;
        sumOfSquares_ += static_cast<double>(value) * value;
        if (!band_.min || value < *band_.min)
            band_.min = value;
        if (!band_.max || value > *band_.max) {
            band_.max = value;
            band_.maxAt = MeasuredAt{isoTime(record.gpsTime), toDecimalDegrees(record.latitude),
                                     toDecimalDegrees(record.longitude)};
        }
        if (value >= band_.limit) {
            ++band_.atOrAboveLimit;
            band_.distanceAtOrAboveLimitM += step;
        }
    }

    void finish() {
        if (band_.count == 0)
            return;
        const double n = static_cast<double>(band_.count);
        band_.mean = sum_ / n;
        band_.rms = std::sqrt(sumOfSquares_ / n);
        band_.shareAtOrAboveLimit = 100.0 * static_cast<double>(band_.atOrAboveLimit) / n;
        std::sort(values_.begin(), values_.end());
        band_.median = nearestRank(values_, 50.0);
        band_.p95 = nearestRank(values_, 95.0);
        values_ = {};
    }

private:
    BandStatistics& band_;
    std::vector<LevelRange> ranges_;
    std::vector<float> values_;
    double sum_ = 0.0;
    double sumOfSquares_ = 0.0;
};

void appendOptional(std::string& out, const std::optional<float>& x) {
    if (x)
        appendJsonNumber(out, *x);
    else
        out += "null";
}

void appendOptional(std::string& out, const std::optional<double>& x) {
    if (x)
        appendJsonNumber(out, *x);
    else
        out += "null";
}

void appendOptional(std::string& out, const std::optional<std::string>& x) {
    if (x)
        appendJsonString(out, *x);
    else
        out += "null";
}

void appendKey(std::string& out, const char* key) {
    out += '"';
    out += key;
    out += "\":";
}

} // namespace

SurveyStatistics surveyStatistics(const LoggedTrack& track,
                                  const std::array<float, channelSlots>& limits,
                                  const std::vector<ColourLevel>& levels) {
    SurveyStatistics s;
    s.probe = track.probeName;
    const int bandCount = std::min<int>(track.channelCount, channelSlots);
    const float minimum = minimumFieldStrength(track.probeName);
    const std::string unitText = kmlUnitText(track);
    s.bands.resize(static_cast<std::size_t>(bandCount));
    std::vector<BandGatherer> gatherers;
    gatherers.reserve(s.bands.size());
    for (int b = 0; b < bandCount; ++b) {
        BandStatistics& band = s.bands[static_cast<std::size_t>(b)];
        band.name = track.bandNames[static_cast<std::size_t>(b)];
        band.limit = limits[static_cast<std::size_t>(b)];
        gatherers.emplace_back(band, bandLevelRanges(levels, band.limit, minimum, unitText, b + 1));
    }

    const MeasurementRecord* previous = nullptr;
    int previousSegment = 0;
    forEachSurveyStep(track, [&](const MeasurementRecord& record, int segment, double step) {
        ++s.records;
        if (!s.unit)
            s.unit = unitName(record.unit);
        if (!s.start)
            s.start = isoTime(record.gpsTime);
        s.distanceM += step;
        for (std::size_t b = 0; b < gatherers.size(); ++b)
            gatherers[b].add(record, record.values[b], step);
        previous = &record;
        previousSegment = segment;
    });
    s.segments = static_cast<std::size_t>(previousSegment);
    if (previous)
        s.end = isoTime(previous->gpsTime);
    for (BandGatherer& g : gatherers)
        g.finish();
    return s;
}

std::string statisticsJson(const SurveyStatistics& s) {
    std::string out = "{";
    appendKey(out, "records");
    out += std::to_string(s.records);
    out += ',';
    appendKey(out, "segments");
    out += std::to_string(s.segments);
    out += ',';
    appendKey(out, "start");
    appendOptional(out, s.start);
    out += ',';
    appendKey(out, "end");
    appendOptional(out, s.end);
    out += ',';
    appendKey(out, "distance_m");
    appendJsonNumber(out, s.distanceM);
    out += ',';
    appendKey(out, "probe");
    appendJsonString(out, s.probe);
    out += ',';
    appendKey(out, "unit");
    appendOptional(out, s.unit);
    out += ',';
    appendKey(out, "bands");
    out += '[';
    for (std::size_t i = 0; i < s.bands.size(); ++i) {
        const BandStatistics& b = s.bands[i];
        out += i ? ",{" : "{";
        appendKey(out, "name");
        appendJsonString(out, b.name);
        out += ',';
        appendKey(out, "limit");
        appendJsonNumber(out, b.limit);
        out += ',';
        appendKey(out, "count");
        out += std::to_string(b.count);
        out += ',';
        appendKey(out, "non_finite");
        out += std::to_string(b.nonFinite);
        out += ',';
        appendKey(out, "min");
        appendOptional(out, b.min);
        out += ',';
        appendKey(out, "max");
        appendOptional(out, b.max);
        out += ',';
        appendKey(out, "max_at");
        if (b.maxAt) {
            out += '{';
            appendKey(out, "time");
            appendJsonString(out, b.maxAt->time);
            out += ',';
            appendKey(out, "lat");
            appendJsonNumber(out, b.maxAt->latitude);
            out += ',';
            appendKey(out, "lon");
            appendJsonNumber(out, b.maxAt->longitude);
            out += '}';
        } else {
            out += "null";
        }
        out += ',';
        appendKey(out, "mean");
        appendOptional(out, b.mean);
        out += ',';
        appendKey(out, "rms");
        appendOptional(out, b.rms);
        out += ',';
        appendKey(out, "median");
        appendOptional(out, b.median);
        out += ',';
        appendKey(out, "p95");
        appendOptional(out, b.p95);
        out += ',';
        appendKey(out, "at_or_above_limit");
        out += std::to_string(b.atOrAboveLimit);
        out += ',';
        appendKey(out, "share_at_or_above_limit");
        appendOptional(out, b.shareAtOrAboveLimit);
        out += ',';
        appendKey(out, "distance_at_or_above_limit_m");
        appendJsonNumber(out, b.distanceAtOrAboveLimitM);
        out += ',';
        appendKey(out, "ranges");
        out += '[';
        for (std::size_t r = 0; r < b.ranges.size(); ++r) {
            out += r ? ",{" : "{";
            appendKey(out, "folder");
            appendJsonString(out, b.ranges[r].folder);
            out += ',';
            appendKey(out, "colour");
            appendJsonString(out, b.ranges[r].colour);
            out += ',';
            appendKey(out, "count");
            out += std::to_string(b.ranges[r].count);
            out += '}';
        }
        out += "]}";
    }
    out += "]}";
    return out;
}

} // namespace kestrova
