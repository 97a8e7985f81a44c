// Start, memory erase, clock setting and the coloured values against the simulated
// instrument, with a short block period. Stop is pressed from inside the acquisition
// loop, as a user would press it. The whole Start/Pause/Stop sequence is in
// AcquisitionSequenceTest.cpp, the loop on a bad line in AcquisitionFaultsTest.cpp.

#include "AcquisitionFixture.h"

#include "LoggedTextParser.h"

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Adds one thing to the shared fixture: a look at the commands that went out after a given one.
// The tests that run the loop queue their steps before clicking Start, since that click returns
// only when the loop has ended; the others click a button or show one block and check the result
// directly.
class Acquisition : public AcquisitionFixture {
protected:
    // Searches from the end, so with a marker sent several times only what followed its last
    // occurrence is returned. A marker that was never sent also gives an empty string, the same
    // result as a marker with nothing after it.
    std::string sentAfter(const std::string& marker) {
        const std::string all = readFile(commands);
        const std::size_t at = all.rfind(marker);
        return at == std::string::npos ? std::string() : all.substr(at + marker.size());
    }
};

} // namespace

TEST_F(Acquisition, StartShowsAndLogsBlocksUntilStop) {
    auto w = connected();
    ASSERT_TRUE(w->instrumentConnected());
    // Taken before Start because Stop switches the session to another log; the run's records are
    // read back through this name at the end.
    const QString firstLog = w->sessionLog().fileName();
    Steps steps(*w, clock);
    steps
        .then(
            "three blocks logged", [&] { return count(logText(*w), "$GPRMC") >= 3; },
            [&] {
                EXPECT_EQ(w->acquisitionState(), AcquisitionState::Running);
                EXPECT_FALSE(w->ui()->pbStart->isEnabled());
                EXPECT_TRUE(w->ui()->pbStop->isEnabled());
                EXPECT_NE(w->ui()->lbWband->text(), "0.000") << "a block is shown";
                EXPECT_TRUE(w->ui()->lbLat->text().contains(QStringLiteral("\u00b0")));
            })
        .then("a new second, for Stop's log", [&] { return newLogNameDue(*w); });
    // Stop comes between two blocks because a half-read block would have its beginning moved into
    // the new log, leaving the run's log without it.
    betweenBlocks(steps, *w, [&] { w->ui()->pbStop->click(); });
    steps.start();
    w->ui()->pbStart->click(); // erase (3 s), then blocks until Stop

    EXPECT_TRUE(steps.finished()) << "left at: " << steps.waitingFor();
    EXPECT_EQ(w->acquisitionState(), AcquisitionState::Stopped);
    // Stopped, the values and the position describe no live reading: placeholders. The
    // battery's last reading stays.
    EXPECT_EQ(w->ui()->lbWband->text(), "0.000");
    EXPECT_EQ(w->ui()->lbLat->text(), "0.0000");
    EXPECT_TRUE(w->ui()->lbBat->text().endsWith("V")) << w->ui()->lbBat->text().toStdString();
    EXPECT_NE(w->sessionLog().fileName(), firstLog) << "Stop starts a new log";
    EXPECT_TRUE(w->ui()->pbStart->isEnabled() && w->ui()->pbExportData->isEnabled());
    // The order matters: both erase commands must precede the one that starts the measurement.
    EXPECT_NE(readFile(commands).find("#BMSEEM*\n#BMSERM*\n#BMSMBSv*\n"), std::string::npos);

    // The log of the run is a logged-data text: the export library reads its records.
    LoggedTrack track = fromText(readFile(firstLog.toStdString()));
    // The probe name and the four channels come from the log text alone, and the three blocks
    // awaited above must come back as at least three records.
    EXPECT_EQ(track.probeName, "EZ-4K-72");
    EXPECT_EQ(track.channelCount, 4);
    EXPECT_GE(track.records.size(), 3u);
}

TEST_F(Acquisition, StartAnsweredNoSendsNothingAfterTheProbeQuery) {
    auto w = connected();
    yes = false;
    w->ui()->pbStart->click();
    // Connecting already ends with a probe query and Start sends its own, so the last one is
    // Start's. Nothing after it means that neither the erase nor the start command went out.
    EXPECT_EQ(sentAfter("#BM?PRB*\n"), "");
    EXPECT_EQ(w->acquisitionState(), AcquisitionState::Stopped);
}

TEST_F(Acquisition, RefusedEraseIsReported) {
    set("KESTROVA_SIM_REFUSE_ERASE", "1");
    auto w = connected();
    w->ui()->pbEraseMemory->click();
    ASSERT_FALSE(boxes().empty());
    // Only the last box is compared, so a question asked before the erase does not matter.
    EXPECT_EQ(boxes().back(), "An error is occured while memory erasing.");
    // These buttons are disabled during an erase, so a refusal has to enable them again.
    EXPECT_TRUE(w->ui()->pbStart->isEnabled() && w->ui()->pbEraseMemory->isEnabled());
}

TEST_F(Acquisition, ClockEchoDecidesTheStatusText) {
    auto w = connected();
    w->ui()->pbTime->click();
    EXPECT_NE(readFile(w->sessionLog().fileName().toStdString()).find("Instrument time updated "),
              std::string::npos);

    freshInstrument();
    set("KESTROVA_SIM_WRONG_CLOCK_ECHO", "1");
    auto wrong = connected();
    wrong->ui()->pbTime->click();
    EXPECT_NE(readFile(wrong->sessionLog().fileName().toStdString())
                  .find("Error while changing time, please check the instrument connection"),
              std::string::npos);
}

TEST_F(Acquisition, ValuesAreColouredAgainstTheirLimits) {
    struct Case {
        // Goes into the limits file as BandNumber: with 4 the block's second value, 0.5, reaches
        // lbE2, with 1 the label keeps its 0.000.
        const char* bandNumber;
        bool bandsChange;
    } cases[] = {{"4", true}, {"1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bandNumber);
        freshInstrument();
        // The probe's limits file as the limits dialog would have left it.
        test::writeFile(dir.file("EZ-4K-72_limits.dat"),
                        std::string("[General]\nBandNumber=") + c.bandNumber +
                            "\nWbLimit=1.2\nE2Limit=0.6\nE3Limit=0.6\nE4Limit=0.6\n"
                            "WbLimitU=V/m\nE2LimitU=V/m\nE3LimitU=V/m\nE4LimitU=V/m\n"
                            "IsAlarmEnabled=false\nCheckCode=3569\n");
        auto w = connected();
        ASSERT_TRUE(w->instrumentConnected());
        // Shown directly, without Start, in the form the log uses, where semicolons stand in for
        // the line ends. The wideband value 1.2 equals its limit and must turn red, while 0.5
        // stays below the 0.6 limit of E2.
        showBlock(*w, "MES=1.2;0.5;0.3;0.2;V/m;3.95V;$GPRMC,123519.00,A,4530.1234,N,"
                      "00912.3456,E,10.0,45.0,050320,,,A*00;;1;2;3;4;5-->05/03/20 "
                      "09:07:03*;");
        EXPECT_EQ(w->ui()->lbWband->text(), "1.2");
        EXPECT_EQ(w->ui()->lbWband->styleSheet(), "color: red") << "equal to the limit";
        EXPECT_EQ(w->ui()->lbWBandU->styleSheet(), "color: red");
        EXPECT_EQ(w->ui()->lbWBandU->text(), "V/m");
        EXPECT_EQ(w->ui()->lbE2->text(), c.bandsChange ? "0.5" : "0.000");
        EXPECT_EQ(w->ui()->lbE2->styleSheet(), "color: black")
            << "the connection left every value black";
        // The last two digits before the point belong to the minutes: 4530.1234 splits into 45 and
        // 30.1234, 00912.3456 into 009 and 12.3456, keeping the leading zeros.
        EXPECT_EQ(w->ui()->lbLat->text(), QStringLiteral("45\u00b0 30.1234 N"));
        EXPECT_EQ(w->ui()->lbLong->text(), QStringLiteral("009\u00b0 12.3456 E"));
    }
}
