#include "CommandExchange.h"

#include "LinkReader.h"

#include <QCoreApplication>

namespace kestrova {

QString CommandExchange::timeoutMessage() {
    return QCoreApplication::translate("ViewerUi", "Data receiving: Timeout occured.");
}

// An answer is shown in the status bar and logged, then the window's events run.
void CommandExchange::takeAnswer(const QString& answer) {
    host_.showStatus(answer, timings_.statusMs);
    host_.appendToLog(answer);
    clock_.processEvents();
}

QString CommandExchange::readAnswer() {
    QString gathered;
    LinkReader reader(&port_, clock_);
    if (reader
            .gatherText(gathered, LinkReader::holdsFrame,
                        {timings_.pollIntervalMs, timings_.readAnswerMs})
            .outcome != LinkReader::Outcome::Complete) {
        host_.showWarning(timeoutMessage());
        return QString();
    }
    takeAnswer(gathered);
    return gathered;
}

bool CommandExchange::waitForFrameEnd(bool warn, QString gathered) {
    LinkReader reader(&port_, clock_);
    if (reader
            .gatherText(gathered, LinkReader::holdsFrameEnd,
                        {timings_.pollIntervalMs, timings_.shortAnswerMs})
            .outcome != LinkReader::Outcome::Complete) {
        if (warn)
            host_.showWarning(timeoutMessage());
        return false;
    }
    takeAnswer(gathered);
    clock_.pauseWithEvents(timings_.closingPauseMs);
    return true;
}

void CommandExchange::awaitAnswer(const QString& begun) {
    waitForFrameEnd(true, begun);
}

bool CommandExchange::pollAnswer() {
    return waitForFrameEnd(false, QString());
}

} // namespace kestrova
