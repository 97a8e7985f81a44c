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

// Builds the track of a logged-data text (a session log or an instrument text export),
// with the instrument's serial number (from the identity answer before the probe's) and the
// probe's calibration date where the text holds them.
// Throws ParseError for a malformed record; any other input gives a track.
// The stream is read in pieces, so the text is never held whole.
LoggedTrack fromText(std::istream& in);
LoggedTrack fromText(std::string_view text);

// The same, given the text piece by piece as it is read: memory holds the track and at
// most the record being read, not the text.
class TextTrackReader {
public:
    // expectedBytes: the text's size when known, to size the record list once.
    explicit TextTrackReader(std::size_t expectedBytes = 0);
    // Throws ParseError with the offset and line in the whole text.
    void feed(std::string_view bytes);
    // The track of everything fed; may throw like feed. The reader is then spent.
    LoggedTrack finish();

private:
    // Reads what it can of data (the text from dataOffset on); returns the bytes taken.
    std::size_t scan(std::string_view data, bool atEnd);
    std::size_t scanRecords(std::string_view data, std::size_t from, bool atEnd);
    void takeRecord(std::string_view recordText, std::string_view data, std::size_t start);

    enum class Stage { Probe, Name, Calibration, Records, Done };
    Stage stage_ = Stage::Probe;
    LoggedTrack track_;
    std::size_t expectedBytes_;
    std::string pending_;           // fed bytes not yet taken
    std::size_t pendingOffset_ = 0; // offset of pending_ in the whole text
    std::size_t linesBefore_ = 1;   // line number at pendingOffset_
    // A name or record whose end was not fed yet: how far its end was looked for, and
    // the record's first '*', relative to where it starts in pending_.
    std::size_t searchedTo_ = 0;
    std::size_t firstStar_ = std::string_view::npos;
    std::string recordText_;
    bool firstRecord_ = true;
};

// One record text, after whitespace removal (the bytes after "MES=" up to the second '*').
MeasurementRecord parseRecordText(std::string_view recordText);
// Number of leading non-empty value fields of a record text, 0 to 4.
int countValueFields(std::string_view recordText);
// The sentence from "$GPRMC" up to, not including, its '*'.
RmcFix parseRmc(std::string_view sentence);

} // namespace kestrova
