/*
 * Writes a survey track as one GeoJSON FeatureCollection. It goes through the records twice: first
 * for a point feature per record, then for a single route feature made of line segments. Both
 * passes append to the same chunk, which is offered to the file after a record, so the text need
 * not be held whole. Errors are not checked on the way; finish() is asked for them once at the
 * end.
 */
#include "GeoJsonWriter.h"

#include "JsonText.h"
#include "OutputFile.h"
#include "SurveyRecords.h"

#include <algorithm>
#include <cstddef>

namespace kestrova {

namespace {

// "[lon,lat]": GeoJSON puts longitude first.
void appendPosition(std::string& out, const MeasurementRecord& record) {
    out += '[';
    appendJsonNumber(out, toDecimalDegrees(record.longitude));
    out += ',';
    appendJsonNumber(out, toDecimalDegrees(record.latitude));
    out += ']';
}

void appendPointFeature(std::string& out, const LoggedTrack& track, const MeasurementRecord& record,
                        int segment) {
    out += R"({"type":"Feature","geometry":{"type":"Point","coordinates":)";
    appendPosition(out, record);
    out += R"(},"properties":{"time":)";
    appendJsonString(out, isoTime(record.gpsTime));
    // The cap keeps i below channelSlots even if the track claims more channels. Each band's name
    // is the property's key and its reading the value.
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

// The route's coordinates, a line per segment of two records or more. A segment's first
// position waits until a second one shows it will make a line.
void appendRouteLines(OutputFile& out, std::string& chunk, const LoggedTrack& track) {
    std::string first;
    // The first record must bring a segment number other than 0, because only a change of number
    // stores a position in first.
    int current = 0;
    std::size_t inSegment = 0;
    bool anyLine = false;
    forEachSurveyRecord(track, [&](const MeasurementRecord& record, int segment) {
        // Records p1 to p5 in segments 1, 1, 2, 3, 3 give [p1,p2],[p4,p5]: p3 is alone in its
        // segment, so its position is overwritten before a bracket is opened for it.
        if (segment != current) {
            if (inSegment >= 2)
                chunk += ']';
            current = segment;
            inSegment = 1;
            first.clear();
            appendPosition(first, record);
            return;
        }
        if (++inSegment == 2) {
            if (anyLine)
                chunk += ',';
            anyLine = true;
            chunk += '[';
            chunk += first;
        }
        chunk += ',';
        appendPosition(chunk, record);
        out.writePiece(chunk);
    });
    // No change of segment follows the last record, so its line is closed here.
    if (inSegment >= 2)
        chunk += ']';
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
            // The comma can follow the last point too, since the route feature comes after it even
            // when it has no lines.
            chunk += ",\n";
            out.writePiece(chunk);
        });
        chunk += R"({"type":"Feature","geometry":{"type":"MultiLineString","coordinates":[)";
        appendRouteLines(out, chunk, track);
        chunk += R"(]},"properties":{"name":"Route","probe":)";
        appendJsonString(chunk, track.probeName);
        chunk += "}}\n]}\n";
        // Hands over the rest, which was too short to make a piece.
        out.write(chunk);
    }
    if (!out.finish())
        outcome.failures.push_back({path, out.error()});
    return outcome;
}

} // namespace kestrova
