#include "CommandExchange.h"

#include "FtdiPort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace kestrova {

namespace {

const QString frameStart = QStringLiteral("#");
const QString frameEnd = QStringLiteral("*\r\n");

void processPendingEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

void pauseWithEvents(int milliseconds) {
    if (milliseconds <= 0) {
        processPendingEvents();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

QString CommandExchange::timeoutMessage() {
    return QCoreApplication::translate("ViewerUi", "Data receiving: Timeout occured.");
}

QString CommandExchange::takeChunk(std::uint32_t waiting) {
    QByteArray chunk = port_.readBytes(waiting);
    const int zero = chunk.indexOf('\0');
    if (zero >= 0)
        chunk.truncate(zero);
    return QString::fromUtf8(chunk);
}

QString CommandExchange::readAnswer() {
    QString gathered;
    QElapsedTimer clock;
    clock.start();
    int emptyPolls = 0;
    bool startSeen = false, endSeen = false;
    while (true) {
        processPendingEvents();
        const std::uint32_t waiting = port_.rxQueueLength();
        if (waiting > 0) {
            gathered += takeChunk(waiting);
            emptyPolls = 0;
            startSeen = startSeen || gathered.contains(frameStart);
            endSeen = endSeen || gathered.contains(frameEnd);
        } else if (clock.elapsed() >= limits_.readAnswerMs && emptyPolls > 2) {
            host_.showWarning(timeoutMessage());
            return QString();
        } else {
            pauseWithEvents(limits_.pollIntervalMs);
            ++emptyPolls;
        }
        if (startSeen && endSeen) {
            host_.showStatus(gathered, limits_.statusMs);
            host_.appendToLog(gathered);
            processPendingEvents();
            return gathered;
        }
    }
}

bool CommandExchange::waitForFrameEnd(bool warn, QString gathered) {
    QElapsedTimer clock;
    clock.start();
    while (true) {
        int emptyPolls = 0;
        std::uint32_t waiting = 0;
        while (true) {
            processPendingEvents();
            waiting = port_.rxQueueLength();
            if (waiting > 0)
                break;
            if (clock.elapsed() >= limits_.shortAnswerMs && emptyPolls > 2) {
                if (warn)
                    host_.showWarning(timeoutMessage());
                return false;
            }
            pauseWithEvents(limits_.pollIntervalMs);
            ++emptyPolls;
        }
        gathered += takeChunk(waiting);
        if (gathered.contains(frameEnd))
            break;
    }
    host_.showStatus(gathered, limits_.statusMs);
    host_.appendToLog(gathered);
    processPendingEvents();
    pauseWithEvents(limits_.closingPauseMs);
    return true;
}

void CommandExchange::awaitAnswer(const QString& begun) {
    waitForFrameEnd(true, begun);
}

bool CommandExchange::pollAnswer() {
    return waitForFrameEnd(false, QString());
}

} // namespace kestrova
