#include "CommandExchange.h"
#include "FtdiPort.h"
#include "ScriptedDriver.h"
#include "TestClock.h"

#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kestrova;
using kestrova::test::ScriptedDriver;
using kestrova::test::TestClock;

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

// The waits run on a test clock: the script's chunks come at its times, and every limit
// is reached without real waiting.
class CommandExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver().start(clock);
        LinkDriver d;
        d.kind = LinkDriver::Kind::Table;
        d.table = ScriptedDriver::entryPoints();
        port = std::make_unique<FtdiPort>(d);
        port->loadLibrary();
    }
    static ScriptedDriver& driver() { return ScriptedDriver::instance(); }
    CommandExchange exchange(int readLimitMs = 210000) {
        Timings limits;
        limits.readAnswerMs = readLimitMs;
        return CommandExchange(*port, host, limits, clock);
    }
    // Restarts the script at the clock's present time.
    void restart() { driver().start(clock); }
    qint64 now() { return clock.monotonicMs(); }

    TestClock clock;
    std::unique_ptr<FtdiPort> port;
    RecordingHost host;
};

} // namespace

TEST_F(CommandExchangeTest, FrameSplitBeforeItsLineEndIsTakenOnlyWhenComplete) {
    driver().add(0, "#BM MDM=0*");
    driver().add(250, "\r\n");
    EXPECT_EQ(exchange().readAnswer(), "#BM MDM=0*\r\n");
    EXPECT_GE(now(), 250);
    EXPECT_EQ(host.log, QStringList{"#BM MDM=0*\r\n"});
    EXPECT_EQ(host.statuses, QStringList{"#BM MDM=0*\r\n"});
    EXPECT_EQ(host.statusTimes, QList<int>{3000});
    EXPECT_TRUE(host.warnings.isEmpty());

    restart();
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

    restart();
    driver().add(0, "BM MDM=0*\r\n");
    exchange().awaitAnswer();
    EXPECT_EQ(host.log, QStringList{"BM MDM=0*\r\n"});
    EXPECT_EQ(host.warnings.size(), 1);

    restart();
    driver().add(0, "BM MDM=0*\r\n");
    EXPECT_TRUE(exchange().pollAnswer());
}

TEST_F(CommandExchangeTest, ChunkIsCutAtItsFirstZeroByte) {
    driver().add(0, QByteArray("#BM IDN=A\0lost*\r\n", 18));
    driver().add(100, QByteArray("B*\r\n\0more", 9));
    EXPECT_EQ(exchange().readAnswer(), "#BM IDN=AB*\r\n");
}

TEST_F(CommandExchangeTest, ShortWaitsGiveUpAfterTheLimitAndThreeEmptyPolls) {
    EXPECT_FALSE(exchange().pollAnswer());
    EXPECT_EQ(now(), 500) << "five empty polls 100 ms apart, the limit reached at the last";
    EXPECT_GE(driver().queuePolls, 4);
    EXPECT_TRUE(host.warnings.isEmpty()) << "pollAnswer is silent";

    exchange().awaitAnswer();
    EXPECT_EQ(host.warnings, QStringList{CommandExchange::timeoutMessage()});
    EXPECT_TRUE(host.log.isEmpty());
}

TEST_F(CommandExchangeTest, ReadAnswerWarnsAfterItsLimit) {
    EXPECT_EQ(exchange(400).readAnswer(), QString());
    EXPECT_EQ(now(), 400);
    EXPECT_EQ(host.warnings, QStringList{"Data receiving: Timeout occured."});
}

TEST_F(CommandExchangeTest, BytesThatKeepComingKeepTheWaitOpen) {
    // Never a frame, but never three empty polls in a row either: past the limit.
    for (int t = 0; t <= 900; t += 60)
        driver().add(t, "x");
    EXPECT_EQ(exchange(300).readAnswer(), QString());
    EXPECT_GE(now(), 900);
    EXPECT_EQ(host.warnings.size(), 1);
}

// On the real clock: a wait pauses in an event loop of its own, so timers keep firing. The
// answer comes from the test's timer, once the wait has found the queue empty, so the wait
// ends only if the timer fires while it runs; its limit is far off, only against a hang.
TEST_F(CommandExchangeTest, WaitsKeepTheEventLoopRunning) {
    driver().start(realClock());
    int ticks = 0;
    bool answered = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (!answered && driver().queuePolls > 0) {
            driver().add(0, "#BM EEM=OK*\r\n");
            answered = true;
        }
    });
    timer.start(20);
    Timings limits;
    limits.readAnswerMs = 60000;
    EXPECT_EQ(CommandExchange(*port, host, limits, realClock()).readAnswer(), "#BM EEM=OK*\r\n");
    EXPECT_TRUE(host.warnings.isEmpty()) << "timers fire while the wait runs";

    // The pause alone: the timer is due before it ends.
    ticks = 0;
    pauseWithEvents(100);
    EXPECT_GE(ticks, 1);
}

// A wait's limit is measured on monotonic time: the local clock set back (a wait that
// runs over midnight, a clock change, the user setting the date) neither stretches nor
// shortens it.
TEST_F(CommandExchangeTest, TheLocalClockDoesNotMoveTheLimit) {
    clock.setLocalNow(QDateTime(QDate(2020, 3, 5), QTime(23, 59, 59, 950)));
    int passes = 0;
    clock.onEvents([&] {
        clock.setLocalNow(clock.localNow().addDays(-1)); // each pass a day earlier
        // A wait on the local clock would never end: give it a frame after a while.
        if (++passes == 1000)
            driver().add(0, "#BM MDM=0*\r\n");
    });
    EXPECT_EQ(exchange(700).readAnswer(), QString());
    EXPECT_EQ(host.warnings, QStringList{CommandExchange::timeoutMessage()});
    EXPECT_EQ(now(), 700);
}

// A frame end before the first "#" (a paused instrument's line just before the answer)
// is not the answer's end: readAnswer reads on to the end that follows the "#", and
// logs the line with the answer.
TEST_F(CommandExchangeTest, FrameEndBeforeTheFrameStartDoesNotEndTheAnswer) {
    const QString paused = QStringLiteral("PAUSED\r\n*\r\n");
    driver().add(0, "PAUSED\r\n*\r\n#BM PRB=EZ-4K-7");
    driver().add(100, "2:12/11/19;V/m:0.20:200.00*\r\n");
    EXPECT_EQ(exchange().readAnswer(), paused + "#BM PRB=EZ-4K-72:12/11/19;V/m:0.20:200.00*\r\n");
    EXPECT_GE(now(), 100);
    EXPECT_EQ(host.log.size(), 1);

    // Whole in one read, as before.
    restart();
    driver().add(0, "PAUSED\r\n*\r\n#BM MDM=0*\r\n");
    EXPECT_EQ(exchange().readAnswer(), paused + "#BM MDM=0*\r\n");
    // A "#" with no end after it, however many ends came before, is still waited for.
    restart();
    driver().add(0, "*\r\n*\r\n#BM");
    EXPECT_EQ(exchange(300).readAnswer(), QString());
    EXPECT_EQ(host.warnings, QStringList{CommandExchange::timeoutMessage()});
}

// Stop hands its wait the part of a block the acquisition loop had read: it is logged in
// front of the rest, as one entry.
TEST_F(CommandExchangeTest, AwaitAnswerLogsTheTextItWasGivenFirst) {
    driver().add(0, ";3.95V\r\n*\r\n#BM MES=0.50;0.20;0.10;0.05;V/m;3.95V*\r\n");
    exchange().awaitAnswer(QStringLiteral("MES=0.40;0.20;0.10;0.05;V/m"));
    EXPECT_EQ(host.log, QStringList{"MES=0.40;0.20;0.10;0.05;V/m;3.95V\r\n*\r\n"
                                    "#BM MES=0.50;0.20;0.10;0.05;V/m;3.95V*\r\n"});
    EXPECT_TRUE(host.warnings.isEmpty());
}
