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
