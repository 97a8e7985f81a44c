#pragma once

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

// Waits for a given time while the GUI keeps running: a local event loop with a timer,
// so an idle wait costs no processor time.
void pauseWithEvents(int milliseconds);

// The three ways of waiting for the instrument's answer. Every wait polls the port's
// receive queue, processes GUI events between polls and measures its time limit from
// its own start on a monotonic clock.
class CommandExchange {
public:
    struct Limits {
        int readAnswerMs = 210000; // readAnswer: long, for slow commands such as an erase
        int shortAnswerMs = 500;   // awaitAnswer, pollAnswer
        int pollIntervalMs = 100;  // pause between empty polls
        int closingPauseMs = 100;  // after awaitAnswer and pollAnswer
        int statusMs = 3000;       // how long an answer stays in the status bar
    };

    CommandExchange(FtdiPort& port, ExchangeHost& host) : port_(port), host_(host) {}
    CommandExchange(FtdiPort& port, ExchangeHost& host, Limits limits)
        : port_(port), host_(host), limits_(limits) {}

    // Waits for a complete frame ("#" ... "*\r\n"); empty after the time-out and its warning.
    QString readAnswer();
    // Waits for a frame end; warns on time-out; the answer is only shown and logged.
    // `begun`: text already read from the port that belongs in front of the answer (it
    // holds no frame end).
    void awaitAnswer(const QString& begun = QString());
    // As awaitAnswer, silently: true when a frame end arrived.
    bool pollAnswer();

    static QString timeoutMessage();

    const Limits& limits() const { return limits_; }

private:
    // Reads what is queued, cut at its first zero byte, as UTF-8.
    QString takeChunk(std::uint32_t waiting);
    // The wait shared by awaitAnswer and pollAnswer; false after a time-out.
    bool waitForFrameEnd(bool warn, QString gathered);

    FtdiPort& port_;
    ExchangeHost& host_;
    Limits limits_;
};

} // namespace kestrova
