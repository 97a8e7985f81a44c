#include "GeoJsonWriter.h"

#include "JsonText.h"
#include "OutputFile.h"
#include "SurveyRecords.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kestrova {

namespace {

// "[lon,lat]": GeoJSON puts longitude first.
void appendPosition(std::string& out, double longitude, double latitude) {
    out += '[';
    appendJsonNumber(out, longitude);
    out += ',';
    appendJsonNumber(out, latitude);
    out += ']';
}

void appendPosition(std::string& out, const MeasurementRecord& record) {
    appendPosition(out, toDecimalDegrees(record.longitude), toDecimalDegrees(record.latitude));
}

void appendPointFeature(std::string& out, const LoggedTrack& track, const MeasurementRecord& record,
                        int segment) {
    out += R"({"type":"Feature","geometry":{"type":"Point","coordinates":)";
    appendPosition(out, record);
    out += R"(},"properties":{"time":)";
    appendJsonString(out, isoTime(record.gpsTime));
    const int channels = std::min<int>(track.channelCount, channelSlots);
    for (int i = 0; i < channels; ++i) {
        out += ',';
        appendJsonString(out, track.bandNames[i]);
        out += ':';
        appendJsonNumber(out, record.values[i]);
    }
    out += R"(,"unit":)";
    appendJsonString(out, unitName(record.unit));
    out += R"(,"battery_v":)";
    appendJsonNumber(out, record.batteryVoltage);
    out += R"(,"speed_kn":)";
    appendJsonNumber(out, record.speedKnots);
    out += R"(,"segment":)";
    out += std::to_string(segment);
    out += "}}";
}

// The route's lines, written as they come: a line's first position waits until a second
// one shows it will make a line (a LineString needs two positions).
class RouteLines {
public:
    RouteLines(OutputFile& out, std::string& chunk) : out_(out), chunk_(chunk) {}

    void add(double longitude, double latitude) {
        if (++positions_ == 1) {
            first_.clear();
            appendPosition(first_, longitude, latitude);
            return;
        }
        if (positions_ == 2) {
            if (anyLine_)
                chunk_ += ',';
            anyLine_ = true;
            chunk_ += '[';
            chunk_ += first_;
        }
        chunk_ += ',';
        appendPosition(chunk_, longitude, latitude);
        out_.writePiece(chunk_);
    }

    void end() {
        if (positions_ >= 2)
            chunk_ += ']';
        positions_ = 0;
    }

private:
    OutputFile& out_;
    std::string& chunk_;
    std::string first_;
    std::size_t positions_ = 0;
    bool anyLine_ = false;
};

// The route's coordinates, a line per segment of two records or more. A step across the
// antimeridian (more than 180 degrees of longitude, so the short way round crosses it)
// ends the line at +-180 and opens the next on the other side at the same latitude,
// interpolated along the step, as RFC 7946 (3.1.9) asks: a reader that draws the line
// straight would otherwise take it round the globe.
void appendRouteLines(OutputFile& out, std::string& chunk, const LoggedTrack& track) {
    RouteLines lines(out, chunk);
    int current = 0;
    double latitude = 0.0, longitude = 0.0;
    forEachSurveyRecord(track, [&](const MeasurementRecord& record, int segment) {
        const double lat = toDecimalDegrees(record.latitude);
        const double lon = toDecimalDegrees(record.longitude);
        if (segment != current) {
            lines.end();
            current = segment;
        } else if (std::fabs(lon - longitude) > 180.0) {
            // The side the step leaves from, and the step's length the short way round.
            const double side = longitude < 0.0 ? -180.0 : 180.0;
            const double eastward = lon - longitude + (side > 0.0 ? 360.0 : -360.0);
            // From -180 to 180 is no step at all (both ends are on the cut).
            const double share = eastward != 0.0 ? (side - longitude) / eastward : 0.0;
            const double crossing = latitude + share * (lat - latitude);
            // A position on the antimeridian itself is its own end of the cut.
            if (longitude != side)
                lines.add(side, crossing);
            lines.end();
            if (lon != -side)
                lines.add(-side, crossing);
        }
        lines.add(lon, lat);
        latitude = lat;
        longitude = lon;
    });
    lines.end();
}

} // namespace

WriteOutcome exportGeoJson(const std::string& path, const LoggedTrack& track) {
    WriteOutcome outcome;
    OutputFile out(path);
    if (out.isOpen()) {
        std::string chunk;
        chunk.reserve(OutputFile::pieceSize + 4096);
        chunk += "{\"type\":\"FeatureCollection\",\"features\":[\n";
        forEachSurveyRecord(track, [&](const MeasurementRecord& record, int segment) {
            appendPointFeature(chunk, track, record, segment);
            chunk += ",\n";
            out.writePiece(chunk);
        });
        chunk += R"({"type":"Feature","geometry":{"type":"MultiLineString","coordinates":[)";
        appendRouteLines(out, chunk, track);
        chunk += R"(]},"properties":{"name":"Route","probe":)";
        appendJsonString(chunk, track.probeName);
        chunk += "}}\n]}\n";
        out.write(chunk);
    }
    if (!out.finish())
        outcome.failures.push_back({path, out.error()});
    return outcome;
}

} // namespace kestrova
