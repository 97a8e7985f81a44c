#pragma once

#include "LoggedTrack.h"
#include "ParseError.h"

#include <istream>
#include <string>
#include <string_view>

namespace kestrova {

// What is taken from a "$GPRMC" sentence.
struct RmcFix {
    bool fixValid = false;
    RecordTime time;
    Coordinate latitude;
    Coordinate longitude;
    float speedKnots = 0.0f;
};

// Builds the track of a logged-data text (a session log or an instrument text export).
// Throws ParseError for a malformed record; any other input gives a track.
LoggedTrack fromText(std::istream& in);
LoggedTrack fromText(std::string_view text);

// One record text, after whitespace removal (the bytes after "MES=" up to the second '*').
MeasurementRecord parseRecordText(std::string_view recordText);
// Number of leading non-empty value fields of a record text, 0 to 4.
int countValueFields(std::string_view recordText);
// The sentence from "$GPRMC" up to, not including, its '*'.
RmcFix parseRmc(std::string_view sentence);

} // namespace kestrova
