/*
 * Writes a survey as CSV rows through one reused chunk of text. exportCsv puts the header in the
 * chunk, then forEachSurveyRecord hands over each record with its segment; appendRow formats it
 * and the chunk is offered to the OutputFile. Text fields pass through csvField, numbers through
 * appendNumber.
 */
#include "CsvWriter.h"

#include "OutputFile.h"
#include "SafeText.h"
#include "SurveyRecords.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>

namespace kestrova {

namespace {

// Shortest text that reads back as the same value, with a point whatever the locale
// (to_chars does not follow it). NaN or infinity is left empty: no reader agrees on them.
template <class Number> void appendNumber(std::string& out, Number value) {
    if (!std::isfinite(value))
        return;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars adds no terminating zero, so the end comes from result.ptr. The shortest form of a
    // double takes at most 24 characters, so the buffer always suffices.
    out.append(buffer, result.ptr);
}

void appendRow(std::string& out, const LoggedTrack& track, const MeasurementRecord& record,
               int segment) {
    out += isoTime(record.gpsTime);
    out += ',';
    appendNumber(out, toDecimalDegrees(record.latitude));
    out += ',';
    appendNumber(out, toDecimalDegrees(record.longitude));
    // The same bound as in exportCsv's header, so the columns line up: two channels give 3 + 2 + 4
    // = 9 fields in both.
    const int channels = std::min<int>(track.channelCount, channelSlots);
    for (int i = 0; i < channels; ++i) {
        out += ',';
        appendNumber(out, record.values[i]);
    }
    out += ',';
    out += csvField(unitName(record.unit));
    out += ',';
    appendNumber(out, record.batteryVoltage);
    out += ',';
    appendNumber(out, record.speedKnots);
    out += ',';
    out += std::to_string(segment);
    out += "\r\n";
}

} // namespace

std::string csvField(std::string_view text) {
    // Cleaning comes first, so the search for special characters sees the text that is really
    // written. For example, 5" mast, north becomes "5"" mast, north".
    const std::string clean = xmlText(text);
    if (clean.find_first_of(",\"\r\n") == std::string::npos)
        return clean;
    std::string quoted = "\"";
    for (const char c : clean) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

WriteOutcome exportCsv(const std::string& path, const LoggedTrack& track) {
    WriteOutcome outcome;
    OutputFile out(path);
    if (out.isOpen()) {
        std::string chunk;
        chunk.reserve(OutputFile::pieceSize + 1024);
        chunk += "time,latitude,longitude";
        const int channels = std::min<int>(track.channelCount, channelSlots);
        for (int i = 0; i < channels; ++i) {
            chunk += ',';
            chunk += csvField(track.bandNames[i]);
        }
        chunk += ",unit,battery_v,speed_kn,segment\r\n";
        forEachSurveyRecord(track, [&](const MeasurementRecord& record, int segment) {
            appendRow(chunk, track, record, segment);
            out.writePiece(chunk);
        });
        // Writes what is left in the chunk after the last record, or the header alone when there
        // were no records.
        out.write(chunk);
    }
    if (!out.finish())
        outcome.failures.push_back({path, out.error()});
    return outcome;
}

} // namespace kestrova
