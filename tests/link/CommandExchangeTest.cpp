#include "CommandExchange.h"
#include "FtdiPort.h"
#include "ScriptedDriver.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kestrova;
using kestrova::test::ScriptedDriver;

namespace {

struct RecordingHost : ExchangeHost {
    QStringList statuses, log, warnings;
    QList<int> statusTimes;
    void showStatus(const QString& text, int ms) override {
        statuses << text;
        statusTimes << ms;
    }
    void appendToLog(const QString& text) override { log << text; }
    void showWarning(const QString& text) override { warnings << text; }
};

class CommandExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver().start();
        LinkDriver d;
        d.kind = LinkDriver::Kind::Table;
        d.table = ScriptedDriver::entryPoints();
        port = std::make_unique<FtdiPort>(d);
        port->loadLibrary();
    }
    static ScriptedDriver& driver() { return ScriptedDriver::instance(); }
    CommandExchange exchange(int readLimitMs = 210000) {
        CommandExchange::Limits limits;
        limits.readAnswerMs = readLimitMs;
        return CommandExchange(*port, host, limits);
    }

    std::unique_ptr<FtdiPort> port;
    RecordingHost host;
};

} // namespace

TEST_F(CommandExchangeTest, FrameSplitBeforeItsLineEndIsTakenOnlyWhenComplete) {
    driver().add(0, "#BM MDM=0*");
    driver().add(250, "\r\n");
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(exchange().readAnswer(), "#BM MDM=0*\r\n");
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_EQ(host.log, QStringList{"#BM MDM=0*\r\n"});
    EXPECT_EQ(host.statuses, QStringList{"#BM MDM=0*\r\n"});
    EXPECT_EQ(host.statusTimes, QList<int>{3000});
    EXPECT_TRUE(host.warnings.isEmpty());

    driver().start();
    driver().add(0, "#BM MES=0*");
    driver().add(150, "\r\n");
    EXPECT_TRUE(exchange().pollAnswer());
    EXPECT_EQ(host.log.last(), "#BM MES=0*\r\n");
}

TEST_F(CommandExchangeTest, FrameWithoutStartIsRefusedOnlyByReadAnswer) {
    driver().add(0, "BM MDM=0*\r\n");
    EXPECT_EQ(exchange(300).readAnswer(), QString());
    EXPECT_EQ(host.warnings, QStringList{CommandExchange::timeoutMessage()});
    EXPECT_TRUE(host.log.isEmpty()) << "a timed-out wait logs nothing";

    driver().start();
    driver().add(0, "BM MDM=0*\r\n");
    exchange().awaitAnswer();
    EXPECT_EQ(host.log, QStringList{"BM MDM=0*\r\n"});
    EXPECT_EQ(host.warnings.size(), 1);

    driver().start();
    driver().add(0, "BM MDM=0*\r\n");
    EXPECT_TRUE(exchange().pollAnswer());
}

TEST_F(CommandExchangeTest, ChunkIsCutAtItsFirstZeroByte) {
    driver().add(0, QByteArray("#BM IDN=A\0lost*\r\n", 18));
    driver().add(100, QByteArray("B*\r\n\0more", 9));
    EXPECT_EQ(exchange().readAnswer(), "#BM IDN=AB*\r\n");
}

TEST_F(CommandExchangeTest, ShortWaitsGiveUpAfterTheLimitAndThreeEmptyPolls) {
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(exchange().pollAnswer());
    EXPECT_GE(clock.elapsed(), 500);
    EXPECT_GE(driver().queuePolls, 4);
    EXPECT_TRUE(host.warnings.isEmpty()) << "pollAnswer is silent";

    exchange().awaitAnswer();
    EXPECT_EQ(host.warnings, QStringList{CommandExchange::timeoutMessage()});
    EXPECT_TRUE(host.log.isEmpty());
}

TEST_F(CommandExchangeTest, ReadAnswerWarnsAfterItsLimit) {
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(exchange(400).readAnswer(), QString());
    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_EQ(host.warnings, QStringList{"Data receiving: Timeout occured."});
}

TEST_F(CommandExchangeTest, BytesThatKeepComingKeepTheWaitOpen) {
    // Never a frame, but never three empty polls in a row either: past the limit.
    for (int t = 0; t <= 900; t += 60)
        driver().add(t, "x");
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(exchange(300).readAnswer(), QString());
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_EQ(host.warnings.size(), 1);
}

TEST_F(CommandExchangeTest, WaitsKeepTheEventLoopRunning) {
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(20);
    driver().add(400, "#BM EEM=OK*\r\n");
    EXPECT_EQ(exchange().readAnswer(), "#BM EEM=OK*\r\n");
    // The answer is not there at the first poll, so the wait pauses at least once, and
    // the timer is due before that pause ends. How often it fires beyond that depends on
    // how much of the 400 ms the process was given the processor.
    EXPECT_GE(ticks, 1) << "timers fire while the wait runs";

    ticks = 0;
    pauseWithEvents(200);
    EXPECT_GE(ticks, 1);
}

TEST_F(CommandExchangeTest, TimeIsMeasuredOnAMonotonicClock) {
    // Time limits run from the start of each wait, unaffected by the wall clock.
    EXPECT_EQ(QElapsedTimer::clockType(), QElapsedTimer::MonotonicClock);
}
