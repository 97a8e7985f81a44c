/*
 * Pins how a track turns a stream of records into map positions. The tests that build a track by
 * hand call appendRecord in logging order and then finishTrack, which settles the last group.
 * Records that share a position wait in openGroup until another position or a pause arrives; the
 * group is then written, spread over the way to the next position. The final test sends the same
 * positions through the session log reader and the memory dump reader and expects both tracks to
 * agree.
 */
#include "LoggedTrack.h"
#include "DumpBuilder.h"
#include "LoggedText.h"
#include "LoggedTextParser.h"
#include "MemoryDump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace kestrova;

namespace {

// Makes a valid fix whose channel 0 value serves as a tag, so a test can tell which of several
// records at one position came out where.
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
    // With no second position there is no direction to spread the group in, so finishTrack writes
    // nothing, yet it still has to empty openGroup.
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
    // Five records cut the way into six steps, so the fifth stops at 4/6 and does not coincide
    // with the next fix. In latitude a step is 0.0006 / 6 = 0.0001 degrees.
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
    // A void fix comes once before a group is open and once while the group at 1 is open; in
    // neither place may it open, close or split a group.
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
    // The pause writes the open record at 2 without spreading it, as no next position is known,
    // and then the marker. The track now holds 1, 2 and the marker.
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
    // With true as the second argument the open group is thrown away and no marker is stored, but
    // the next group still starts a new segment. That leaves 1, 5 and 6.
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
    // Two records make three steps of -0.0002 degrees in latitude, so the second lands at 0.0003 -
    // 0.0002 = 0.0001. The hemisphere must enter the sum as a sign: by bare degrees and minutes
    // both ends look equal.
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

// Spreading takes the short way round: records logged at 179.9 E before a fix at 179.9 W lie
// on the 0.2 degrees between, never round the globe.
TEST(LoggedTrack, SpreadingCrossesTheAntimeridianTheShortWay) {
    LoggedTrack t;
    for (int i = 0; i < 4; ++i)
        t.appendRecord(at(10.0, 179.9), false);
    t.appendRecord(at(10.0, -179.9), false);
    t.finishTrack();
    ASSERT_EQ(t.records.size(), 5u);
    // Four records make five steps of 0.04 degrees. The fourth falls at 179.9 + 0.12 = 180.02 and
    // has to be wrapped to -179.98, without being counted as out of range.
    const double expected[] = {179.9, 179.94, 179.98, -179.98, -179.9};
    for (std::size_t k = 0; k < 5; ++k)
        EXPECT_NEAR(lon(t.records[k]), expected[k], 1e-9) << k;
    EXPECT_EQ(t.positionsOutOfRange, 0u);
}

namespace {

// One component of a logged position: degrees, minutes in 0.0001 minute, south or west.
struct Component {
    int degrees;
    // Whole minutes times 10000 plus the fraction: 599999 is 59.9999 minutes. Going past 60
    // minutes is allowed, so 89 degrees with 600001 units lies just beyond 90.
    int units;
    bool southOrWest;
};

// The component as a $GPRMC field: ddmm.mmmm or dddmm.mmmm.
std::string rmcField(const Component& c, int degreeDigits) {
    // Degrees and minutes have no separator, so the padding carries meaning: 9 degrees and 150000
    // units give 0915.0000 with two degree digits and 00915.0000 with three.
    char text[32];
    std::snprintf(text, sizeof text, "%0*d%02d.%04d", degreeDigits, c.degrees, c.units / 10000,
                  c.units % 10000);
    return text;
}

std::string rmcAtComponents(const Component& lat, const Component& lon) {
    return "$GPRMC,090703.00,A," + rmcField(lat, 2) + (lat.southOrWest ? ",S," : ",N,") +
           rmcField(lon, 3) + (lon.southOrWest ? ",W," : ",E,") + "10.0,45.0,050320,,,A*00";
}

test::DumpCoordinate dumpComponent(const Component& c) {
    // The casts lose nothing for the cases below: degrees reach 255, whole minutes 60 and the
    // fraction 9999.
    return test::DumpCoordinate::of(static_cast<std::uint8_t>(c.degrees),
                                    static_cast<std::uint8_t>(c.units / 10000),
                                    static_cast<std::uint16_t>(c.units % 10000), c.southOrWest);
}

} // namespace

// A fix at no place on the Earth (a latitude past 90 or a longitude past 180 degrees, as a
// receiver or a damaged dump can log) counts as a record without a fix, and the track
// counts it. The session log and the memory dump follow the one rule: between two good
// fixes, the track keeps the record or drops it alike from both.
TEST(LoggedTrack, PositionsOutsideTheEarthAreNoFixInBothReaders) {
    struct Case {
        const char* what;
        Component lat, lon;
        bool kept;
    };
    const Case cases[] = {
        {"latitude 99.99999", {99, 599999, false}, {9, 150000, false}, false},
        {"longitude 255.99999", {45, 300000, false}, {255, 599999, false}, false},
        {"latitude a hair past 90 N", {89, 600001, false}, {9, 150000, false}, false},
        {"longitude a hair past 180 W", {45, 300000, false}, {180, 1, true}, false},
        {"the south pole", {90, 0, true}, {9, 150000, false}, true},
        {"the antimeridian from the west", {45, 300000, false}, {180, 0, true}, true},
        {"the antimeridian from the east", {45, 300000, true}, {179, 599999, false}, true},
    };
    // The two good latitudes are one minute apart, so they form separate groups even when the
    // record between them is dropped; equal positions would give an empty track.
    const Component goodLat{45, 310000, false}, goodLon{9, 160000, false};
    const Component nextLat{45, 320000, false};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string log = test::probeAnswer +
                                test::blockLine(rmcAtComponents(goodLat, goodLon)) +
                                test::blockLine(rmcAtComponents(c.lat, c.lon)) +
                                test::blockLine(rmcAtComponents(nextLat, goodLon));
        test::DumpRecord first, odd, next;
        first.latitude = dumpComponent(goodLat);
        first.longitude = dumpComponent(goodLon);
        odd.latitude = dumpComponent(c.lat);
        odd.longitude = dumpComponent(c.lon);
        next.latitude = dumpComponent(nextLat);
        next.longitude = dumpComponent(goodLon);
        const std::string dump = test::DumpBuilder().add(first).add(odd).add(next).bytes();

        for (const LoggedTrack& track : {fromText(log), fromMemoryDump(dump)}) {
            // A kept record makes three groups of one record each. The limits are inclusive:
            // exactly 90 and exactly 180 degrees still count as places on the Earth.
            EXPECT_EQ(track.records.size(), c.kept ? 3u : 2u);
            EXPECT_EQ(track.positionsOutOfRange, c.kept ? 0u : 1u);
            for (const MeasurementRecord& r : track.records) {
                EXPECT_LE(std::abs(lat(r)), 90.0);
                EXPECT_LE(std::abs(lon(r)), 180.0);
            }
        }
    }
}
