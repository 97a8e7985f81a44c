// The acquisition loop on a bad line, against the simulated instrument: frames cut into
// pieces, line noise, an instrument that falls silent and one that is unplugged while
// blocks stream. In every case the loop keeps polling, the window keeps processing its
// events, Stop ends the run, and every block that reached the port whole is in the
// session log.
//
// A NUL byte inside every frame (the simulator's nul-bytes fault) leaves no answer whole,
// so the instrument never connects; with a NUL inside every measurement block only, the
// instrument connects and every block loses what follows its NUL in the same read. The
// exact NUL rule is covered with scripted reads in AcquisitionReadsTest.cpp.

#include "AcquisitionFixture.h"

#include "LoggedTextParser.h"

using namespace kestrova;
using namespace kestrova::test;

namespace {

// The start-up connection sends eight commands; then Pause, the probe query and the
// start command (Pause first, so that Start resumes without the question and the erase,
// which have their own tests).
constexpr int commandsUntilStream = 11;

enum class Trouble {
    OnTheLine, // the blocks keep coming, damaged
    CutBlocks, // the blocks keep coming, each cut short by a NUL byte
    Silence,   // Pause is the first command left unanswered: nothing more comes
    Unplug,    // the converter disappears while the blocks come
};

struct LineFault {
    const char* name;
    const char* variable;
    const char* value;
    Trouble trouble;
};

class AcquisitionFaults : public AcquisitionFixture {};

} // namespace

TEST_F(AcquisitionFaults, TheLoopSurvivesAndLogsEveryBlockThatArrived) {
    const std::string silentAfter = std::to_string(commandsUntilStream);
    const LineFault faults[] = {
        {"split frames", "KESTROVA_SIM_SPLIT_FRAMES", "1", Trouble::OnTheLine},
        {"line noise", "KESTROVA_SIM_GARBAGE", "1", Trouble::OnTheLine},
        {"NUL bytes in blocks", "KESTROVA_SIM_NUL_IN_BLOCKS", "1", Trouble::CutBlocks},
        {"stall", "KESTROVA_SIM_SILENT_AFTER", silentAfter.c_str(), Trouble::Silence},
        {"unplugged", nullptr, nullptr, Trouble::Unplug},
    };
    for (const LineFault& f : faults) {
        SCOPED_TRACE(f.name);
        // A connection log of its own: one opened in the second of the last case's Stop
        // would go on behind that log's text.
        clock.advance(1000);
        freshInstrument();
        if (f.variable)
            set(f.variable, f.value);
        recorded.shown.clear();
        auto w = connected();
        ASSERT_TRUE(w->instrumentConnected());
        const QString runLog = w->sessionLog().fileName();
        const auto logged = [&] { return count(logText(*w), "$GPRMC"); };

        QTimer heartbeat;
        int beats = 0;
        QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++beats; });
        heartbeat.start(0); // at every pass of the event loop
        int beatsBefore = 0;
        std::size_t blocksBefore = 0;
        const auto markNow = [&] {
            beatsBefore = beats;
            blocksBefore = logged();
        };
        const auto keepsBeating = [&] { return beats >= beatsBefore + 10; };

        // Every trouble ends with the stream held and all that was sent read, so that
        // what Stop's wait meets depends on the trouble alone, not on how fast the
        // machine ran the loop.
        const auto stop = [&] { w->ui()->pbStop->click(); };
        Steps steps(*w, clock);
        switch (f.trouble) {
        case Trouble::OnTheLine:
            steps.then("three blocks logged", [&] { return logged() >= 3; })
                .then(
                    "a new second, for Stop's log", [&] { return newLogNameDue(*w); }, markNow)
                .then("the window went on with its events", keepsBeating, markNow)
                .then("another block logged", [&] { return logged() > blocksBefore; });
            betweenBlocks(steps, *w, stop);
            break;
        case Trouble::CutBlocks:
            steps.then("three blocks sent", [&] { return sentBlocks().size() >= 3; })
                .then(
                    "a new second, for Stop's log", [&] { return newLogNameDue(*w); }, markNow)
                .then("the window went on with its events", keepsBeating);
            betweenBlocks(steps, *w, stop, false);
            break;
        case Trouble::Silence:
            steps.then("three blocks logged", [&] { return logged() >= 3; });
            betweenBlocks(steps, *w, [&] { w->ui()->pbPause->click(); });
            steps
                .then(
                    "a new second, for Stop's log", [&] { return newLogNameDue(*w); }, markNow)
                .then("events go on while nothing comes", keepsBeating)
                .act("Stop", stop);
            break;
        case Trouble::Unplug:
            steps.then("a block logged", [&] { return logged() >= 1; })
                .then("a new second, for Stop's log", [&] { return newLogNameDue(*w); });
            betweenBlocks(steps, *w, [&] { sim.unplug(); });
            steps
                .then(
                    "the converter gone",
                    [&] {
                        std::uint32_t waiting = 0;
                        return w->port()->ftGetQueueStatus(&waiting) == 3;
                    },
                    markNow)
                .then("events go on while nothing comes", keepsBeating)
                .act("Stop", stop);
            break;
        }
        steps.start();
        w->on_pbPause_clicked();   // the button is still disabled
        w->ui()->pbStart->click(); // returns when the loop has ended

        EXPECT_TRUE(steps.finished()) << "left at: " << steps.waitingFor();
        EXPECT_EQ(w->acquisitionState(), AcquisitionState::Stopped);
        for (QPushButton* b : {w->ui()->pbStart, w->ui()->pbStop, w->ui()->pbTime,
                               w->ui()->pbEraseMemory, w->ui()->pbExportData})
            EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_FALSE(w->ui()->pbPause->isEnabled()) << "a stopped run is not resumed";
        const std::vector<std::string> seen = blocksOf(readFile(blocks));
        const std::string runText = readFile(runLog.toStdString());
        const std::string stopText = logText(*w);
        ASSERT_NE(w->sessionLog().fileName(), runLog) << "Stop starts a new log";

        if (f.trouble == Trouble::OnTheLine) {
            EXPECT_TRUE(boxes().empty()) << boxes().front();
            EXPECT_NE(stopText.find("#BM MES="), std::string::npos) << "Stop's answer";
            EXPECT_TRUE(inLogs(seen, runText + stopText));
            EXPECT_GE(seen.size(), 4u);
            // The run's log still reads back as logged data, one record per block.
            EXPECT_EQ(fromText(runText).records.size(), count(runText, "$GPRMC"));
        } else if (f.trouble == Trouble::CutBlocks) {
            EXPECT_TRUE(boxes().empty()) << boxes().front();
            EXPECT_NE(stopText.find("#BM MES="), std::string::npos) << "Stop's answer";
            EXPECT_GE(seen.size(), 3u);
            EXPECT_EQ(runText.find('\0'), std::string::npos);
            // No block reaches the port whole. Whatever of the stream was logged (the
            // entries that are not answers) is the instrument's own text: cut at each
            // "MES=", pieces of what it sent, in the order it sent them.
            std::string sentText;
            for (const std::string& b : seen)
                sentText += loggedForm(b);
            std::size_t at = 0;
            for (std::size_t entry = 0, end;
                 (end = runText.find("\r\n", entry)) != std::string::npos; entry = end + 2) {
                const std::string text = runText.substr(entry, end - entry);
                if (text.rfind("#BM", 0) == 0)
                    continue;
                for (std::size_t from = 0; from < text.size();) {
                    std::size_t next = text.find("MES=", from + 1);
                    if (next == std::string::npos)
                        next = text.size();
                    const std::string piece = text.substr(from, next - from);
                    const std::size_t found = sentText.find(piece, at);
                    EXPECT_NE(found, std::string::npos) << "not sent in this order: " << piece;
                    if (found != std::string::npos)
                        at = found + 1;
                    from = next;
                }
            }
        } else {
            // Stop's query goes unanswered: the wait's own warning, and the run ends anyway.
            EXPECT_EQ(boxes(), std::vector<std::string>{"Data receiving: Timeout occured."});
            EXPECT_EQ(stopText, "");
            EXPECT_TRUE(inLogs(seen, runText));
            EXPECT_EQ(count(runText, "*;\r\n"), seen.size()) << "one line a block";
            EXPECT_GE(seen.size(), f.trouble == Trouble::Silence ? 3u : 1u);
        }
        if (f.trouble == Trouble::Silence) {
            // The command that found the instrument silent was Pause.
            const std::string all = sent();
            EXPECT_EQ(count(all, "\n"), static_cast<std::size_t>(commandsUntilStream) + 2);
            EXPECT_NE(all.find("#BMSMBSv*\n#BMSMPA*\n#BM?MES*\n"), std::string::npos) << all;
        }
        if (f.variable)
            qunsetenv(f.variable);
    }
}

// A converter that holds blocks back and delivers three at once: each block is still
// handled on its own (a log line each, read back as a record each) and the newest of a
// burst is the one on screen when the next burst comes.
TEST_F(AcquisitionFaults, BlocksThatArriveTogetherAreHandledOneByOne) {
    set("KESTROVA_SIM_BURST_BLOCKS", "3");
    auto w = connected();
    ASSERT_TRUE(w->instrumentConnected());
    // The loop's own pauses (50 ms between empty polls, 100 ms after a block) outlast a
    // burst on the line: a read takes the blocks of a burst together.
    w->timings.idlePollMs = Timings().idlePollMs;
    w->timings.afterBlockMs = Timings().afterBlockMs;
    const QString runLog = w->sessionLog().fileName();
    const auto logged = [&] { return count(logText(*w), "*;\r\n"); };
    std::string shownAfterBurst;
    Steps steps(*w, clock);
    steps
        .then(
            "two bursts logged, a new second for Stop's log",
            [&] { return logged() >= 6 && logged() % 3 == 0 && newLogNameDue(*w); },
            [&] { shownAfterBurst = w->ui()->lbWband->text().toStdString(); })
        .act("Stop", [&] { w->ui()->pbStop->click(); });
    steps.start();
    w->on_pbPause_clicked(); // resuming skips the question and the erase
    w->ui()->pbStart->click();
    EXPECT_TRUE(steps.finished()) << "left at: " << steps.waitingFor();

    const std::string runText = readFile(runLog.toStdString());
    const std::vector<std::string> lines = [&] {
        std::vector<std::string> blockLines;
        for (std::size_t from = 0, end; (end = runText.find("\r\n", from)) != std::string::npos;
             from = end + 2)
            if (runText.compare(from, 4, "MES=") == 0)
                blockLines.push_back(runText.substr(from, end - from));
        return blockLines;
    }();
    ASSERT_GE(lines.size(), 6u);
    for (const std::string& line : lines)
        EXPECT_EQ(count(line, "$GPRMC"), 1u) << "one block a line: " << line;
    EXPECT_TRUE(inLogs(sentBlocks(), runText + logText(*w)));
    EXPECT_EQ(fromText(runText).records.size(), lines.size());
    // The last block of the last burst, not its first, was on screen.
    const std::string& last = lines.back();
    EXPECT_EQ(shownAfterBurst, last.substr(4, last.find(';') - 4));
}

// An instrument that puts a paused line just before every answer: the connection, the
// erase, Start, Pause, the resumed Start and Stop all go through, and the paused lines are
// logged with the answers they came with.
TEST_F(AcquisitionFaults, PausedLineBeforeEveryAnswer) {
    set("KESTROVA_SIM_PAUSED_BEFORE_ANSWER", "1");
    auto w = connected();
    ASSERT_TRUE(w->instrumentConnected());
    EXPECT_TRUE(boxes().empty()) << boxes().front();
    EXPECT_EQ(w->windowTitle(), "Kestrova v. 1.11.0 - EZ-4K-72");
    Steps steps(*w, clock);
    std::size_t mark = 0;
    const auto blocks = [&] { return count(logText(*w), "$GPRMC"); };
    steps.then(
        "two blocks logged", [&] { return blocks() >= 2; },
        [&] {
            w->ui()->pbPause->click();
            mark = blocks();
        });
    steps.then("a paused block logged", [&] { return count(logText(*w), "PAUSED;*;\r\n") >= 1; });
    betweenBlocks(steps, *w, [&] { steps.later([&] { w->ui()->pbStart->click(); }); });
    steps
        .then(
            "running again", [&] { return w->acquisitionState() == AcquisitionState::Running; },
            [&] { sim.holdStream(false); })
        .then("a block after resuming, a new second for Stop's log",
              [&] { return blocks() > mark && newLogNameDue(*w); });
    betweenBlocks(steps, *w, [&] { w->ui()->pbStop->click(); });
    steps.start();
    w->ui()->pbStart->click();
    EXPECT_TRUE(steps.finished()) << "left at: " << steps.waitingFor();
    EXPECT_EQ(boxes(),
              std::vector<std::string>{"Please note that the memory will be deleted,\n continue?"});
    EXPECT_EQ(w->acquisitionState(), AcquisitionState::Stopped);
    EXPECT_NE(readFile(commands).find("#BMSMPA*\n#BM?PRB*\n#BMSMBSv*\n#BM?MES*\n"),
              std::string::npos);
}

// A cable pulled during a recording and plugged in again a minute later. Once no block has
// come for longer than the data may be missing, the recording's time stands still and the
// readings grey out; the session log notes when the converter went. When the converter
// of the same serial number is back, it is opened again, the log notes the gap, and the
// window asks whether to go on: Yes goes on recording without an erase, No stops.
TEST_F(AcquisitionFaults, PulledCableHoldsTheRecordingAndReconnects) {
    const std::string resumeQuestion = "The instrument is connected again. Go on recording?\n"
                                       "Yes: the recording goes on, the memory is not erased.\n"
                                       "No: the recording stops.";
    for (const bool goOn : {false, true}) {
        SCOPED_TRACE(goOn ? "go on" : "stop");
        clock.advance(1000);
        freshInstrument();
        recorded.shown.clear();
        yes = true;
        auto w = connected();
        ASSERT_TRUE(w->instrumentConnected());
        Ui::ViewerUi& ui = *w->ui();
        const QString runLog = w->sessionLog().fileName();
        const auto blocks = [&] { return count(logText(*w), "$GPRMC"); };
        const auto state = [&] {
            w->refreshStatusStrip();
            return ui.lbStripState->text().toStdString();
        };
        qint64 pulledAt = -1;
        std::size_t before = 0;
        std::string heldState;

        Steps steps(*w, clock);
        steps.then("two blocks logged", [&] { return blocks() >= 2; });
        betweenBlocks(steps, *w, [&] {
            sim.unplug();
            pulledAt = clock.monotonicMs();
        });
        steps
            .then(
                "no data for longer than it may miss",
                [&] { return clock.monotonicMs() - pulledAt > w->timings.dataLostMs + 500; },
                [&] {
                    heldState = state();
                    EXPECT_TRUE(ui.lbStripData->text().startsWith("No data for"))
                        << ui.lbStripData->text().toStdString();
                    EXPECT_EQ(ui.lbWband->styleSheet(), "color: #a0a0a0");
                    EXPECT_FALSE(ui.lbLat->isEnabled());
                    EXPECT_NE(readFile(runLog.toStdString())
                                  .find("The converter is gone: no data since "),
                              std::string::npos);
                })
            .then(
                "a minute later", [&] { return clock.monotonicMs() - pulledAt > 60000; },
                [&] {
                    EXPECT_EQ(state(), heldState) << "the recording's time stands still";
                    EXPECT_EQ(boxes().size(), 1u) << "nothing asked while the converter is out";
                    yes = goOn;
                    before = blocks();
                    // Going on, the instrument streams again; else Stop's answer comes
                    // alone.
                    sim.holdStream(!goOn);
                    sim.replug(w->port()->deviceSerial);
                })
            .then("asked whether to go on", [&] { return boxes().size() == 2; });
        if (goOn) {
            steps
                .then(
                    // The first of them shown (logging comes before showing).
                    "blocks again", [&] { return blocks() > before + 1; },
                    [&] {
                        EXPECT_EQ(w->acquisitionState(), AcquisitionState::Running);
                        EXPECT_EQ(ui.lbWband->styleSheet(), "color: black");
                        EXPECT_TRUE(ui.lbLat->isEnabled());
                        EXPECT_LT(state(), "Recording 00:02") << "without the minute out";
                    })
                .then("the recording's time runs again", [&] { return state() != heldState; })
                .then("a new second, for Stop's log", [&] { return newLogNameDue(*w); });
            betweenBlocks(steps, *w, [&] { w->ui()->pbStop->click(); });
        }
        steps.start();
        ui.pbStart->click(); // returns when the loop has ended
        EXPECT_TRUE(steps.finished()) << "left at: " << steps.waitingFor();

        EXPECT_EQ(w->acquisitionState(), AcquisitionState::Stopped);
        EXPECT_EQ(boxes(),
                  (std::vector<std::string>{
                      "Please note that the memory will be deleted,\n continue?", resumeQuestion}))
            << "Stop's query is answered: no time-out";
        // One erase, at the first Start; going on restarts the stream without it.
        const std::string all = sent();
        EXPECT_EQ(count(all, "#BMSEEM*"), 1u);
        EXPECT_NE(all.find(goOn ? "#BMSMBSv*\n#BMSMBSv*\n#BM?MES*\n" : "#BMSMBSv*\n#BM?MES*\n"),
                  std::string::npos)
            << all;
        const std::string runText = readFile(runLog.toStdString());
        const std::size_t gone = runText.find("The converter is gone: no data since ");
        const std::size_t back = runText.find("The converter is back: no data from ");
        EXPECT_NE(gone, std::string::npos) << runText;
        EXPECT_NE(back, std::string::npos) << runText;
        EXPECT_LT(gone, back);
        EXPECT_NE(logText(*w).find("#BM MES="), std::string::npos) << "Stop's answer";
    }
}

// Stop while the converter is out: nothing could answer Stop's query, so none is sent and
// no time-out is reported; the window is stopped as after any Stop.
TEST_F(AcquisitionFaults, StopWhileTheConverterIsOut) {
    auto w = connected();
    ASSERT_TRUE(w->instrumentConnected());
    const QString runLog = w->sessionLog().fileName();
    Steps steps(*w, clock);
    steps.then("two blocks logged", [&] { return count(logText(*w), "$GPRMC") >= 2; });
    betweenBlocks(steps, *w, [&] { sim.unplug(); });
    steps.then(
        "the converter found gone",
        [&] { return logText(*w).find("The converter is gone") != std::string::npos; },
        [&] { w->ui()->pbStop->click(); });
    steps.start();
    w->ui()->pbStart->click();
    EXPECT_TRUE(steps.finished()) << "left at: " << steps.waitingFor();
    EXPECT_EQ(w->acquisitionState(), AcquisitionState::Stopped);
    EXPECT_EQ(boxes(),
              std::vector<std::string>{"Please note that the memory will be deleted,\n continue?"});
    const std::string all = sent();
    EXPECT_EQ(all.substr(all.size() - 10), "#BMSMBSv*\n") << "no query after Start: " << all;
    EXPECT_NE(w->sessionLog().fileName(), runLog) << "Stop starts a new log";
    EXPECT_EQ(w->ui()->lbWband->styleSheet(), "color: black");
    EXPECT_EQ(w->ui()->lbWband->text(), "0.000");
    EXPECT_FALSE(w->ui()->pbPause->isEnabled());
}
