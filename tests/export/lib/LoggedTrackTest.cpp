#include "LoggedTrack.h"

#include <gtest/gtest.h>

using namespace kestrova;

namespace {

MeasurementRecord at(double lat, double lon, float value = 1.0f) {
    MeasurementRecord r;
    r.fixValid = true;
    r.latitude = fromDecimalDegrees(lat, false);
    r.longitude = fromDecimalDegrees(lon, true);
    r.values[0] = value;
    return r;
}

MeasurementRecord pauseMarker() {
    return MeasurementRecord::makePauseMarker();
}

double lat(const MeasurementRecord& r) {
    return toDecimalDegrees(r.latitude);
}
double lon(const MeasurementRecord& r) {
    return toDecimalDegrees(r.longitude);
}

} // namespace

TEST(LoggedTrack, NewTrackHasTheBandNames) {
    LoggedTrack t;
    EXPECT_EQ(t.bandNames[0], "WIDEBAND");
    EXPECT_EQ(t.bandNames[1], "UMTS 2140");
    EXPECT_EQ(t.bandNames[2], "GSM 1840");
    EXPECT_EQ(t.bandNames[3], "GSM 940");
    EXPECT_EQ(t.channelCount, 0);
}

TEST(LoggedTrack, PositionThatNeverChangesGivesAnEmptyTrack) {
    LoggedTrack t;
    for (int i = 0; i < 20; ++i)
        t.appendRecord(at(45.5, 9.25), false);
    t.finishTrack();
    EXPECT_TRUE(t.records.empty());
    EXPECT_TRUE(t.openGroup.empty());
}

TEST(LoggedTrack, RecordsAtOnePositionAreSpreadTowardTheNext) {
    const double aLat = 45.5, aLon = 9.25, bLat = 45.5006, bLon = 9.2512;
    LoggedTrack t;
    for (int i = 0; i < 5; ++i)
        t.appendRecord(at(aLat, aLon, static_cast<float>(i)), false);
    for (int i = 0; i < 3; ++i)
        t.appendRecord(at(bLat, bLon, 10.0f + i), false);
    t.finishTrack();

    ASSERT_EQ(t.records.size(), 6u);
    const double stepLat = (bLat - aLat) / 6, stepLon = (bLon - aLon) / 6;
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(lat(t.records[k]), aLat + k * stepLat, 1e-9) << k;
        EXPECT_NEAR(lon(t.records[k]), aLon + k * stepLon, 1e-9) << k;
        EXPECT_EQ(t.records[k].values[0], static_cast<float>(k)) << "logging order kept";
        EXPECT_EQ(t.records[k].segmentStart, k == 0);
    }
    EXPECT_NEAR(lat(t.records[5]), bLat, 1e-9);
    EXPECT_EQ(t.records[5].values[0], 10.0f) << "only the first record of the last group";
    EXPECT_FALSE(t.records[5].segmentStart);
}

TEST(LoggedTrack, InvalidFixesAreIgnored) {
    LoggedTrack t;
    MeasurementRecord voidFix = at(10, 10);
    voidFix.fixValid = false;
    t.appendRecord(voidFix, false);
    t.appendRecord(at(1, 1), false);
    t.appendRecord(voidFix, false);
    t.appendRecord(at(2, 2), false);
    t.finishTrack();
    ASSERT_EQ(t.records.size(), 2u);
    EXPECT_NEAR(lat(t.records[0]), 1, 1e-9);
    EXPECT_NEAR(lat(t.records[1]), 2, 1e-9);
}

TEST(LoggedTrack, PauseClosesTheGroupOnceAndOpensANewSegment) {
    LoggedTrack t;
    t.appendRecord(pauseMarker(), false); // no open group: nothing
    t.appendRecord(at(1, 1), false);
    t.appendRecord(at(2, 2), false);
    t.appendRecord(pauseMarker(), false);
    t.appendRecord(pauseMarker(), false); // second pause in a row adds nothing
    t.appendRecord(at(3, 3), false);
    t.appendRecord(at(4, 4), false);
    t.finishTrack();

    ASSERT_EQ(t.records.size(), 5u);
    EXPECT_TRUE(t.records[0].segmentStart);
    EXPECT_NEAR(lat(t.records[1]), 2, 1e-9) << "group closed by a pause keeps its position";
    EXPECT_TRUE(t.records[2].pauseMarker);
    EXPECT_TRUE(t.records[3].segmentStart) << "first record after a pause starts a segment";
    EXPECT_NEAR(lat(t.records[3]), 3, 1e-9);
    EXPECT_FALSE(t.records[4].segmentStart);
}

TEST(LoggedTrack, DiscardDropsTheOpenGroup) {
    LoggedTrack t;
    t.appendRecord(at(1, 1), false);
    t.appendRecord(at(2, 2), false); // 1 written, 2 open
    t.appendRecord(at(2, 2), false);
    t.appendRecord(pauseMarker(), true); // drops both records at 2
    t.appendRecord(at(5, 5), false);
    t.appendRecord(at(6, 6), false);
    t.finishTrack();
    ASSERT_EQ(t.records.size(), 3u);
    EXPECT_NEAR(lat(t.records[0]), 1, 1e-9);
    EXPECT_NEAR(lat(t.records[1]), 5, 1e-9);
    EXPECT_TRUE(t.records[1].segmentStart);
    EXPECT_NEAR(lat(t.records[2]), 6, 1e-9);
}

TEST(LoggedTrack, SpreadingCrossesTheEquatorAndTheMeridian) {
    LoggedTrack t;
    t.appendRecord(at(0.0003, -0.0003), false);
    t.appendRecord(at(0.0003, -0.0003), false);
    t.appendRecord(at(-0.0003, 0.0003), false);
    t.finishTrack();
    ASSERT_EQ(t.records.size(), 3u);
    EXPECT_NEAR(lat(t.records[1]), 0.0001, 1e-12);
    EXPECT_NEAR(lon(t.records[1]), -0.0001, 1e-12);
    EXPECT_EQ(t.records[2].latitude.hemisphere, South);
    EXPECT_EQ(t.records[2].longitude.hemisphere, East);
}
