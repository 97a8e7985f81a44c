/*
 * Checks the figures that surveyStatistics draws from a LoggedTrack, and their JSON form, against
 * values worked out by hand, a KML export and a built memory dump. Small tracks are made record by
 * record with at(), passed with per-band limits to surveyStatistics, and the result is read
 * directly or through statisticsJson. The map test sends the same track and limits through
 * exportKml and counts what the document holds. The tests share no mutable state, so they can run
 * in any order.
 */
#include "SurveyStatistics.h"
#include "DumpBuilder.h"
#include "KmlWriter.h"
#include "MemoryDump.h"
#include "TempDir.h"
#include "TrackFixtures.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <vector>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// One hundredth of a degree along a meridian.
const double step = earthRadiusM * 0.01 * 3.14159265358979323846 / 180.0;

// Builds one record at 9° east and 10:04 plus the given seconds. The fixed longitude keeps
// movement along a meridian, so 0.01 of latitude is one step of distance at any latitude; a
// varying longitude would break the expected distances.
MeasurementRecord at(double latitude, std::array<float, channelSlots> values, int second,
                     bool segmentStart = false) {
    MeasurementRecord r = record(values);
    // Splits decimal degrees into whole degrees and minutes: 45.10 becomes 45 and about 6. The
    // hemisphere is fixed to North, so latitudes must not be negative.
    r.latitude = coordinate(static_cast<int>(latitude), (latitude - int(latitude)) * 60, North);
    r.longitude = coordinate(9, 0, East);
    r.gpsTime = recordTime(10, 4, static_cast<float>(second));
    r.segmentStart = segmentStart;
    return r;
}

// Two segments split by a pause; band 0 reaches its limit 2 exactly once and its maximum
// 5 twice; band 1 goes above its limit 1 at the last record only.
LoggedTrack handTrack() {
    LoggedTrack track;
    track.probeName = "EZ-4K-72";
    track.channelCount = 2;
    track.records = {
        at(45.00, {1, 0.5f}, 0, true),  at(45.01, {3, 0.5f}, 1),
        at(45.02, {2, 0.1f}, 2),        MeasurementRecord::makePauseMarker(),
        at(45.10, {5, 0.2f}, 10, true), at(45.11, {5, 4}, 11),
    };
    return track;
}

// Indexed by band: 2 for band 0 and 1 for the others. The expected counts and shares below depend
// on these numbers.
const std::array<float, channelSlots> limits{2, 1, 1, 1};

} // namespace

TEST(SurveyStatistics, HandCheckedTrack) {
    const SurveyStatistics s = surveyStatistics(handTrack(), limits);
    // The track holds six entries, but the pause marker is not counted as a record.
    EXPECT_EQ(s.records, 5u);
    EXPECT_EQ(s.segments, 2u);
    EXPECT_EQ(s.start, "2020-03-05T10:04:00Z");
    EXPECT_EQ(s.end, "2020-03-05T10:04:11Z");
    // Two legs before the pause and one after it. Joining 45.02 to 45.10 would add eight more
    // steps and give 11.
    EXPECT_NEAR(s.distanceM, 3 * step, 1e-6 * step); // not across the pause
    EXPECT_EQ(s.probe, "EZ-4K-72");
    EXPECT_EQ(s.unit, "V/m");
    // Stops the test here on a mismatch, because the lines below index both bands.
    ASSERT_EQ(s.bands.size(), 2u);

    const BandStatistics& wb = s.bands[0];
    EXPECT_EQ(wb.name, "WIDEBAND");
    EXPECT_EQ(wb.count, 5u);
    EXPECT_EQ(wb.min, 1.0f);
    EXPECT_EQ(wb.max, 5.0f);
    // Must hold before maxAt is dereferenced.
    ASSERT_TRUE(wb.maxAt);
    EXPECT_EQ(wb.maxAt->time, "2020-03-05T10:04:10Z") << "the first record reaching it";
    EXPECT_NEAR(wb.maxAt->latitude, 45.10, 1e-9);
    // The sum is 1 + 3 + 2 + 5 + 5 = 16, over 5 records; the squares in the next line add up to
    // 64.
    EXPECT_DOUBLE_EQ(*wb.mean, 3.2);
    EXPECT_DOUBLE_EQ(*wb.rms, std::sqrt(64.0 / 5));
    EXPECT_EQ(wb.median, 3.0f); // rank ceil(2.5) = 3 of 1 2 3 5 5
    EXPECT_EQ(wb.p95, 5.0f);
    EXPECT_EQ(wb.atOrAboveLimit, 4u) << "2 counts: at the limit";
    EXPECT_DOUBLE_EQ(*wb.shareAtOrAboveLimit, 80.0);
    // A leg counts by the record it ends at: the first leg starts at 1, below the limit, but ends
    // at 3 and is included. The legs ending at 2 and at the second 5 make three.
    EXPECT_NEAR(wb.distanceAtOrAboveLimitM, 3 * step, 1e-6 * step);

    const BandStatistics& b1 = s.bands[1];
    EXPECT_EQ(b1.atOrAboveLimit, 1u);
    EXPECT_NEAR(b1.distanceAtOrAboveLimitM, step, 1e-6 * step);
    // Sorted, the values are 0.1 0.2 0.5 0.5 4. The median is rank 3, and p95 is rank ceil(4.75) =
    // 5, the largest.
    EXPECT_EQ(b1.median, 0.5f);
    EXPECT_EQ(b1.p95, 4.0f);
}

TEST(SurveyStatistics, EmptyTrackAndOneRecord) {
    LoggedTrack empty;
    empty.channelCount = 1;
    const SurveyStatistics none = surveyStatistics(empty, limits);
    EXPECT_EQ(none.records, 0u);
    EXPECT_FALSE(none.start);
    ASSERT_EQ(none.bands.size(), 1u);
    // The operands are tested for holding a value, not for being nonzero, so a stored 0 would fail
    // here too.
    EXPECT_FALSE(none.bands[0].min || none.bands[0].max || none.bands[0].mean ||
                 none.bands[0].median || none.bands[0].shareAtOrAboveLimit);
    const std::string json = statisticsJson(none);
    EXPECT_NE(json.find("\"min\":null,\"max\":null,\"max_at\":null,\"mean\":null"),
              std::string::npos)
        << json;

    LoggedTrack one = empty;
    one.records = {at(45, {7}, 3, true)};
    const SurveyStatistics s = surveyStatistics(one, limits);
    EXPECT_EQ(s.records, 1u);
    EXPECT_EQ(s.segments, 1u);
    // A single record has no leg, so the distance is exactly 0, while median and p95 both fall on
    // rank 1.
    EXPECT_EQ(s.distanceM, 0.0);
    EXPECT_EQ(s.bands[0].median, 7.0f);
    EXPECT_EQ(s.bands[0].p95, 7.0f);
    EXPECT_EQ(s.bands[0].shareAtOrAboveLimit, 100.0);
}

TEST(SurveyStatistics, JsonNamesEveryFigure) {
    const std::string json = statisticsJson(surveyStatistics(handTrack(), limits));
    // The pieces are searched for separately, so their order is not checked. The gaps between them
    // leave out coordinates, rms and distances, whose digits are not pinned here. The first range
    // has count 0 because band 0 has no value below 1.
    for (const char* piece :
         {"{\"records\":5,\"segments\":2,\"start\":\"2020-03-05T10:04:00Z\"",
          "\"probe\":\"EZ-4K-72\",\"unit\":\"V/m\",\"bands\":[{\"name\":\"WIDEBAND\",\"limit\":2,"
          "\"count\":5,\"non_finite\":0,\"min\":1,\"max\":5,"
          "\"max_at\":{\"time\":\"2020-03-05T10:04:10Z\",\"lat\":",
          "\"mean\":3.2,",
          "\"median\":3,\"p95\":5,\"at_or_above_limit\":4,"
          "\"share_at_or_above_limit\":80,\"distance_at_or_above_limit_m\":",
          "\"ranges\":[{\"folder\":\"[0 V/m < X \xE2\x89\xA4 0.15 V/m]\",\"colour\":\"#ffffffff\","
          "\"count\":0}",
          "{\"name\":\"UMTS 2140\",\"limit\":1,"})
        EXPECT_NE(json.find(piece), std::string::npos) << piece << "\nin " << json;
}

// The range counts are the placemarks the KML writer puts in each folder of the same track.
TEST(SurveyStatistics, RangeCountsAreTheMapsFolders) {
    for (const LoggedTrack& track :
         {handTrack(), mixedTrack(600, "EZ-4K-72"), mixedTrack(300, "HZ-1K-71", 7)}) {
        const std::array<float, channelSlots> l{2.0f, 1.0f, 0.5f, 6.0f};
        const SurveyStatistics s = surveyStatistics(track, l);
        TempDir dir;
        // surveyStatistics takes no colour levels, so the writer must get the default ones for the
        // folders to match its ranges.
        ASSERT_TRUE(exportKml(dir.file("m.kml"), track, defaultColourLevels(), l));
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(dir.file("m.kml").c_str()));
        std::size_t b = 0;
        // Outer folders are bands and inner ones are ranges, paired with the statistics by
        // position. The ASSERT_LT checks guard the indexing; the equality checks after the loops
        // catch bands or ranges that the map lacks.
        for (pugi::xml_node band : doc.child("kml").child("Document").children("Folder")) {
            ASSERT_LT(b, s.bands.size());
            std::size_t f = 0;
            for (pugi::xml_node folder : band.children("Folder")) {
                ASSERT_LT(f, s.bands[b].ranges.size());
                EXPECT_EQ(s.bands[b].ranges[f].folder, folder.child_value("name"));
                std::size_t placemarks = 0;
                for ([[maybe_unused]] pugi::xml_node p : folder.children("Placemark"))
                    ++placemarks;
                EXPECT_EQ(s.bands[b].ranges[f].count, placemarks)
                    << track.probeName << " band " << b << " folder " << f;
                ++f;
            }
            EXPECT_EQ(f, s.bands[b].ranges.size());
            ++b;
        }
        EXPECT_EQ(b, s.bands.size());
    }
}

// What --stats shows of a band whose values are not all numbers (a dump with a divisor of 0
// gives infinities, and NaN where the count is 0 too): the figures are those of the finite
// values, and non_finite says how many were left out. Limit 2.
TEST(SurveyStatistics, OnlyFiniteValuesCount) {
    const float inf = INFINITY, nan = NAN;
    struct Case {
        const char* what;
        std::vector<float> values;
        const char* json; // the band's figures from "count" to "share_at_or_above_limit"
    };
    // The mixed values appear twice because max_at contains coordinates that are not pinned, so
    // the text is checked on both sides of them. With 1 and 4 left, rms is sqrt(17 / 2), p95 is
    // rank ceil(1.9) = 2, and the share is 1 of 2, not 1 of 5.
    const Case cases[] = {
        {"all infinite",
         {inf, inf, -inf},
         R"("count":0,"non_finite":3,"min":null,"max":null,"max_at":null,"mean":null,)"
         R"("rms":null,"median":null,"p95":null,"at_or_above_limit":0,)"
         R"("share_at_or_above_limit":null)"},
        {"no number at all",
         {nan, nan},
         R"("count":0,"non_finite":2,"min":null,"max":null,"max_at":null,"mean":null,)"
         R"("rms":null,"median":null,"p95":null,"at_or_above_limit":0,)"
         R"("share_at_or_above_limit":null)"},
        {"finite among the others",
         {1, nan, 4, inf, -inf},
         R"("count":2,"non_finite":3,"min":1,"max":4,"max_at":{"time":"2020-03-05T10:04:02Z",)"},
        {"finite among the others, the figures",
         {1, nan, 4, inf, -inf},
         R"("mean":2.5,"rms":2.9154759474226504,"median":1,"p95":4,"at_or_above_limit":1,)"
         R"("share_at_or_above_limit":50)"},
        {"huge and negative",
         {-1e16f, -1e16f},
         R"("count":2,"non_finite":0,"min":-1e+16,"max":-1e+16,)"},
    };
    for (const Case& c : cases) {
        LoggedTrack track;
        track.probeName = "EZ-1K-73";
        track.channelCount = 1;
        // Record i is stamped i seconds, so the time in max_at tells which value was picked: 4 at
        // index 2 gives 10:04:02.
        for (std::size_t i = 0; i < c.values.size(); ++i)
            track.records.push_back(at(45.0 + 0.01 * double(i), {c.values[i]}, int(i), i == 0));
        const SurveyStatistics s = surveyStatistics(track, limits);
        const std::string json = statisticsJson(s);
        EXPECT_NE(json.find(c.json), std::string::npos) << c.what << "\nin " << json;
        // Every record is still a point of the map, in a range of its own.
        std::size_t inRanges = 0;
        // Non-finite values are included here, unlike in count: the five mixed values give 4 in
        // the ranges but a count of 2.
        for (const RangeCount& range : s.bands[0].ranges)
            inRanges += range.count;
        EXPECT_EQ(inRanges, c.values.size() - 1) << c.what << ": all but the segment's opener";
    }
}

// A memory dump whose probe divisor is 0: twenty records, every value infinite. Nothing is at or
// above the limit, and nothing has a figure.
TEST(SurveyStatistics, ADumpWithADivisorOfZeroHasNoFigures) {
    DumpProbe probe;
    // Set before block1 receives the probe.
    probe.divisor = 0.0f;
    DumpBuilder dump;
    dump.block1(probe);
    std::vector<std::pair<double, double>> drive;
    for (int i = 0; i < 20; ++i)
        drive.emplace_back(45.0 + 0.001 * i, 9.0);
    dump.addDrive(drive);
    const LoggedTrack track = fromMemoryDump(dump.bytes());
    const SurveyStatistics s = surveyStatistics(track, limits);
    ASSERT_EQ(s.records, 20u);
    ASSERT_EQ(s.bands.size(), 4u);
    for (const BandStatistics& band : s.bands) {
        EXPECT_EQ(band.count, 0u) << band.name;
        EXPECT_EQ(band.nonFinite, 20u) << band.name;
        EXPECT_FALSE(band.min || band.max || band.mean || band.shareAtOrAboveLimit) << band.name;
        // Positive infinity would compare as above the limit, so values must be tested for being
        // finite before the limit is applied.
        EXPECT_EQ(band.atOrAboveLimit, 0u) << band.name;
    }
}
