// A measurement run as the operator drives it, against the simulated instrument: the
// commands it sent, the buttons after each step, and the session logs afterwards.

#include "AcquisitionFixture.h"

#include <QApplication>
#include <QTest>

#include <array>

using namespace kestrova;
using namespace kestrova::test;

namespace {

const std::string eraseQuestion = "Please note that the memory will be deleted,\n continue?";

// Enabled state of pbStart, pbPause, pbStop, pbTime, pbEraseMemory, pbExportData.
using Buttons = std::array<bool, 6>;
constexpr Buttons connectedStopped = {true, false, false, true, true, true};
constexpr Buttons erasing = {false, false, false, false, false, false};
constexpr Buttons running = {false, true, true, false, false, false};
constexpr Buttons paused = {true, false, true, true, false, false};
// Stopped is not resumed: Pause stays off until the next Start.
constexpr Buttons stopped = {true, false, true, true, true, true};

Buttons buttonsOf(const ViewerUi& w) {
    const auto* ui = w.ui();
    return {ui->pbStart->isEnabled(),       ui->pbPause->isEnabled(),
            ui->pbStop->isEnabled(),        ui->pbTime->isEnabled(),
            ui->pbEraseMemory->isEnabled(), ui->pbExportData->isEnabled()};
}

// The commands after the connection's own probe query.
std::string afterConnection(const std::string& sent) {
    const std::string connection = "#BM$MDM0*\n#BM?MES*\n#BM?IDNF*\n#BM?MES*\n#BM$MDM0*\n"
                                   "#BMSSWIO*\n#BM?MDM*\n#BM?PRB*\n";
    if (sent.rfind(connection, 0) != 0)
        return "(connection differs) " + sent;
    return sent.substr(connection.size());
}

class AcquisitionSequence : public AcquisitionFixture {};

} // namespace

TEST_F(AcquisitionSequence, StartEraseBlocksPauseResumeStop) {
    auto w = connected();
    ASSERT_TRUE(w->instrumentConnected());
    EXPECT_EQ(buttonsOf(*w), connectedStopped);
    const QString runLog = w->sessionLog().fileName();
    const auto blocksLogged = [&] { return count(logText(*w), "$GPRMC"); };
    std::size_t mark = 0;
    const auto markBlocks = [&] { mark = blocksLogged(); };
    const auto newBlock = [&] { return blocksLogged() > mark; };

    Steps steps(*w, clock);
    steps
        .then(
            "the erase under way", [] { return QApplication::overrideCursor() != nullptr; },
            [&] {
                EXPECT_EQ(buttonsOf(*w), erasing);
                EXPECT_EQ(boxes(), std::vector<std::string>{eraseQuestion});
            })
        .then(
            "two blocks logged", [&] { return blocksLogged() >= 2; },
            [&] {
                EXPECT_EQ(w->acquisitionState(), AcquisitionState::Running);
                EXPECT_EQ(buttonsOf(*w), running);
                markBlocks();
            })
        .then("a block just logged", newBlock,
              [&] {
                  w->ui()->pbPause->click();
                  EXPECT_EQ(w->acquisitionState(), AcquisitionState::Paused);
                  EXPECT_EQ(buttonsOf(*w), paused);
              })
        .then("a paused block logged", [&] { return count(logText(*w), "PAUSED;*;\r\n") >= 1; });
    // Resuming asks for the probe after emptying the receive queue: a paused block on its
    // way then would be lost to the log and its frame end taken for the answer's.
    betweenBlocks(steps, *w, [&] {
        EXPECT_EQ(buttonsOf(*w), paused) << "blocks do not change the buttons";
        EXPECT_EQ(w->acquisitionLoopDepth(), 1);
        steps.later([&] { w->ui()->pbStart->click(); });
    });
    steps
        .then(
            "running again", [&] { return w->acquisitionState() == AcquisitionState::Running; },
            [&] {
                EXPECT_EQ(buttonsOf(*w), running);
                // The paused loop reads on; resuming starts no second loop inside it.
                EXPECT_EQ(w->acquisitionLoopDepth(), 1);
                markBlocks();
                sim.holdStream(false);
            })
        .then("a block after resuming", newBlock, markBlocks)
        .then(
            "a new second, for Stop's log", [&] { return newLogNameDue(*w); }, markBlocks)
        .then("a block just logged", newBlock);
    betweenBlocks(steps, *w, [&] { w->ui()->pbStop->click(); });
    steps.start();
    w->ui()->pbStart->click(); // returns when the loop has ended
    EXPECT_EQ(w->acquisitionLoopDepth(), 0);

    EXPECT_TRUE(steps.finished()) << "left at: " << steps.waitingFor();
    EXPECT_EQ(w->acquisitionState(), AcquisitionState::Stopped);
    EXPECT_EQ(buttonsOf(*w), stopped);
    EXPECT_EQ(boxes(), std::vector<std::string>{eraseQuestion}) << "no question on resuming";
    EXPECT_EQ(afterConnection(sent()), "#BM?PRB*\n#BMSEEM*\n#BMSERM*\n#BMSMBSv*\n"
                                       "#BMSMPA*\n"
                                       "#BM?PRB*\n#BMSMBSv*\n"
                                       "#BM?MES*\n");

    // After Stop a new log, which begins with the answer to Stop's query.
    ASSERT_NE(w->sessionLog().fileName(), runLog);
    const std::string stopLog = logText(*w);
    EXPECT_EQ(stopLog.rfind("#BM MES=", 0), 0u) << stopLog;
    EXPECT_EQ(stopLog.find("*\r\n"), stopLog.size() - 3) << stopLog;
    EXPECT_EQ(count(stopLog, ";"), 5u) << stopLog;

    // Every block the instrument sent, paused ones included, is in the run's log, once.
    const std::string runText = readFile(runLog.toStdString());
    const std::vector<std::string> seen = sentBlocks();
    EXPECT_TRUE(inLogs(seen, runText));
    std::size_t pausedBlocks = 0;
    for (const std::string& b : seen)
        pausedBlocks += b == "PAUSED\r\n*\r\n";
    EXPECT_GE(pausedBlocks, 1u);
    EXPECT_GE(seen.size() - pausedBlocks, 5u);
    EXPECT_EQ(count(runText, "*;\r\n"), seen.size()) << runText;
}

// The probe was exchanged between the connection and Start: Start sets up the new probe,
// says so and stops there, without erasing or starting. The next Start runs as usual,
// with the new probe's bands.
TEST_F(AcquisitionSequence, ProbeExchangedBeforeStart) {
    set("KESTROVA_SIM_PROBE_EXCHANGE_AFTER", "1"); // the connection's query sees the old one
    auto w = connected();
    ASSERT_TRUE(w->instrumentConnected());
    ASSERT_EQ(w->bandCount(), 4);
    const int before = w->probeIndex();

    w->ui()->pbStart->click();
    EXPECT_EQ(boxes(), std::vector<std::string>{"The probe connected to the station is changed."});
    EXPECT_EQ(afterConnection(sent()), "#BM?PRB*\n") << "no erase, no start";
    EXPECT_EQ(w->acquisitionState(), AcquisitionState::Stopped);
    EXPECT_EQ(buttonsOf(*w), connectedStopped);
    EXPECT_NE(w->probeIndex(), before);
    EXPECT_EQ(w->windowTitle(), "Kestrova v. 1.11.0 - EZ-1K-73");
    EXPECT_EQ(w->bandCount(), 1);
    EXPECT_TRUE(w->limitsPath().endsWith("/EZ-1K-73_limits.dat"));
    EXPECT_TRUE(w->ui()->gbE2->isHidden() && w->ui()->gbE3->isHidden() &&
                w->ui()->gbE4->isHidden());
    EXPECT_FALSE(w->ui()->gbWBand->isHidden());

    // Start again: now the question and the erase, then the one-band probe's blocks.
    Steps steps(*w, clock);
    std::size_t mark = 0;
    steps
        .then(
            "two blocks logged", [&] { return count(logText(*w), "$GPRMC") >= 2; },
            [&] {
                EXPECT_EQ(buttonsOf(*w), running);
                EXPECT_NE(w->ui()->lbWband->text(), "0.000") << "the wideband value shown";
                EXPECT_EQ(w->ui()->lbE2->text(), "0.000") << "no band values";
            })
        .then(
            "a new second, for Stop's log", [&] { return newLogNameDue(*w); },
            [&] { mark = count(logText(*w), "$GPRMC"); })
        .then("a block just logged", [&] { return count(logText(*w), "$GPRMC") > mark; });
    betweenBlocks(steps, *w, [&] { w->ui()->pbStop->click(); });
    steps.start();
    w->ui()->pbStart->click();
    EXPECT_TRUE(steps.finished()) << "left at: " << steps.waitingFor();
    EXPECT_EQ(boxes(), (std::vector<std::string>{"The probe connected to the station is changed.",
                                                 eraseQuestion}));
    EXPECT_EQ(afterConnection(sent()),
              "#BM?PRB*\n#BM?PRB*\n#BMSEEM*\n#BMSERM*\n#BMSMBSv*\n#BM?MES*\n");
    for (const std::string& b : sentBlocks())
        EXPECT_EQ(b.find("MES="), 0u) << b;
    EXPECT_NE(sentBlocks().front().find(";;;;V/m;"), std::string::npos)
        << "a one-band probe leaves the band fields empty";
}

// Stop ends the recording: Pause stays off and its key does nothing, so the next Start
// asks and erases as the first one did, and the strip counts from zero again.
TEST_F(AcquisitionSequence, StartAfterStopAsksAndErasesAgain) {
    auto w = connected();
    ASSERT_TRUE(w->instrumentConnected());
    std::size_t before = 0;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const auto blocks = [&] { return count(logText(*w), "$GPRMC"); };
        Steps steps(*w, clock);
        steps
            .then(
                "recording", [&] { return w->acquisitionState() == AcquisitionState::Running; },
                [&] {
                    w->refreshStatusStrip();
                    EXPECT_EQ(w->ui()->lbStripState->text(), "Recording 00:00");
                    EXPECT_EQ(w->ui()->lbStripBlocks->text(), "0 blocks");
                    before = blocks();
                })
            .then("two blocks logged", [&] { return blocks() >= before + 2; })
            .then("a new second, for Stop's log", [&] { return newLogNameDue(*w); });
        // The block log holds both runs, the log only the second: counted on the first.
        betweenBlocks(
            steps, *w, [&] { w->ui()->pbStop->click(); }, run == 1);
        steps.start();
        w->ui()->pbStart->click();
        EXPECT_TRUE(steps.finished()) << "left at: " << steps.waitingFor();
        EXPECT_EQ(w->acquisitionState(), AcquisitionState::Stopped);
        EXPECT_EQ(buttonsOf(*w), stopped);
        QApplication::setActiveWindow(w.get());
        QTest::keyClick(w.get(), Qt::Key_F6);
        EXPECT_EQ(w->acquisitionState(), AcquisitionState::Stopped) << "F6 pauses nothing";
        w->refreshStatusStrip();
        EXPECT_EQ(w->ui()->lbStripState->text().left(7), "Stopped");
        sim.holdStream(false);
    }
    EXPECT_EQ(boxes(), (std::vector<std::string>{eraseQuestion, eraseQuestion}));
    const std::string run = "#BMSEEM*\n#BMSERM*\n#BMSMBSv*\n#BM?MES*\n";
    EXPECT_EQ(afterConnection(sent()), "#BM?PRB*\n" + run + "#BM?PRB*\n" + run);
}
