#include "Campaign.h"
#include "CampaignStatistics.h"
#include "Sha256.h"
#include "UtmGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

using namespace kestrova;

namespace {

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// A record with a fix at a place in decimal degrees, at 10:00:seconds on 05/03/20.
MeasurementRecord at(double latitude, double longitude, std::array<float, channelSlots> values,
                     FieldUnit unit = VoltPerMetre, int seconds = 0) {
    MeasurementRecord r;
    r.fixValid = true;
    r.values = values;
    r.unit = unit;
    r.latitude = fromDecimalDegrees(latitude, false);
    r.longitude = fromDecimalDegrees(longitude, true);
    r.gpsTime = RecordTime{20, 3, 5, 10, 0, static_cast<float>(seconds)};
    return r;
}

LoggedTrack survey(std::vector<MeasurementRecord> records, int bands = 4,
                   const std::string& probe = "EZ-4K-72") {
    LoggedTrack track;
    track.probeName = probe;
    track.channelCount = static_cast<std::uint8_t>(bands);
    if (!records.empty())
        records.front().segmentStart = true;
    track.records = std::move(records);
    return track;
}

// Every figure of every cell, exactly (floats in hexadecimal), to compare two campaigns.
std::string describe(const std::vector<CampaignCell>& cells) {
    std::string text;
    char line[160];
    for (const CampaignCell& c : cells) {
        std::snprintf(line, sizeof line, "(%lld,%lld) samples %zu surveys %zu\n",
                      static_cast<long long>(c.column), static_cast<long long>(c.row), c.samples,
                      c.surveys);
        text += line;
        for (std::size_t b = 0; b < channelSlots; ++b) {
            if (!c.bands[b]) {
                text += "  -\n";
                continue;
            }
            const BandCellFigures& f = *c.bands[b];
            std::snprintf(line, sizeof line, "  %zu %a %a %a %a %zu\n", f.samples, f.max, f.mean,
                          f.rms, f.p95, f.atOrAbove);
            text += line;
        }
        for (const GeoPoint& p : c.polygon) {
            std::snprintf(line, sizeof line, "  %a %a\n", p.longitude, p.latitude);
            text += line;
        }
    }
    return text;
}

constexpr std::array<float, channelSlots> limits{2.0f, 0.3f, 200.0f, 200.0f};

} // namespace

// The grid's figures were checked by hand against an independent projection (PROJ, EPSG:4326
// to EPSG:32631 and 32731): in zone 31 (central meridian 3 degrees east) near the equator a
// metre is 1 / 111,275 degree of longitude and 1 / 110,530 of latitude, so 0.0002 degrees
// are 22.25 m east and 22.11 m north.
TEST(UtmGrid, ZoneHemisphereAndCellsAsHandChecked) {
    struct Case {
        double latitude, longitude;
        int zone;
        bool north;
    };
    for (const Case& c :
         {Case{0.0, 3.0, 31, true}, Case{-0.0002, 3.0, 31, false}, Case{45.5, 9.25, 32, true},
          Case{-33.9, 18.4, 34, false}, Case{10.0, -180.0, 1, true}, Case{10.0, 180.0, 60, true},
          Case{60.0, 5.9, 31, true}}) {
        const CampaignGrid grid = utmGridAt(50.0, {c.longitude, c.latitude});
        EXPECT_EQ(grid.zone, c.zone) << c.latitude << ", " << c.longitude;
        EXPECT_EQ(grid.north, c.north) << c.latitude << ", " << c.longitude;
        EXPECT_EQ(grid.epsg(), (c.north ? 32600 : 32700) + c.zone);
    }

    struct Place {
        double latitude, longitude;
        double easting, northing; // PROJ's
        std::int64_t column, row;
    };
    const CampaignGrid north = utmGridAt(50.0, {3.0, 0.0});
    for (const Place& p : {
             Place{0.0, 3.0, 500000.0, 0.0, 10000, 0}, // on the south-west corner
             Place{0.0002, 3.0002, 500022.2549926, 22.1060092, 10000, 0},
             Place{-0.0002, 3.0, 500000.0, -22.1060092, 10000, -1}, // the western edge
             Place{0.0002, 2.9998, 499977.7450074, 22.1060092, 9999, 0},
             Place{0.0006, 3.0002, 500022.2549926, 66.3180277, 10000, 1},
             // Zone 32 by its own longitude, projected into the campaign's zone 31.
             Place{0.0002, 6.0001, 833989.6997882, 22.1365532, 16679, 0},
         }) {
        const GridPosition position = gridPosition(north, {p.longitude, p.latitude});
        EXPECT_NEAR(position.easting, p.easting, 1e-6) << p.latitude << ", " << p.longitude;
        EXPECT_NEAR(position.northing, p.northing, 1e-6) << p.latitude << ", " << p.longitude;
        const CellIndex cell = cellIndexOf(north, position);
        EXPECT_EQ(cell.column, p.column) << p.latitude << ", " << p.longitude;
        EXPECT_EQ(cell.row, p.row) << p.latitude << ", " << p.longitude;
    }

    // In the south, the false northing keeps the equator on a cell's edge.
    const CampaignGrid south = utmGridAt(50.0, {3.0, -0.0002});
    for (const Place& p : {Place{-0.0002, 3.0, 500000.0, 9999977.8939908, 10000, 199999},
                           Place{0.0, 3.0, 500000.0, 10000000.0, 10000, 200000},
                           Place{0.0002, 3.0, 500000.0, 10000022.1060092, 10000, 200000}}) {
        const GridPosition position = gridPosition(south, {p.longitude, p.latitude});
        EXPECT_NEAR(position.northing, p.northing, 1e-6) << p.latitude;
        EXPECT_EQ(cellIndexOf(south, position).row, p.row) << p.latitude;
    }
}

TEST(UtmGrid, CellPolygonRunsCounterClockwiseFromTheSouthWestAndCloses) {
    const std::array<GeoPoint, 5> polygon = cellPolygon(utmGridAt(50.0, {3.0, 0.0}), 10000, 0);
    // PROJ's corners of (500000, 0) to (500050, 50).
    const GeoPoint expected[] = {{3.0, 0.0},
                                 {3.000449337377, 0.0},
                                 {3.000449337377, 0.000452365685},
                                 {3.0, 0.000452365685},
                                 {3.0, 0.0}};
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        EXPECT_NEAR(polygon[i].longitude, expected[i].longitude, 1e-11) << i;
        EXPECT_NEAR(polygon[i].latitude, expected[i].latitude, 1e-11) << i;
    }
    EXPECT_EQ(polygon.front().longitude, polygon.back().longitude);
    EXPECT_EQ(polygon.front().latitude, polygon.back().latitude);
}

// Two surveys on a 50 m grid at the equator in zone 31: one with four bands, one whose probe
// measures one band only; records on a cell's corner and edges, one with a value that is no
// number, one in the next UTM zone.
TEST(Campaign, CellsAsHandChecked) {
    Campaign campaign(50.0, limits);
    const LoggedTrack four = survey({
        at(0.0, 3.0, {1.0f, 0.3f, 5.0f, 0.0f}),       // (10000, 0), on its corner
        at(0.0002, 3.0002, {3.0f, 0.1f, 7.0f, 1.0f}), // (10000, 0)
        at(-0.0002, 3.0, {9.0f, 0.2f, 1.0f, 1.0f}),   // (10000, -1), on its edge
        at(0.0002, 6.0001, {4.0f, 0.4f, 1.0f, 1.0f}), // (16679, 0), zone 32's place
    });
    const LoggedTrack one = survey(
        {
            at(0.0001, 3.0001, {2.0f, 9.0f, 9.0f, 9.0f}),        // (10000, 0)
            at(0.0001, 3.00015, {notANumber, 9.0f, 9.0f, 9.0f}), // (10000, 0), no number
            at(0.0002, 2.9998, {0.5f, 9.0f, 9.0f, 9.0f}),        // (9999, 0)
        },
        1, "EZ-1K-10");
    ASSERT_EQ(campaign.add("/surveys/four.txt", sha256Hex("four"), four), std::nullopt);
    ASSERT_EQ(campaign.add("one.bin", sha256Hex("one"), one), std::nullopt);

    EXPECT_EQ(campaign.grid().zone, 31);
    EXPECT_TRUE(campaign.grid().north);
    EXPECT_EQ(campaign.grid().size, 50.0);
    EXPECT_EQ(campaign.bandCount(), 4);
    ASSERT_EQ(campaign.records().size(), 7u);
    EXPECT_EQ(campaign.records()[4].survey, 1u);
    EXPECT_EQ(campaign.records()[4].bandCount, 1);
    EXPECT_EQ(campaign.records()[0].time, "2020-03-05T10:00:00Z");

    const std::vector<CampaignCell> cells = campaign.cells();
    ASSERT_EQ(cells.size(), 4u);
    // In column, then row order.
    EXPECT_EQ(cells[0].column, 9999);
    EXPECT_EQ(cells[1].column, 10000);
    EXPECT_EQ(cells[1].row, -1);
    EXPECT_EQ(cells[2].column, 10000);
    EXPECT_EQ(cells[2].row, 0);
    EXPECT_EQ(cells[3].column, 16679);

    // Both surveys cross (10000, 0): four records, the one-band probe's NaN among them.
    const CampaignCell& shared = cells[2];
    EXPECT_EQ(shared.samples, 4u);
    EXPECT_EQ(shared.surveys, 2u);
    ASSERT_TRUE(shared.bands[0]);
    const BandCellFigures& wideband = *shared.bands[0];
    EXPECT_EQ(wideband.samples, 3u); // 1, 3, 2: the NaN is left out
    EXPECT_EQ(wideband.max, 3.0f);
    EXPECT_DOUBLE_EQ(wideband.mean, 2.0);
    EXPECT_DOUBLE_EQ(wideband.rms, std::sqrt(14.0 / 3.0));
    EXPECT_EQ(wideband.p95, 3.0f);     // rank ceil(0.95 * 3) = 3
    EXPECT_EQ(wideband.atOrAbove, 2u); // 2 and 3 against 2
    // The band the one-band probe lacks has its samples from the other survey only, and
    // 0.3 reaches the limit 0.3 as floats do.
    ASSERT_TRUE(shared.bands[1]);
    EXPECT_EQ(shared.bands[1]->samples, 2u);
    EXPECT_EQ(shared.bands[1]->max, 0.3f);
    EXPECT_EQ(shared.bands[1]->atOrAbove, 1u);
    EXPECT_DOUBLE_EQ(shared.bands[1]->mean,
                     (static_cast<double>(0.3f) + static_cast<double>(0.1f)) / 2);

    // A cell of the one-band survey alone has no figures of the other bands: never a zero.
    const CampaignCell& west = cells[0];
    EXPECT_EQ(west.surveys, 1u);
    ASSERT_TRUE(west.bands[0]);
    EXPECT_EQ(west.bands[0]->max, 0.5f);
    EXPECT_FALSE(west.bands[1]);
    EXPECT_FALSE(west.bands[3]);

    EXPECT_EQ(cells[1].bands[0]->max, 9.0f);
    EXPECT_EQ(cells[3].bands[2]->samples, 1u);

    // The survey's facts, its file named without its folders.
    ASSERT_EQ(campaign.surveys().size(), 2u);
    EXPECT_EQ(campaign.surveys()[0].fileName, "four.txt");
    EXPECT_EQ(campaign.surveys()[0].sha256, sha256Hex("four"));
    EXPECT_EQ(campaign.surveys()[0].records, 4u);
    EXPECT_EQ(campaign.surveys()[0].unit, "V/m");
    EXPECT_EQ(campaign.surveys()[1].probe, "EZ-1K-10");
    EXPECT_GT(campaign.surveys()[0].distanceM, 300000.0); // the drive into the next zone
}

TEST(Campaign, CellWhoseBandHasOnlyValuesThatAreNoNumberHasNoFigures) {
    Campaign campaign(50.0, limits);
    ASSERT_EQ(campaign.add(
                  "a.txt", "a",
                  survey({at(0.0001, 3.0001, {notANumber, infinity, 1.0f, 1.0f}, VoltPerMetre)})),
              std::nullopt);
    const std::vector<CampaignCell> cells = campaign.cells();
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].samples, 1u);
    EXPECT_FALSE(cells[0].bands[0]);
    EXPECT_FALSE(cells[0].bands[1]);
    EXPECT_TRUE(cells[0].bands[2]);
}

TEST(Campaign, SouthernHemisphereFromTheFirstRecordOfTheFirstSurvey) {
    Campaign campaign(50.0, limits);
    ASSERT_EQ(campaign.add("south.txt", "s",
                           survey({at(-0.0002, 3.0, {1, 1, 1, 1}), at(0.0002, 3.0, {2, 2, 2, 2})})),
              std::nullopt);
    EXPECT_FALSE(campaign.grid().north);
    EXPECT_EQ(campaign.grid().epsg(), 32731);
    const std::vector<CampaignCell> cells = campaign.cells();
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].row, 199999);
    EXPECT_EQ(cells[1].row, 200000);
    // The cell north of the equator starts on it.
    EXPECT_NEAR(cells[1].polygon[0].latitude, 0.0, 1e-12);
    EXPECT_NEAR(cells[1].polygon[0].longitude, 3.0, 1e-12);
}

namespace {

// Three surveys in zone 32 crossing each other's cells, on a 20 m grid.
std::vector<LoggedTrack> threeSurveys() {
    std::vector<LoggedTrack> tracks;
    for (int s = 0; s < 3; ++s) {
        std::vector<MeasurementRecord> records;
        for (int i = 0; i < 40; ++i) {
            const double t = i * 0.00005;
            const float v = 0.1f * static_cast<float>((i * 7 + s * 13) % 31);
            records.push_back(at(45.5 + (s == 1 ? t : 0.0004), 9.2 + (s == 1 ? 0.0004 : t),
                                 {v, v * 0.3f, v + 0.01f, 0.7f * v}, VoltPerMetre, i));
        }
        tracks.push_back(survey(std::move(records), s == 2 ? 1 : 4));
    }
    return tracks;
}

} // namespace

TEST(Campaign, CellsDependOnlyOnTheSetOfSurveys) {
    const std::vector<LoggedTrack> tracks = threeSurveys();
    std::array<int, 3> order{0, 1, 2};
    std::string first;
    do {
        Campaign campaign(20.0, limits);
        for (const int i : order)
            ASSERT_EQ(campaign.add("s" + std::to_string(i), std::to_string(i),
                                   tracks[static_cast<std::size_t>(i)]),
                      std::nullopt);
        const std::string cells = describe(campaign.cells());
        if (first.empty()) {
            first = cells;
            ASSERT_NE(campaign.cells().size(), 0u);
            ASSERT_TRUE(std::any_of(campaign.cells().begin(), campaign.cells().end(),
                                    [](const CampaignCell& c) { return c.surveys == 3; }));
        }
        EXPECT_EQ(cells, first) << order[0] << order[1] << order[2];
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(Campaign, RestoredAndAddedEqualsOneRun) {
    const std::vector<LoggedTrack> tracks = threeSurveys();
    Campaign once(20.0, limits);
    for (std::size_t i = 0; i < tracks.size(); ++i)
        ASSERT_EQ(once.add("s" + std::to_string(i), std::to_string(i), tracks[i]), std::nullopt);

    Campaign stored(20.0, limits);
    ASSERT_EQ(stored.add("s0", "0", tracks[0]), std::nullopt);
    ASSERT_EQ(stored.add("s1", "1", tracks[1]), std::nullopt);
    Campaign appended =
        Campaign::restored(stored.grid(), stored.limits(), stored.surveys(), stored.records());
    // A survey the stored campaign holds is refused after the restore too.
    EXPECT_TRUE(appended.add("again", "1", tracks[1]));
    ASSERT_EQ(appended.add("s2", "2", tracks[2]), std::nullopt);

    EXPECT_EQ(describe(appended.cells()), describe(once.cells()));
    EXPECT_EQ(appended.records().size(), once.records().size());
    EXPECT_EQ(appended.surveys().size(), 3u);
    EXPECT_EQ(appended.records().back().survey, 2u);
    EXPECT_EQ(appended.bandCount(), once.bandCount());
}

TEST(Campaign, RefusesWithAMessageNamingTheFileAndChangesNothing) {
    Campaign campaign(50.0, limits);
    ASSERT_EQ(campaign.add("dir/first.txt", "aa", survey({at(45.5, 9.2, {1, 1, 1, 1})})),
              std::nullopt);
    struct Case {
        const char* name;
        std::string sha256;
        LoggedTrack track;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"same", "aa", survey({at(45.6, 9.2, {1, 1, 1, 1})}), {"copy.txt", "first.txt"}},
        {"unit",
         "bb",
         survey({at(45.6, 9.2, {1, 1, 1, 1}, AmperePerMetre)}),
         {"amperes.txt", "A/m", "V/m", "first.txt"}},
        {"empty", "cc", survey({}), {"empty.txt", "no record"}},
    };
    const char* files[] = {"/elsewhere/copy.txt", "amperes.txt", "empty.txt"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::optional<std::string> refusal = campaign.add(files[i], c.sha256, c.track);
        ASSERT_TRUE(refusal) << c.name;
        for (const std::string& word : c.said)
            EXPECT_NE(refusal->find(word), std::string::npos) << c.name << ": " << *refusal;
        EXPECT_EQ(campaign.surveys().size(), 1u) << c.name;
        EXPECT_EQ(campaign.records().size(), 1u) << c.name;
    }
    // An empty first survey fixes no grid.
    Campaign fresh(50.0, limits);
    EXPECT_TRUE(fresh.add("empty.txt", "cc", survey({})));
    EXPECT_EQ(fresh.grid().zone, 0);
    ASSERT_EQ(fresh.add("south.txt", "dd", survey({at(-33.9, 18.4, {1, 1, 1, 1})})), std::nullopt);
    EXPECT_EQ(fresh.grid().epsg(), 32734);
}

TEST(CampaignStatistics, WholeCampaignFiguresAndCellsAtOrAboveTheLimit) {
    Campaign campaign(50.0, {2.0f, 0.3f, 200.0f, 200.0f});
    ASSERT_EQ(campaign.add("a", "a",
                           survey({at(0.0001, 3.0001, {1.0f, 0.3f, 1, 1}),
                                   at(0.0001, 3.0002, {3.0f, 0.3f, 1, 1}),
                                   at(0.0006, 3.0002, {2.0f, 0.1f, 1, 1}),
                                   at(0.0011, 3.0002, {notANumber, 0.1f, 1, 1})})),
              std::nullopt);
    const std::vector<CampaignCell> cells = campaign.cells();
    ASSERT_EQ(cells.size(), 3u);

    // Cell maxima 3, 2 and none; root mean squares 2.24, 2 and none.
    for (const CellColouring colouring : {CellColouring::Max, CellColouring::Rms}) {
        const CampaignStatistics s = campaignStatistics(campaign, cells, colouring);
        EXPECT_EQ(s.surveys, 1u);
        EXPECT_EQ(s.records, 4u);
        EXPECT_EQ(s.cells, 3u);
        ASSERT_EQ(s.bands.size(), 4u);
        const CampaignBandStatistics& wideband = s.bands[0];
        EXPECT_EQ(wideband.name, bandNameTable[0]);
        EXPECT_EQ(wideband.nonFinite, 1u);
        ASSERT_TRUE(wideband.figures);
        EXPECT_EQ(wideband.figures->samples, 3u);
        EXPECT_EQ(wideband.figures->max, 3.0f);
        EXPECT_EQ(wideband.figures->atOrAbove, 2u);
        EXPECT_EQ(wideband.cells, 2u);
        EXPECT_EQ(wideband.cellsAtOrAboveLimit, 2u);
        // Band 2: cell root mean squares sqrt((0.09 + 0.09) / 2) = 0.3 and 0.1 against 0.3:
        // the first reaches it as a float whichever figure colours the map.
        EXPECT_EQ(s.bands[1].cellsAtOrAboveLimit, 1u);
    }
    const std::string json =
        campaignStatisticsJson(campaignStatistics(campaign, cells, CellColouring::Rms));
    EXPECT_EQ(
        json.rfind("{\"surveys\":1,\"records\":4,\"cells\":3,\"grid\":{\"size\":50,\"zone\":31,"
                   "\"hemisphere\":\"north\"},\"colour_by\":\"rms\",\"bands\":[{\"name\":",
                   0),
        0u)
        << json;
}

TEST(Sha256, KnownDigestsWholeAndInPieces) {
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const std::string text = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    Sha256 pieces;
    for (std::size_t i = 0; i < text.size(); i += 5)
        pieces.update(std::string_view(text).substr(i, 5));
    EXPECT_EQ(pieces.hex(), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(sha256Hex(std::string("a\0b", 3)), sha256Hex(std::string("a\0b", 3)));
    EXPECT_NE(sha256Hex(std::string("a\0b", 3)), sha256Hex("a"));
}
