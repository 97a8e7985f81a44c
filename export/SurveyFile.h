#pragma once

#include "LoggedTrack.h"

#include <QString>

#include <optional>

namespace kestrova {

// A survey read from a file into a track: a logged-data text (a session log) or an
// instrument memory dump (Q470Data.bin), told apart by what the file holds. Windows open
// surveys through here so that every one reads and words a bad file the same way.
class SurveyFile {
public:
    enum class Failure {
        None,
        Unreadable,  // cannot be opened or read; the message gives the system's reason
        Malformed,   // a logged-data text with a malformed record
        UnknownKind, // neither a logged-data text nor a memory dump
        NoRecords,   // read, but nothing measured in it
    };
    struct Loaded {
        std::optional<LoggedTrack> track;
        // For the user, naming the file; empty when the track was read.
        QString error;
        Failure failure = Failure::None;
    };

    // A text is read in pieces, so a long log is never held whole; a dump (the
    // instrument's memory, a few megabytes at most) is decoded whole.
    static Loaded load(const QString& path);
};

} // namespace kestrova
