// The instrument session without any window: the simulated instrument, loaded through the
// program's own driver-library path, on a test clock shared with it. A run as the window
// drives it (connection, probe, erase, Start, Pause, Start again, Stop, clock setting),
// checked by the commands the instrument received, the session logs' bytes and the blocks
// the session announced.

#include "InstrumentSession.h"

#include "FileBytes.h"
#include "SimControls.h"
#include "TempDir.h"
#include "TestClock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kestrova;
using namespace kestrova::test;

namespace {

TestClock& sessionClock() {
    static TestClock clock;
    return clock;
}
long long sessionClockNow() {
    return sessionClock().monotonicMs();
}

struct RecordingHost : SessionHost {
    std::vector<std::string> statuses, boxes;
    int endRequests = 0;
    void showStatus(const QString& text, int) override { statuses.push_back(text.toStdString()); }
    void showWarning(const QString& text) override {
        boxes.push_back("warning: " + text.toStdString());
    }
    void showInformation(const QString& text) override {
        boxes.push_back("information: " + text.toStdString());
    }
    void showCritical(const QString& text) override {
        boxes.push_back("critical: " + text.toStdString());
    }
    void endProgram(bool) override { ++endRequests; }
};

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The blocks of the simulator's block log, each ending "*\r\n", as the session logs them.
std::vector<std::string> loggedBlocks(const std::string& blockLog) {
    std::vector<std::string> blocks;
    for (std::size_t from = 0, end; (end = blockLog.find("*\r\n", from)) != std::string::npos;
         from = end + 3) {
        std::string block = blockLog.substr(from, end + 3 - from);
        for (std::size_t at; (at = block.find("\r\n")) != std::string::npos;)
            block.replace(at, 2, ";");
        blocks.push_back(block);
    }
    return blocks;
}

class InstrumentSessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "monitor_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv); // lives as long as the test program
    }
    void SetUp() override {
        static int serial = 0;
        qputenv("KESTROVA_SIM_DEVICES", ("FT232R USB UART=IS" + std::to_string(++serial)).c_str());
        qputenv("KESTROVA_SIM_PERIOD", "1000");
        qputenv("KESTROVA_SIM_COMMAND_LOG", commands.c_str());
        qputenv("KESTROVA_SIM_BLOCK_LOG", blocks.c_str());
        sim.useClock(&sessionClockNow);
        session.useClock(clock);
        LinkDriver driver;
        driver.libraryPath = QStringLiteral(KESTROVA_SIM_D2XX);
        session.createPort(driver);
    }
    void TearDown() override {
        for (const char* name : {"KESTROVA_SIM_DEVICES", "KESTROVA_SIM_PERIOD",
                                 "KESTROVA_SIM_COMMAND_LOG", "KESTROVA_SIM_BLOCK_LOG"})
            qunsetenv(name);
    }
    std::string logText() const { return readFile(session.log().fileName().toStdString()); }

    TempDir dir;
    std::string commands = dir.file("commands.txt"), blocks = dir.file("blocks.txt");
    TestClock& clock = sessionClock();
    SimControls sim{KESTROVA_SIM_D2XX};
    RecordingHost host;
    InstrumentSession session{host, QString::fromStdString(dir.path().string())};
};

} // namespace

TEST_F(InstrumentSessionTest, ASurveyFromConnectionToStop) {
    ASSERT_TRUE(session.openPort());
    ASSERT_TRUE(session.openLog());
    EXPECT_EQ(session.connect(InstrumentSession::ConnectForm::StartUp), "");
    EXPECT_TRUE(session.connected());
    EXPECT_NE(session.identity().model.find("ZMR-Q470-00"), std::string::npos);
    const int probe = session.identifyProbe();
    EXPECT_GE(probe, 0);
    EXPECT_EQ(session.probeModel(), "EZ-4K-72");
    ASSERT_TRUE(session.eraseMemory());
    const std::string connectionLog = logText();
    EXPECT_NE(connectionLog.find("#BM EEM=OK*\r\n"), std::string::npos);
    EXPECT_NE(connectionLog.find("#BM ERM=OK*\r\n"), std::string::npos);

    // Start; after two blocks Pause; after a paused block, with the stream held, Start
    // again as the window does (the probe query, then the start command); after two more
    // blocks, held again, Stop.
    std::vector<std::string> announced;
    std::vector<ArrivedBlock> decoded;
    QObject::connect(&session, &InstrumentSession::blockArrived, [&](const ArrivedBlock& b) {
        announced.push_back(b.text.toStdString());
        decoded.push_back(b);
    });
    std::vector<AcquisitionState> states;
    QObject::connect(&session, &InstrumentSession::stateChanged,
                     [&](AcquisitionState s) { states.push_back(s); });
    std::vector<std::string> answers;
    QObject::connect(&session, &InstrumentSession::answerArrived,
                     [&](const QString& a) { answers.push_back(a.toStdString()); });
    const QString runLog = session.log().fileName();
    int stage = 0;
    std::size_t mark = 0;
    const int hook = clock.onEvents([&] {
        const auto mesBlocks = [&] {
            std::size_t n = 0;
            for (const std::string& b : announced)
                n += b.rfind("MES=", 0) == 0;
            return n;
        };
        if (stage == 0 && mesBlocks() >= 2) {
            session.pause();
            stage = 1;
        } else if (stage == 1 && !announced.empty() && announced.back() == "PAUSED;*;") {
            sim.holdStream(true);
            stage = 2;
        } else if (stage == 2 && sim.quiet()) {
            EXPECT_EQ(session.identifyProbe(), probe);
            session.start();
            sim.holdStream(false);
            mark = mesBlocks();
            stage = 3;
        } else if (stage == 3 && mesBlocks() >= mark + 2) {
            sim.holdStream(true);
            stage = 4;
        } else if (stage == 4 && sim.quiet()) {
            clock.advance(1000); // Stop's log needs a name of its own
            EXPECT_TRUE(session.stop());
            stage = 5;
        }
    });
    session.start();
    EXPECT_TRUE(session.runAcquisition()); // returns when Stop has ended the loop
    clock.removeHook(hook);
    EXPECT_EQ(stage, 5);
    EXPECT_EQ(session.state(), AcquisitionState::Stopped);
    EXPECT_EQ(session.loopDepth(), 0);

    // Every block the instrument sent was announced, in order, and is a line of the run's log.
    const std::vector<std::string> sent = loggedBlocks(readFile(blocks));
    EXPECT_EQ(announced, sent);
    std::size_t measurements = 0, paused = 0;
    for (const std::string& b : sent) {
        measurements += b.rfind("MES=", 0) == 0;
        paused += b == "PAUSED;*;";
    }
    EXPECT_GE(measurements, 4u);
    EXPECT_GE(paused, 1u);
    // Each block decoded as the display reads it: the values and unit of its measurement
    // line, the battery, the class of its GPS content.
    for (const ArrivedBlock& b : decoded) {
        const std::string text = b.text.toStdString();
        if (text.rfind("MES=", 0) != 0) {
            EXPECT_FALSE(b.reading.measurement) << text;
            EXPECT_EQ(b.reading.gps, GpsClass::NoSentence) << text;
            continue;
        }
        ASSERT_TRUE(b.reading.measurement) << text;
        EXPECT_EQ(text.find("MES=" + b.reading.measurement->values[0] + ";"), 0u) << text;
        EXPECT_EQ(b.reading.measurement->unit, "V/m");
        ASSERT_TRUE(b.reading.battery) << text;
        EXPECT_NE(text.find(b.reading.battery->voltage + "V;"), std::string::npos) << text;
        EXPECT_EQ(b.reading.gps, GpsClass::FixSentence) << text;
    }
    EXPECT_EQ(states, (std::vector<AcquisitionState>{
                          AcquisitionState::Running, AcquisitionState::Paused,
                          AcquisitionState::Running, AcquisitionState::Stopped}));
    // The answers of the run: the resumed probe query's and Stop's.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].rfind("#BM PRB=EZ-4K-72", 0), 0u) << answers[0];
    EXPECT_EQ(answers[1].rfind("#BM MES=", 0), 0u) << answers[1];
    const std::string runText = readFile(runLog.toStdString());
    std::size_t at = 0;
    for (const std::string& b : sent) {
        const std::size_t found = runText.find(b + "\r\n", at);
        ASSERT_NE(found, std::string::npos) << b;
        at = found + b.size();
    }
    EXPECT_EQ(count(runText, "*;\r\n"), sent.size());
    // Stop's new log begins with the answer to its query.
    ASSERT_NE(session.log().fileName(), runLog);
    EXPECT_EQ(logText().rfind("#BM MES=", 0), 0u) << logText();

    session.setInstrumentClock();
    EXPECT_NE(logText().find("Instrument time updated "), std::string::npos);
    EXPECT_EQ(host.statuses.back().rfind("Instrument time updated ", 0), 0u);
    EXPECT_TRUE(host.boxes.empty()) << host.boxes.front();

    const std::string sentCommands = readFile(commands);
    EXPECT_NE(sentCommands.find("#BM?PRB*\n#BMSEEM*\n#BMSERM*\n#BMSMBSv*\n#BMSMPA*\n#BM?PRB*\n"
                                "#BMSMBSv*\n#BM?MES*\n#BMSCLD "),
              std::string::npos)
        << sentCommands;

    session.disconnect();
    EXPECT_FALSE(session.connected());
    EXPECT_FALSE(session.log().isOpen());
}

// What the connection sequence says when the instrument is not the one it expects, and
// an instrument whose wifi module stays on.
TEST_F(InstrumentSessionTest, ConnectionFailuresNameTheirReason) {
    struct Case {
        const char *variable, *value, *reason;
    } cases[] = {
        {"KESTROVA_SIM_MODEL", "ZMR-Q999-00", "ZMR-Q470-00 is not connected to the PC."},
        {"KESTROVA_SIM_WIFI_STAYS_ON", "1", "Could not disable the wifi module"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        static int serial = 0;
        qputenv("KESTROVA_SIM_DEVICES", ("FT232R USB UART=IF" + std::to_string(++serial)).c_str());
        qputenv(c.variable, c.value);
        InstrumentSession other(host, QString::fromStdString(dir.path().string()));
        other.useClock(clock);
        LinkDriver driver;
        driver.libraryPath = QStringLiteral(KESTROVA_SIM_D2XX);
        other.createPort(driver);
        ASSERT_TRUE(other.openPort());
        ASSERT_TRUE(other.openLog());
        EXPECT_EQ(other.connect(InstrumentSession::ConnectForm::Button), c.reason);
        EXPECT_FALSE(other.connected());
        qunsetenv(c.variable);
    }
}

// Connect right after a Disconnect, and Stop right after Start, within one second: the log
// opened again has the same name and goes on behind what it already holds.
TEST_F(InstrumentSessionTest, ALogOpenedAgainInTheSameSecondKeepsWhatItHolds) {
    const QDateTime second(QDate(2020, 3, 5), QTime(11, 0, 0));
    clock.setLocalNow(second);
    ASSERT_TRUE(session.openPort());
    ASSERT_TRUE(session.openLog());
    ASSERT_EQ(session.connect(InstrumentSession::ConnectForm::Button), "");
    const QString name = session.log().fileName();
    const std::string firstConnection = logText();
    ASSERT_NE(firstConnection.find("#BM MDM=0*"), std::string::npos) << firstConnection;

    session.disconnect();
    clock.setLocalNow(second);
    ASSERT_TRUE(session.openPort());
    ASSERT_TRUE(session.openLog());
    ASSERT_EQ(session.connect(InstrumentSession::ConnectForm::Button), "");
    ASSERT_EQ(session.log().fileName(), name);
    const std::string bothConnections = logText();
    EXPECT_EQ(bothConnections.rfind(firstConnection, 0), 0u) << bothConnections;
    EXPECT_EQ(count(bothConnections, "#BM MDM=0*"), 2 * count(firstConnection, "#BM MDM=0*"));

    session.start();
    clock.setLocalNow(second);
    ASSERT_TRUE(session.stop());
    ASSERT_EQ(session.log().fileName(), name);
    const std::string withStop = logText();
    EXPECT_EQ(withStop.rfind(bothConnections, 0), 0u) << withStop;
    EXPECT_NE(withStop.find("#BM MES=", bothConnections.size()), std::string::npos) << withStop;
    session.disconnect();
}

// The memory download takes every byte the instrument sends, announcing each chunk, and
// ends once the link has fallen silent after its deadline; without a port it asks nothing
// and waits the deadline out.
TEST_F(InstrumentSessionTest, MemoryDownloadTakesTheMemoryUntilTheLinkFallsSilent) {
    ASSERT_TRUE(session.openPort());
    session.timings.downloadDeadlineMs = 1000;
    session.timings.downloadPollMs = 100;
    session.start();
    clock.pauseWithEvents(3500);
    ASSERT_TRUE(session.stopForClose());
    const std::size_t recorded = loggedBlocks(readFile(blocks)).size();
    ASSERT_GE(recorded, 3u);

    std::vector<qint64> progress;
    QObject::connect(&session, &InstrumentSession::memoryDownloadProgress,
                     [&](qint64 bytes) { progress.push_back(bytes); });
    const qint64 began = clock.monotonicMs();
    const MemoryDownload download = session.downloadMemory();
    // The memory comes at once: the download waits for its deadline, not a poll longer.
    const qint64 took = clock.monotonicMs() - began;
    EXPECT_GE(took, session.timings.downloadDeadlineMs);
    EXPECT_LT(took, session.timings.downloadDeadlineMs + session.timings.downloadPollMs);
    EXPECT_EQ(static_cast<std::size_t>(download.bytes.size()), 1024 + 64 * recorded);
    EXPECT_GT(download.emptyPollsAtEnd, 2);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), download.bytes.size());
    const std::string sent = readFile(commands);
    EXPECT_EQ(sent.substr(sent.size() - 9), "#BM?MBR*\n") << sent;

    InstrumentSession portless(host, QString::fromStdString(dir.path().string()));
    portless.useClock(clock);
    portless.timings.downloadDeadlineMs = 2000;
    portless.timings.downloadPollMs = 100;
    const qint64 silentFrom = clock.monotonicMs();
    const MemoryDownload nothing = portless.downloadMemory();
    EXPECT_EQ(clock.monotonicMs() - silentFrom, 2000);
    EXPECT_TRUE(nothing.bytes.isEmpty());
    EXPECT_EQ(nothing.emptyPollsAtEnd, 20);
    EXPECT_TRUE(host.boxes.empty());
}
