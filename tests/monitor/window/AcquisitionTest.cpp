// Start, Pause, Stop, memory erase and clock setting against the simulated instrument,
// with a short block period. Stop is pressed from a timer, as a user would press it while
// the acquisition loop runs.

#include "FileBytes.h"
#include "LoggedTextParser.h"
#include "MessageBoxes.h"
#include "TempDir.h"
#include "ViewerUi.h"
#include "ui_ViewerUi.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTimer>

using namespace kestrova;
using kestrova::test::readFile;
using kestrova::test::TempDir;

namespace {

class Answers : public MessageBoxes {
public:
    explicit Answers(std::vector<std::string>* seen, bool* yes) : seen_(seen), yes_(yes) {}
    void information(QWidget*, const QString&, const QString& t) override { add(t); }
    void warning(QWidget*, const QString&, const QString& t) override { add(t); }
    void critical(QWidget*, const QString&, const QString& t) override { add(t); }
    bool question(QWidget*, const QString&, const QString& t) override {
        add(t);
        return *yes_;
    }

private:
    void add(const QString& t) { seen_->push_back(t.toStdString()); }
    std::vector<std::string>* seen_;
    bool* yes_;
};

class Acquisition : public ::testing::Test {
protected:
    void SetUp() override {
        previous = setMessageBoxes(std::make_unique<Answers>(&boxes, &yes));
        static int serial = 0;
        qputenv("KESTROVA_SIM_DEVICES", ("FT232R USB UART=AQ" + std::to_string(++serial)).c_str());
        set("KESTROVA_SIM_PERIOD", "200");
        set("KESTROVA_SIM_ERASE_TIME", "0");
        commands = dir.file("commands.txt");
        set("KESTROVA_SIM_COMMAND_LOG", commands.c_str());
    }
    void TearDown() override {
        setMessageBoxes(std::move(previous));
        for (const char* n : names)
            qunsetenv(n);
        qunsetenv("KESTROVA_SIM_DEVICES");
    }
    void set(const char* name, const char* value) {
        qputenv(name, value);
        names.push_back(name);
    }
    std::unique_ptr<ViewerUi> connected() {
        QString error;
        auto o = LinkOptions::parse({"--d2xx", KESTROVA_SIM_D2XX}, error);
        auto w = std::make_unique<ViewerUi>(*o, QString::fromStdString(dir.path().string()));
        w->exchangeLimits.readAnswerMs = 1500;
        w->endProcess = [](int) {};
        w->show();
        w->initialiseAfterSplash();
        return w;
    }
    std::string sentAfter(const std::string& marker) {
        const std::string all = readFile(commands);
        const std::size_t at = all.rfind(marker);
        return at == std::string::npos ? std::string() : all.substr(at + marker.size());
    }

    TempDir dir;
    std::string commands;
    std::vector<std::string> boxes;
    bool yes = true;
    std::vector<const char*> names;
    std::unique_ptr<MessageBoxes> previous;
};

} // namespace

TEST_F(Acquisition, StartShowsAndLogsBlocksUntilStop) {
    auto w = connected();
    ASSERT_TRUE(w->instrumentConnected());
    const QString firstLog = w->sessionLog().fileName();
    QTimer::singleShot(4800, w.get(), [&] {
        EXPECT_EQ(w->acquisitionState(), 1);
        EXPECT_FALSE(w->ui()->pbStart->isEnabled());
        EXPECT_TRUE(w->ui()->pbStop->isEnabled());
        w->ui()->pbStop->click();
    });
    w->ui()->pbStart->click(); // erase (3 s), then blocks until Stop

    EXPECT_EQ(w->acquisitionState(), 0);
    EXPECT_NE(w->ui()->lbWband->text(), "0.000") << "a block was shown";
    EXPECT_TRUE(w->ui()->lbBat->text().endsWith("V")) << w->ui()->lbBat->text().toStdString();
    EXPECT_TRUE(w->ui()->lbLat->text().contains(QStringLiteral("\u00b0")));
    EXPECT_NE(w->sessionLog().fileName(), firstLog) << "Stop starts a new log";
    EXPECT_TRUE(w->ui()->pbStart->isEnabled() && w->ui()->pbExportData->isEnabled());
    EXPECT_NE(readFile(commands).find("#BMSEEM*\n#BMSERM*\n#BMSMBSv*\n"), std::string::npos);

    // The log of the run is a logged-data text: the export library reads its records.
    LoggedTrack track = fromText(readFile(firstLog.toStdString()));
    EXPECT_EQ(track.probeName, "EZ-4K-72");
    EXPECT_EQ(track.channelCount, 4);
    EXPECT_GE(track.records.size(), 3u);
}

TEST_F(Acquisition, StartAnsweredNoSendsNothingAfterTheProbeQuery) {
    auto w = connected();
    yes = false;
    w->ui()->pbStart->click();
    EXPECT_EQ(sentAfter("#BM?PRB*\n"), "");
    EXPECT_EQ(w->acquisitionState(), 0);
}

TEST_F(Acquisition, PauseKeepsTheLoopAndStartResumesWithoutErasing) {
    auto w = connected();
    QTimer::singleShot(3800, w.get(), [&] {
        w->ui()->pbPause->click();
        EXPECT_EQ(w->acquisitionState(), 2);
        EXPECT_TRUE(w->ui()->pbStart->isEnabled());
        QTimer::singleShot(600, w.get(), [&] { w->ui()->pbStop->click(); });
    });
    w->ui()->pbStart->click();
    EXPECT_NE(readFile(commands).find("#BMSMPA*\n"), std::string::npos);
    EXPECT_EQ(w->acquisitionState(), 0);
}

TEST_F(Acquisition, RefusedEraseIsReported) {
    set("KESTROVA_SIM_REFUSE_ERASE", "1");
    auto w = connected();
    w->ui()->pbEraseMemory->click();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "An error is occured while memory erasing.");
    EXPECT_TRUE(w->ui()->pbStart->isEnabled() && w->ui()->pbEraseMemory->isEnabled());
}

TEST_F(Acquisition, ClockEchoDecidesTheStatusText) {
    auto w = connected();
    w->ui()->pbTime->click();
    EXPECT_NE(readFile(w->sessionLog().fileName().toStdString()).find("Instrument time updated "),
              std::string::npos);

    qputenv("KESTROVA_SIM_DEVICES", "FT232R USB UART=AQCLOCK");
    set("KESTROVA_SIM_WRONG_CLOCK_ECHO", "1");
    auto wrong = connected();
    wrong->ui()->pbTime->click();
    EXPECT_NE(readFile(wrong->sessionLog().fileName().toStdString())
                  .find("Error while changing time, please check the instrument connection"),
              std::string::npos);
}

TEST_F(Acquisition, ValuesAreColouredAgainstTheirLimits) {
    struct Case {
        const char* bandNumber;
        bool bandsChange;
    } cases[] = {{"4", true}, {"1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bandNumber);
        static int serial = 0;
        qputenv("KESTROVA_SIM_DEVICES", ("FT232R USB UART=AC" + std::to_string(++serial)).c_str());
        // The probe's limits file as the limits dialog would have left it.
        test::writeFile(dir.file("EZ-4K-72_limits.dat"),
                        std::string("[General]\nBandNumber=") + c.bandNumber +
                            "\nWbLimit=1.2\nE2Limit=0.6\nE3Limit=0.6\nE4Limit=0.6\n"
                            "WbLimitU=V/m\nE2LimitU=V/m\nE3LimitU=V/m\nE4LimitU=V/m\n"
                            "IsAlarmEnabled=false\nCheckCode=3569\n");
        auto w = connected();
        ASSERT_TRUE(w->instrumentConnected());
        w->showMeasurement("MES=1.2;0.5;0.3;0.2;V/m;3.95V;$GPRMC,123519.00,A,4530.1234,N,"
                           "00912.3456,E,10.0,45.0,050320,,,A*00;;1;2;3;4;5-->05/03/20 "
                           "09:07:03*;");
        EXPECT_EQ(w->ui()->lbWband->text(), "1.2");
        EXPECT_EQ(w->ui()->lbWband->styleSheet(), "color: red") << "equal to the limit";
        EXPECT_EQ(w->ui()->lbWBandU->styleSheet(), "color: red");
        EXPECT_EQ(w->ui()->lbWBandU->text(), "V/m");
        EXPECT_EQ(w->ui()->lbE2->text(), c.bandsChange ? "0.5" : "0.000");
        EXPECT_EQ(w->ui()->lbE2->styleSheet(), c.bandsChange ? "color: black" : "");
        EXPECT_EQ(w->ui()->lbLat->text(), QStringLiteral("45\u00b0 30.1234 N"));
        EXPECT_EQ(w->ui()->lbLong->text(), QStringLiteral("009\u00b0 12.3456 E"));
    }
}

// Frames cut into pieces, NUL bytes and line noise: the program keeps reading, and the
// blocks that arrive whole are logged and still read back as records.
TEST_F(Acquisition, SurvivesABadLine) {
    for (const char* fault : {"KESTROVA_SIM_SPLIT_FRAMES", "KESTROVA_SIM_GARBAGE"}) {
        SCOPED_TRACE(fault);
        static int serial = 0;
        qputenv("KESTROVA_SIM_DEVICES", ("FT232R USB UART=AB" + std::to_string(++serial)).c_str());
        set(fault, "1");
        auto w = connected();
        ASSERT_TRUE(w->instrumentConnected());
        const QString runLog = w->sessionLog().fileName();
        QTimer::singleShot(5000, w.get(), [&] { w->ui()->pbStop->click(); });
        w->ui()->pbStart->click();
        EXPECT_EQ(w->acquisitionState(), 0);
        const std::string log = readFile(runLog.toStdString());
        std::size_t blocks = 0;
        for (std::size_t at = log.find("MES="); at != std::string::npos;
             at = log.find("MES=", at + 1))
            ++blocks;
        EXPECT_GE(blocks, 5u) << log;
        EXPECT_GE(fromText(log).records.size(), 2u);
        qunsetenv(fault);
    }
}
