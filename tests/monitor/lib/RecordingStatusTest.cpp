#include "RecordingStatus.h"

#include <gtest/gtest.h>

using namespace kestrova;

namespace {

// Blocks every periodMs from `from` up to and including `to`.
void blocksEvery(RecordingStatus& s, long long from, long long to, long long periodMs) {
    for (long long t = from; t <= to; t += periodMs)
        s.block(t);
}

} // namespace

TEST(RecordingStatus, CountsTimeAndBlocksOfOneRecordingWithoutItsPauses) {
    RecordingStatus s;
    EXPECT_EQ(s.at(500).state, RecordingState::Stopped);
    EXPECT_EQ(s.at(500).sinceDataMs, -1);

    s.start(1000);
    blocksEvery(s, 2000, 11000, 1000); // 10 blocks
    auto r = s.at(11500);
    EXPECT_EQ(r.state, RecordingState::Recording);
    EXPECT_EQ(r.elapsedMs, 10500);
    EXPECT_EQ(r.blocks, 10);
    EXPECT_EQ(r.sinceDataMs, 500);
    EXPECT_FALSE(r.stalled);

    s.pause(12000);
    s.block(13000); // nothing counts while paused
    auto paused = s.at(60000);
    EXPECT_EQ(paused.state, RecordingState::Paused);
    EXPECT_EQ(paused.elapsedMs, 11000) << "the pause does not count";
    EXPECT_EQ(paused.blocks, 10);
    EXPECT_FALSE(paused.stalled) << "no data is expected while paused";

    s.resume(70000);
    EXPECT_EQ(s.at(70500).sinceDataMs, 500) << "the age starts again at the resume";
    s.block(71000);
    EXPECT_EQ(s.periodMs(), 1000) << "the pause is no interval between blocks";
    s.stop(72000);
    auto stopped = s.at(99000);
    EXPECT_EQ(stopped.state, RecordingState::Stopped);
    EXPECT_EQ(stopped.elapsedMs, 13000) << "the last recording's time stays readable";
    EXPECT_EQ(stopped.blocks, 11);
    EXPECT_FALSE(stopped.stalled);

    s.start(100000);
    EXPECT_EQ(s.at(100000).blocks, 0) << "a new recording counts from zero";
    EXPECT_EQ(s.at(100000).elapsedMs, 0);
}

TEST(RecordingStatus, NoDataAfterMoreThanThreeBlockPeriods) {
    struct Case {
        const char* what;
        long long periodMs; // how often blocks came
        long long silentMs; // since the last one
        bool stalled;
    };
    const Case cases[] = {
        {"one a second, three seconds quiet", 1000, 3000, false},
        {"one a second, just over three", 1000, 3001, true},
        {"five a second, 0.7 s quiet", 200, 700, true},
        {"five a second, 0.6 s quiet", 200, 600, false},
        {"one every 2 s, 5 s quiet", 2000, 5000, false},
    };
    for (const Case& c : cases) {
        RecordingStatus s;
        s.start(0);
        blocksEvery(s, c.periodMs, 10 * c.periodMs, c.periodMs);
        const auto r = s.at(10 * c.periodMs + c.silentMs);
        EXPECT_EQ(r.stalled, c.stalled) << c.what;
        EXPECT_EQ(r.sinceDataMs, c.silentMs) << c.what;
    }
}

TEST(RecordingStatus, PeriodIsTheMedianSoABurstDoesNotShortenIt) {
    RecordingStatus s;
    s.start(0);
    EXPECT_EQ(s.periodMs(), RecordingStatus::nominalPeriodMs) << "no block yet";
    s.block(0);
    EXPECT_EQ(s.periodMs(), RecordingStatus::nominalPeriodMs) << "one block is no interval";
    blocksEvery(s, 1000, 6000, 1000);
    // Blocks held back by the link arrive together.
    s.block(6001);
    s.block(6002);
    s.block(6003);
    EXPECT_EQ(s.periodMs(), 1000);
    EXPECT_FALSE(s.at(9003).stalled);
    EXPECT_TRUE(s.at(9004).stalled);

    RecordingStatus silent;
    silent.start(0);
    EXPECT_FALSE(silent.at(3000).stalled) << "no block since Start: measured from Start";
    EXPECT_TRUE(silent.at(3001).stalled);
}

// Blocks missing for longer than lostAfterMs: the recording's time stops at the last block
// and goes on from the next one, the gap counting neither as recorded time nor as a block
// period; Pause and Stop while lost end the stretch at the last block too.
TEST(RecordingStatus, LostDataStopsTheClockUntilBlocksComeAgain) {
    struct Case {
        const char* what;
        long long quietMs; // after the last of ten blocks a second
        bool lost;
        long long elapsedMs;
    };
    const Case cases[] = {
        {"five seconds quiet: not yet lost", 5000, false, 15000},
        {"just over five", 5001, true, 10000},
        {"a minute quiet", 60000, true, 10000},
    };
    for (const Case& c : cases) {
        RecordingStatus s;
        s.start(0);
        blocksEvery(s, 1000, 10000, 1000);
        const auto r = s.at(10000 + c.quietMs);
        EXPECT_EQ(r.lost, c.lost) << c.what;
        EXPECT_EQ(r.stalled, true) << c.what;
        EXPECT_EQ(r.elapsedMs, c.elapsedMs) << c.what;
    }

    RecordingStatus s;
    s.start(0);
    blocksEvery(s, 1000, 10000, 1000);
    s.block(70000); // the cable is back a minute later
    EXPECT_FALSE(s.at(70500).lost);
    EXPECT_EQ(s.at(70500).elapsedMs, 10500) << "the minute without data is not recorded time";
    EXPECT_EQ(s.periodMs(), 1000) << "the gap is no block period";
    EXPECT_EQ(s.at(70500).blocks, 11);

    s.stop(90000); // twenty seconds quiet again: the recording ended at its last block
    EXPECT_EQ(s.at(99000).elapsedMs, 10000);
    s.start(100000);
    blocksEvery(s, 101000, 103000, 1000);
    s.pause(120000);
    EXPECT_EQ(s.at(130000).elapsedMs, 3000) << "a pause while lost ends at the last block";

    RecordingStatus none;
    none.start(0);
    EXPECT_TRUE(none.at(5001).lost) << "no block since Start";
    EXPECT_EQ(none.at(5001).elapsedMs, 0);
    none.lostAfterMs = 60000;
    EXPECT_FALSE(none.at(5001).lost) << "the limit is the caller's";
}

// A window that was busy (a file dialog open during a drive) reads the blocks held back
// all at once: they are no block period, so "no data" does not come a few milliseconds
// after the last of them.
TEST(RecordingStatus, BlocksReadTogetherAfterABusySpellLeaveThePeriod) {
    RecordingStatus s;
    s.start(0);
    blocksEvery(s, 1000, 10000, 1000);
    blocksEvery(s, 30000, 30020, 1); // twenty-one blocks in one read
    EXPECT_EQ(s.periodMs(), 1000);
    EXPECT_FALSE(s.at(30500).stalled);
    EXPECT_EQ(s.at(30500).blocks, 31);
}

// Blocks without a valid fix are counted apart, while recording only, from zero at Start.
TEST(RecordingStatus, CountsTheBlocksWithoutAPosition) {
    RecordingStatus s;
    s.block(0, false); // stopped: nothing counts
    s.start(0);
    s.block(1000, true);
    s.block(2000, false);
    s.block(3000, false);
    s.pause(3500);
    s.block(4000, false);
    s.resume(5000);
    s.block(6000, true);
    EXPECT_EQ(s.at(6000).blocks, 4);
    EXPECT_EQ(s.at(6000).unpositioned, 2);
    s.stop(7000);
    EXPECT_EQ(s.at(8000).unpositioned, 2) << "the last recording's count stays";
    s.start(9000);
    EXPECT_EQ(s.at(9000).unpositioned, 0);
}
