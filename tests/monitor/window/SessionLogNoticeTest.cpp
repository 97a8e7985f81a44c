// The session log on a disk that fills up during a survey, against the simulated
// instrument: the window goes on showing the blocks, a banner names the log file and the
// system's reason and says the instrument's memory still holds the data; the banner goes
// when the log has caught up, and what the log had to give up stays named until the
// instrument's memory is erased.

#include "AcquisitionFixture.h"
#include "FillingDisk.h"

#include <QDir>

using namespace kestrova;
using namespace kestrova::test;

namespace {

class SessionLogNotice : public AcquisitionFixture {
protected:
    // As connected(), with the session log on the filling disk from the first opening.
    std::unique_ptr<ViewerUi> connectedOnFillingDisk() {
        auto w = connected([this](ViewerUi& v) { v.session().log().makeFile = disk.files(); });
        QObject::connect(&w->session(), &InstrumentSession::blockArrived,
                         [this](const ArrivedBlock&) { ++announced; });
        return w;
    }

    static std::size_t logged(const std::string& text) { return count(text, "*;\r\n"); }
    std::string notice(const ViewerUi& w) const {
        return w.ui()->lbLogNotice->text().toStdString();
    }
    static std::string native(const QString& path) {
        return QDir::toNativeSeparators(path).toStdString();
    }
    // Stop from between two blocks, once every block sent has been handled (logged or not).
    void stopBetweenBlocks(Steps& steps, ViewerUi& w) {
        steps.act("hold the stream", [this] { sim.holdStream(true); })
            .then(
                "every block sent is handled",
                [this] { return sim.quiet() && announced >= sentBlocks().size(); },
                [&w] { w.ui()->pbStop->click(); });
    }
    // Nothing but the erase question: the full disk never stops the survey with a box.
    bool onlyTheEraseQuestion() const {
        for (const ShownBox& b : recorded.shown)
            if (b.kind != "question")
                return false;
        return true;
    }

    FillingDisk disk;
    std::size_t announced = 0;
};

} // namespace

TEST_F(SessionLogNotice, AFullDiskIsShownUntilTheLogHasCaughtUp) {
    auto w = connectedOnFillingDisk();
    ASSERT_TRUE(w->instrumentConnected());
    const QLabel* banner = w->ui()->lbLogNotice;
    EXPECT_TRUE(banner->isHidden());
    const QString runLog = w->sessionLog().fileName();
    const auto runText = [&] { return readFile(runLog.toStdString()); };
    std::size_t loggedAtFill = 0;

    Steps steps(*w, clock);
    steps
        .then(
            "two blocks logged", [&] { return logged(runText()) >= 2; },
            [&] {
                disk.leaveRoom(40); // the next block is cut
                loggedAtFill = logged(runText());
                w->ui()->lbWband->setText("-"); // gone again when a block is shown
            })
        .then(
            "three blocks refused", [&] { return announced >= loggedAtFill + 3; },
            [&] {
                EXPECT_FALSE(banner->isHidden());
                const std::string text = notice(*w);
                EXPECT_NE(text.find(native(runLog)), std::string::npos) << text;
                EXPECT_NE(text.find(FillingDisk::fullReason), std::string::npos) << text;
                EXPECT_NE(text.find("instrument's memory still holds"), std::string::npos) << text;
                EXPECT_NE(text.find("\"Export data\""), std::string::npos) << text;
                EXPECT_EQ(logged(runText()), loggedAtFill) << "the disk took no whole block";
                EXPECT_EQ(w->acquisitionState(), AcquisitionState::Running);
                EXPECT_NE(w->ui()->lbWband->text(), "-") << "the blocks are still shown";
                disk.free();
                loggedAtFill = announced;
            })
        // One more than the mark: a block being handled at the free was refused already.
        .then(
            "one block after the disk has room", [&] { return announced > loggedAtFill + 1; },
            [&] {
                EXPECT_TRUE(banner->isHidden()) << notice(*w);
                EXPECT_EQ(notice(*w), "") << "nothing was lost: nothing to say";
            })
        .then("a new second, for Stop's log", [&] { return newLogNameDue(*w); });
    stopBetweenBlocks(steps, *w);
    steps.start();
    w->ui()->pbStart->click();

    EXPECT_TRUE(steps.finished()) << "left at: " << steps.waitingFor();
    EXPECT_TRUE(onlyTheEraseQuestion());
    // Every block sent is in the run's log, in order, once and whole: its last lines.
    const std::vector<std::string> sent = sentBlocks();
    std::string lines;
    for (const std::string& b : sent)
        lines += loggedForm(b);
    const std::string text = runText();
    ASSERT_GE(text.size(), lines.size());
    EXPECT_TRUE(sameBytes(text.substr(text.size() - lines.size()), lines));
    EXPECT_TRUE(banner->isHidden());
}

// Stop while the disk is still full: the run's log could not be completed. The banner
// names it and how many entries it misses, next to the new log that cannot be written
// either; once the disk has room, only the gap stays, until the memory that still holds
// those blocks is erased.
TEST_F(SessionLogNotice, ALogClosedWhileFullStaysNamedUntilTheMemoryIsErased) {
    auto w = connectedOnFillingDisk();
    ASSERT_TRUE(w->instrumentConnected());
    const QString runLog = w->sessionLog().fileName();
    const auto runText = [&] { return readFile(runLog.toStdString()); };
    std::size_t loggedAtFill = 0;

    Steps steps(*w, clock);
    steps
        .then(
            "two blocks logged", [&] { return logged(runText()) >= 2; },
            [&] {
                disk.fill();
                loggedAtFill = logged(runText());
            })
        .then("two blocks refused", [&] { return announced >= loggedAtFill + 2; })
        .then("a new second, for Stop's log", [&] { return newLogNameDue(*w); });
    stopBetweenBlocks(steps, *w);
    steps.start();
    w->ui()->pbStart->click();
    ASSERT_TRUE(steps.finished()) << "left at: " << steps.waitingFor();

    const QString stopLog = w->sessionLog().fileName();
    ASSERT_NE(stopLog, runLog);
    const std::size_t missing = announced - loggedAtFill;
    const std::string gap =
        "The session log " + native(runLog) + " misses " + std::to_string(missing) + " entries.";
    std::string text = notice(*w);
    EXPECT_FALSE(w->ui()->lbLogNotice->isHidden());
    EXPECT_NE(text.find(gap), std::string::npos) << text;
    EXPECT_NE(
        text.find("cannot be written: " + native(stopLog) + " (" + FillingDisk::fullReason + ")"),
        std::string::npos)
        << text << "\nStop's answer was refused too";
    EXPECT_EQ(logged(runText()), loggedAtFill);

    // With room again, the next entry (the clock setting's) brings Stop's log up to date.
    disk.free();
    w->ui()->pbTime->click();
    text = notice(*w);
    EXPECT_EQ(text.rfind(gap, 0), 0u) << text;
    EXPECT_EQ(text.find("cannot be written"), std::string::npos) << text;
    EXPECT_EQ(readFile(stopLog.toStdString()).rfind("#BM MES=", 0), 0u)
        << "Stop's answer is written first";

    w->ui()->pbEraseMemory->click();
    EXPECT_TRUE(w->ui()->lbLogNotice->isHidden()) << notice(*w);
    EXPECT_TRUE(onlyTheEraseQuestion());
}
