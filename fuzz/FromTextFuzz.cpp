// Any bytes as a logged-data text: a track or a ParseError, nothing else. The track is
// compared with a plain byte-by-byte scan of the same text fed to a model of the builder,
// then written as KML and GPX and read back.

#include "TrackChecks.h"

#include "LoggedTextParser.h"
#include "ParseError.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

using namespace kestrova;
using namespace kestrova::fuzz;

namespace {

bool startsAt(std::string_view text, std::size_t p, std::string_view tag) {
    return text.substr(p, tag.size()) == tag;
}

bool droppedInRecord(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0';
}

struct Reference {
    bool parseError = false;
    std::string probeName;
    std::uint8_t channelCount = 0;
    std::vector<BuilderStep> steps;
};

// The scan as the format describes it, one byte at a time.
Reference scan(std::string_view text) {
    Reference ref;
    const std::size_t probe = text.find("PRB=");
    if (probe == std::string_view::npos)
        return ref;
    const std::size_t colon = text.find(':', probe + 4);
    if (colon == std::string_view::npos)
        return ref;
    ref.probeName = std::string(text.substr(probe + 4, colon - probe - 4));
    bool first = true;
    std::size_t p = colon + 1;
    while (p < text.size()) {
        if (startsAt(text, p, "MES=")) {
            std::string recordText;
            int stars = 0;
            std::size_t q = p + 4;
            for (; q < text.size() && stars < 2; ++q) {
                if (droppedInRecord(text[q]))
                    continue;
                recordText += text[q];
                stars += text[q] == '*';
            }
            if (stars < 2)
                break; // the text ended inside the record
            p = q;
            if (recordText.find("GPRMC") == std::string::npos)
                continue;
            try {
                if (first) {
                    ref.channelCount = static_cast<std::uint8_t>(countValueFields(recordText));
                    first = false;
                }
                ref.steps.push_back({parseRecordText(recordText), false});
            } catch (const ParseError&) {
                ref.parseError = true;
                return ref;
            }
        } else if (startsAt(text, p, "PAUSED;")) {
            ref.steps.push_back({MeasurementRecord::makePauseMarker(), false});
            p += 7;
        } else if (startsAt(text, p, "#BM")) {
            ref.steps.push_back({MeasurementRecord::makePauseMarker(), true});
            p += 3;
        } else {
            ++p;
        }
    }
    return ref;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Reference ref = scan(text);

    LoggedTrack track;
    bool parseError = false;
    try {
        track = fromText(text);
    } catch (const ParseError& e) {
        parseError = true;
        FUZZ_CHECK(e.offset() <= size);
    }
    FUZZ_CHECK(parseError == ref.parseError);

    // The stream overload reads the same bytes.
    std::istringstream in(std::string(text), std::ios::binary);
    try {
        const LoggedTrack fromStream = fromText(in);
        FUZZ_CHECK(!parseError && fromStream.records.size() == track.records.size());
    } catch (const ParseError&) {
        FUZZ_CHECK(parseError);
    }
    // So does the text fed in pieces, wherever they end; an error names the same byte.
    const std::size_t piece = size == 0 ? 1 : 1 + data[size - 1] % 13;
    try {
        TextTrackReader reader;
        for (std::size_t at = 0; at < size; at += piece)
            reader.feed(text.substr(at, piece));
        const LoggedTrack inPieces = reader.finish();
        FUZZ_CHECK(!parseError && inPieces.records.size() == track.records.size() &&
                   inPieces.probeName == track.probeName &&
                   inPieces.channelCount == track.channelCount);
    } catch (const ParseError& e) {
        FUZZ_CHECK(parseError);
        FUZZ_CHECK(e.line() >= 1 && e.offset() <= size);
    }
    if (parseError)
        return 0;

    FUZZ_CHECK(track.probeName == ref.probeName);
    FUZZ_CHECK(track.channelCount == ref.channelCount);
    checkFinishedTrack(track, ref.steps);
    // The writers cost a few milliseconds a call: only tracks with points are written.
    if (!track.records.empty())
        checkWritersRoundTrip(track);
    return 0;
}
