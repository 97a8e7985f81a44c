/*
 * Polls the port's receive queue until the caller is satisfied, the line falls silent or the
 * caller gives up. gatherText() is wait() with a text buffer in front of the caller's test, and
 * the frame helpers are tests to hand to it. Events run inside every wait, so other program code
 * can run before it returns.
 */
#include "LinkReader.h"

#include "Clock.h"
#include "FtdiPort.h"

namespace kestrova {

namespace {

const QString frameStart = QStringLiteral("#");
const QString frameEnd = QStringLiteral("*\r\n");

} // namespace

LinkReader::Result LinkReader::wait(const std::function<bool(const QByteArray&)>& take,
                                    Polling polling, const std::function<bool()>& abandon) {
    const qint64 began = clock_.monotonicMs();
    int emptyPolls = 0;
    while (true) {
        clock_.processEvents();
        if (abandon && abandon())
            return {Outcome::Abandoned, emptyPolls};
        const std::uint32_t waiting = port_ ? port_->rxQueueLength() : 0;
        if (waiting > 0) {
            emptyPolls = 0;
            if (take(port_->readBytes(waiting)))
                return {Outcome::Complete, emptyPolls};
            continue;
        }
        // With a 100 ms pause and a 200 ms limit, the poll at 200 ms has counted only two empty
        // ones and goes on; the next, near 300 ms, sees three and gives up.
        if (polling.limitMs && clock_.monotonicMs() - began >= *polling.limitMs && emptyPolls > 2)
            return {Outcome::Silent, emptyPolls};
        clock_.pauseWithEvents(polling.pollMs);
        ++emptyPolls;
    }
}

LinkReader::Result LinkReader::gatherText(QString& gathered,
                                          const std::function<bool(const QString&)>& complete,
                                          Polling polling, const std::function<bool()>& abandon) {
    return wait(
        [&](const QByteArray& chunk) {
            gathered += textOf(chunk);
            // The test sees all the text so far, not just this chunk, so a frame end split between
            // two reads is still found.
            return complete(gathered);
        },
        polling, abandon);
}

QByteArray LinkReader::takeQueued() {
    return port_ ? port_->readBytes(port_->rxQueueLength()) : QByteArray();
}

QString LinkReader::textOf(QByteArray chunk) {
    const int zero = chunk.indexOf('\0');
    if (zero >= 0)
        chunk.truncate(zero);
    return QString::fromUtf8(chunk);
}

bool LinkReader::holdsFrame(const QString& text) {
    const int start = text.indexOf(frameStart);
    return start >= 0 && text.indexOf(frameEnd, start + 1) >= 0;
}

bool LinkReader::holdsFrameEnd(const QString& text) {
    return text.contains(frameEnd);
}

} // namespace kestrova
