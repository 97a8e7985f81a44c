#pragma once

// What the acquisition tests share: a monitoring window connected to a fresh simulated
// instrument (its own converter serial, so its own memory and clock), message boxes that
// are recorded and answered, the simulator's command and block logs, and Steps, which
// acts from inside the acquisition loop as a user would.

#include "FileBytes.h"
#include "RecordedBoxes.h"
#include "SimControls.h"
#include "SimulatedTime.h"
#include "TempDir.h"
#include "ViewerUi.h"
#include "ui_ViewerUi.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrova::test {

// Runs a test's actions from inside the acquisition loop's event processing. Each step
// waits until its condition holds (looked at at every event pass of the program's waits,
// on the test clock), then acts once. A step that has not come within a generous time of
// that clock fails the test and presses Stop, so the loop still ends. Actions may open
// nested waits (Stop waits for its answer); the next step is looked at only after the
// action has returned, so an action that must not block (Start, which runs the loop
// again) is posted with later().
class Steps {
public:
    static constexpr qint64 deadlineMs = 120000;

    Steps(ViewerUi& window, TestClock& clock) : window_(window), clock_(clock) {}
    ~Steps() { stop(); }

    Steps& then(std::string what, std::function<bool()> until, std::function<void()> act = {}) {
        steps_.push_back({std::move(what), std::move(until), std::move(act), -1});
        return *this;
    }
    // An action that needs no waiting.
    Steps& act(std::string what, std::function<void()> action) {
        return then(
            std::move(what), [] { return true; }, std::move(action));
    }

    void start() {
        hook_ = clock_.onEvents([this] { tick(); });
    }
    bool finished() const { return next_ == steps_.size() && !failed_; }
    std::string waitingFor() const { return next_ < steps_.size() ? steps_[next_].what : ""; }

    // Runs f from the event loop, after the current action has returned.
    void later(std::function<void()> f) { QTimer::singleShot(0, &window_, std::move(f)); }

private:
    struct Step {
        std::string what;
        std::function<bool()> until;
        std::function<void()> act;
        qint64 began;
    };

    void stop() {
        if (hook_ >= 0)
            clock_.removeHook(hook_);
        hook_ = -1;
    }

    void tick() {
        if (next_ >= steps_.size())
            return;
        Step& s = steps_[next_];
        if (s.began < 0)
            s.began = clock_.monotonicMs();
        if (!s.until()) {
            if (clock_.monotonicMs() - s.began > deadlineMs) {
                ADD_FAILURE() << "never came: " << s.what;
                failed_ = true;
                next_ = steps_.size();
                stop();
                if (window_.ui()->pbStop->isEnabled())
                    window_.ui()->pbStop->click();
            }
            return;
        }
        ++next_;
        if (s.act)
            s.act();
        if (next_ == steps_.size())
            stop();
    }

    ViewerUi& window_;
    TestClock& clock_;
    int hook_ = -1;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    bool failed_ = false;
};

// The session log's text stores a block with every CR LF turned into ';', then CR LF.
// Shows a block (as logged) in the window as the session hands it on: read once by the
// session, then displayed.
inline void showBlock(ViewerUi& w, const QString& block) {
    w.showReading(w.session().read(block));
}

inline std::string loggedForm(const std::string& block) {
    std::string out;
    for (std::size_t i = 0; i < block.size(); ++i) {
        if (block[i] == '\r' && i + 1 < block.size() && block[i + 1] == '\n') {
            out += ';';
            ++i;
        } else {
            out += block[i];
        }
    }
    return out + "\r\n";
}

// Splits the simulator's block log (blocks one after the other, each ending "*\r\n").
inline std::vector<std::string> blocksOf(const std::string& text) {
    std::vector<std::string> blocks;
    for (std::size_t from = 0, end; (end = text.find("*\r\n", from)) != std::string::npos;
         from = end + 3)
        blocks.push_back(text.substr(from, end + 3 - from));
    return blocks;
}

inline std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Every block, in the order sent, in the logs: as the loop logs it, or as it came when
// it reached the port just before Stop's answer and Stop's wait took it in.
inline ::testing::AssertionResult inLogs(const std::vector<std::string>& sentBlocks,
                                         const std::string& logs) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < sentBlocks.size(); ++i) {
        std::size_t found = logs.find(loggedForm(sentBlocks[i]), at);
        if (found == std::string::npos)
            found = logs.find(sentBlocks[i], at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure()
                   << "block " << i + 1 << " of " << sentBlocks.size()
                   << " is not in the logs: " << sentBlocks[i] << "\n--- logs:\n"
                   << logs;
        at = found + 1;
    }
    return ::testing::AssertionSuccess();
}

class AcquisitionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        set("KESTROVA_SIM_PERIOD", "200");
        set("KESTROVA_SIM_ERASE_TIME", "0");
        freshInstrument();
    }
    // A converter serial of its own: a fresh instrument, powered on at its first open, with
    // its own command and block logs.
    void freshInstrument() {
        static int serial = 0;
        const std::string tag = std::to_string(++serial);
        qputenv("KESTROVA_SIM_DEVICES", ("FT232R USB UART=AF" + tag).c_str());
        commands = dir.file("commands" + tag + ".txt");
        set("KESTROVA_SIM_COMMAND_LOG", commands.c_str());
        blocks = dir.file("blocks" + tag + ".txt");
        set("KESTROVA_SIM_BLOCK_LOG", blocks.c_str());
    }
    void TearDown() override {
        for (const char* n : names)
            qunsetenv(n);
        qunsetenv("KESTROVA_SIM_DEVICES");
    }
    void set(const char* name, const char* value) {
        qputenv(name, value);
        names.push_back(name);
    }

    // Connected at start-up, with short waits; the acquisition loop's pauses shortened.
    // prepare runs on the window before it connects (a test's own session log files, say).
    std::unique_ptr<ViewerUi> connected(const std::function<void(ViewerUi&)>& prepare = {}) {
        QString error;
        auto o = LinkOptions::parse({"--d2xx", KESTROVA_SIM_D2XX}, error);
        auto w = std::make_unique<ViewerUi>(*o, QString::fromStdString(dir.path().string()));
        if (prepare)
            prepare(*w);
        w->useClock(clock);
        w->timings.readAnswerMs = 1500;
        w->timings.pollIntervalMs = 20;
        w->timings.closingPauseMs = 20;
        w->timings.idlePollMs = 10;
        w->timings.afterBlockMs = 10;
        w->endProcess = [](int) {};
        w->show();
        w->initialiseAfterSplash();
        return w;
    }

    // Holds the instrument's stream and waits until every byte sent has been read and,
    // where blocks arrive whole, logged; then acts. Stop's answer, or the probe query of a
    // resumed run, then comes alone, however slow the machine: without the hold, a block
    // may come first, and the first frame end a wait meets is what it takes.
    void betweenBlocks(Steps& steps, const ViewerUi& w, std::function<void()> act,
                       bool blocksArriveWhole = true) {
        steps.act("hold the stream", [this] { sim.holdStream(true); })
            .then(
                "every block sent is read",
                [this, &w, blocksArriveWhole] {
                    return sim.quiet() && (!blocksArriveWhole ||
                                           count(logText(w), "*;\r\n") >= sentBlocks().size());
                },
                std::move(act));
    }

    // The commands the simulator received, one a line.
    std::string sent() const { return readFile(commands); }
    std::vector<std::string> sentBlocks() const { return blocksOf(readFile(blocks)); }
    static std::string logText(const ViewerUi& w) {
        return readFile(w.sessionLog().fileName().toStdString());
    }
    // The log file name changes with the second; Stop opens a new log, and one opened in
    // the same second as the run's log would continue it instead of starting a new file.
    bool newLogNameDue(const ViewerUi& w) const {
        return SessionLog::fileNameFor(QString::fromStdString(dir.path().string()),
                                       clock.localNow()) != w.sessionLog().fileName();
    }

    TempDir dir;
    TestClock& clock = windowClock();
    SimControls sim{KESTROVA_SIM_D2XX};
    std::string commands, blocks;
    RecordedBoxes recorded;
    bool& yes = recorded.answerYes;
    // The texts of the boxes shown so far.
    std::vector<std::string> boxes() const { return recorded.texts(); }
    std::vector<const char*> names;
};

} // namespace kestrova::test
