#pragma once

#include "Clock.h"
#include "Timings.h"

#include <QString>

namespace kestrova {

class FtdiPort;

// What the waits need from the monitoring window: its status bar, the session log and a
// warning box with the window as parent.
class ExchangeHost {
public:
    virtual ~ExchangeHost() = default;
    virtual void showStatus(const QString& text, int timeoutMs) = 0;
    // Appends to the session log and flushes it; does nothing while no log is open.
    virtual void appendToLog(const QString& text) = 0;
    // A warning box, title "Kestrova", one OK button.
    virtual void showWarning(const QString& text) = 0;
};

// The three ways of waiting for the instrument's answer, on the link's one reader: each
// polls the receive queue, lets events run between polls and measures its time limit
// from its own start on the clock's monotonic time.
class CommandExchange {
public:
    CommandExchange(FtdiPort& port, ExchangeHost& host, const Timings& timings = Timings(),
                    Clock& clock = realClock())
        : port_(port), host_(host), timings_(timings), clock_(clock) {}

    // Waits for a complete frame ("#" ... "*\r\n"); empty after the time-out and its warning.
    QString readAnswer();
    // Waits for a frame end; warns on time-out; the answer is only shown and logged.
    // `begun`: text already read from the port that belongs in front of the answer (it
    // holds no frame end).
    void awaitAnswer(const QString& begun = QString());
    // As awaitAnswer, silently: true when a frame end arrived.
    bool pollAnswer();

    static QString timeoutMessage();

    const Timings& timings() const { return timings_; }

private:
    // The wait shared by awaitAnswer and pollAnswer; false after a time-out.
    bool waitForFrameEnd(bool warn, QString gathered);
    void takeAnswer(const QString& answer);

    FtdiPort& port_;
    ExchangeHost& host_;
    Timings timings_;
    Clock& clock_;
};

} // namespace kestrova
