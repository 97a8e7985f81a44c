#pragma once

#include "InputKind.h"
#include "LoggedTextParser.h"
#include "LoggedTrack.h"

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

namespace kestrova {

// How a survey's bytes are to be read.
enum class ReadAs {
    Content,    // as their first bytes say (inputKindOf): the windows' way
    LoggedText, // as the user said, whatever they hold
    MemoryDump,
};

// A survey read into a track, and what a user should know about the kind of its input.
struct SurveyRead {
    // What may be wrong with the input's kind; none when the input is what it was read as.
    enum class KindNote {
        None,
        DumpReadAsText, // read as a text, nothing measured, but its head is a memory dump's
        TextReadAsDump, // read as a dump, but its head is a logged-data text's
        Empty,          // no byte at all
        NeitherKind,    // read as a text, but neither a text nor a dump, and nothing in it
    };

    LoggedTrack track;
    InputKind readAs = InputKind::LoggedText; // LoggedText or MemoryDump
    InputKind content = InputKind::Unknown;   // what its first bytes say
    std::size_t bytes = 0;
    std::size_t points = 0; // records with a measurement: pause markers left out
    KindNote note = KindNote::None;
};

// Reads a logged-data text or a memory dump, fed in pieces of any size, into a track. The
// one place that decides how an input is read: a text is parsed as its pieces come, so a
// long log is never held whole; a dump (the instrument's memory, a few megabytes at most)
// is gathered and decoded whole. Read by content, the first inputKindHeadSize bytes are
// held until they tell the kind.
class SurveyReader {
public:
    // sizeHint: the input's size when known, to size the record list once.
    explicit SurveyReader(ReadAs readAs = ReadAs::Content, std::size_t sizeHint = 0);

    // Throws ParseError for a malformed record of a text.
    void feed(std::string_view piece);
    // Feeds the stream to its end; false when it could not be read (errno says why).
    // Throws like feed.
    bool feedAll(std::istream& in);
    // The track of everything fed; throws like feed. The reader is then spent.
    SurveyRead finish();

private:
    void setKind(InputKind kind);
    // By content: once the head is complete, or at the end.
    void decideKind();
    void take(std::string_view bytes);

    ReadAs readAs_;
    std::size_t sizeHint_;
    bool decided_ = false;
    InputKind kind_ = InputKind::LoggedText;
    std::string head_;
    std::size_t bytes_ = 0;
    TextTrackReader text_;
    std::string dump_;
};

} // namespace kestrova
