#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace kestrova {

class Clock;
class FtdiPort;

// The one reader of what the instrument sends: every wait of the program (the answers to
// commands, the measurement stream, the memory download) polls the port's receive queue
// through it, reads what is queued as one chunk and lets the window's events run between
// polls.
class LinkReader {
public:
    // How a wait polls. It gives up only when its limit (from its own start) has passed
    // and more than two polls in a row found nothing: a link that keeps delivering bytes
    // keeps it open. Without a limit it waits for as long as it takes.
    struct Polling {
        int pollMs = 100; // pause after an empty poll
        std::optional<int> limitMs;
    };

    enum class Outcome {
        Complete,  // what was gathered is complete
        Silent,    // the limit passed with nothing more coming
        Abandoned, // the caller's abandon() said so
    };
    struct Result {
        Outcome outcome;
        int emptyPolls; // empty polls in a row at the end
    };

    // `port` may be null: a link that never sends anything.
    LinkReader(FtdiPort* port, Clock& clock) : port_(port), clock_(clock) {}

    // Events, then a poll, before each chunk; every chunk goes to `take`, which says
    // whether what has been gathered is complete. `abandon` is looked at after the events
    // of each poll.
    Result wait(const std::function<bool(const QByteArray& chunk)>& take, Polling polling,
                const std::function<bool()>& abandon = {});

    // A text wait: each chunk is cut at its first zero byte, decoded as UTF-8 and
    // appended to `gathered`, until `complete(gathered)`.
    Result gatherText(QString& gathered, const std::function<bool(const QString&)>& complete,
                      Polling polling, const std::function<bool()>& abandon = {});

    // Whatever is queued now, without waiting; empty when nothing is.
    QByteArray takeQueued();

    // A chunk as text: cut at its first zero byte (the rest of that read is lost), UTF-8.
    static QString textOf(QByteArray chunk);

    // A whole answer frame: a "#" and, after it, "*\r\n". A frame end before the first
    // "#" (a paused instrument's "PAUSED\r\n*\r\n" just before the answer) does not end it.
    static bool holdsFrame(const QString& text);
    // Any frame end "*\r\n": measurement blocks, and the waits that take any frame.
    static bool holdsFrameEnd(const QString& text);

private:
    FtdiPort* port_;
    Clock& clock_;
};

} // namespace kestrova
