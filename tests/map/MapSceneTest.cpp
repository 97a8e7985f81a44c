// The map's scene without a window: the points it draws at a view and their ranges, the
// point a position picks, zoom levels that draw what thinning every record draws, and its
// points per range against the survey statistics.
#include "MapScene.h"
#include "LoggedTextParser.h"
#include "MemoryDump.h"
#include "SurveyStatistics.h"
#include "SurveyTracks.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace kestrova {
namespace {

const std::array<float, channelSlots> limits{6.0f, 3.0f, 3.0f, 3.0f};
const float noValue = std::numeric_limits<float>::quiet_NaN();

void classify(MapScene& scene, const std::string& probe, FieldUnit unit,
              const std::array<float, channelSlots>& bandLimits, int bandCount) {
    scene.setRanges(MapScene::rangesOf(probe, unit, bandLimits, bandCount),
                    {QStringLiteral("WIDEBAND"), QStringLiteral("UMTS 2140"),
                     QStringLiteral("DCS 1840"), QStringLiteral("GSM 940")},
                    QString::fromStdString(unitName(unit)),
                    std::vector<float>(bandLimits.begin(), bandLimits.end()));
}

// A view of 200 x 150 pixels at street level, and records placed on its pixels: pixel (x, y)
// holds the places from x to x + 1 and y to y + 1.
constexpr int streetZoom = 17;
const WorldPixel corner = WebMercator::toWorld({9.19, 45.4642}, streetZoom);

MapScene::View streetView() {
    return {streetZoom, std::floor(corner.x), std::floor(corner.y), 200, 150, 1.0};
}

MapRecord onPixel(double x, double y, float value, int segment = 0) {
    const LonLat place = WebMercator::toLonLat(
        {std::floor(corner.x) + x + 0.5, std::floor(corner.y) + y + 0.5}, streetZoom);
    MapRecord r;
    r.longitude = place.longitude;
    r.latitude = place.latitude;
    r.values = {value, value, value, value};
    r.segment = segment;
    return r;
}

struct Placed {
    double x;
    double y;
    float value;
};

// The scene of these records, classified for an electric-field probe, placed at streetView.
MapScene placedScene(const std::vector<Placed>& places) {
    MapScene scene;
    classify(scene, "EF0391", VoltPerMetre, limits, 4);
    std::vector<MapRecord> records;
    for (const Placed& p : places)
        records.push_back(onPixel(p.x, p.y, p.value));
    scene.setRecords(records);
    scene.place(streetView());
    return scene;
}

TEST(MapSceneTest, DrawsEachPixelsHighestValueInItsRange) {
    struct Case {
        const char* what;
        std::vector<Placed> places;
        std::vector<std::uint32_t> drawn;
    } cases[] = {
        {"apart", {{10, 10, 0.1f}, {30, 10, 5.0f}, {50, 10, 7.0f}}, {0, 1, 2}},
        {"one pixel: the highest", {{10, 10, 0.1f}, {10.3, 10.2, 7.0f}, {10.1, 10.4, 5.0f}}, {1}},
        {"one pixel, equal values: the later", {{10, 10, 5.0f}, {10.2, 10.2, 5.0f}}, {1}},
        {"one pixel: a number before no value", {{10, 10, noValue}, {10.2, 10.2, 0.1f}}, {1}},
        {"off the view", {{10, 10, 5.0f}, {-5, 10, 7.0f}, {10, 400, 7.0f}, {200, 10, 7.0f}}, {0}},
        // As a float 175.9999963 would be 176: the point stays in pixel 175, where a higher
        // value takes it, and does not take pixel 176 from a lower one.
        {"just short of a pixel's edge",
         {{175.4999963, 10, 4.5f}, {175.8, 10, 4.0f}, {174.9, 10, 5.0f}},
         {1, 2}},
        {"two pixels of several",
         {{10, 10, 7.0f}, {10.3, 10.3, 0.1f}, {11.1, 10, 0.1f}, {11.4, 10.4, 2.0f}},
         {0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MapScene scene = placedScene(c.places);
        EXPECT_EQ(scene.drawnRecords(), c.drawn);
        EXPECT_EQ(scene.drawnPoints(), int(c.drawn.size()));
        // Counted in the ranges of the points drawn; every record counts among the points.
        const std::size_t ranges = scene.rangeColours().size();
        std::vector<std::size_t> drawn(ranges), all(ranges);
        for (std::uint32_t i : c.drawn)
            ++drawn[std::size_t(scene.rangeOf(c.places[i].value))];
        for (const Placed& p : c.places)
            ++all[std::size_t(scene.rangeOf(p.value))];
        EXPECT_EQ(scene.drawnPerRange(), drawn);
        EXPECT_EQ(scene.pointsPerRange(), all);
    }
}

TEST(MapSceneTest, DrawsItsPointsInTheirColoursIntoAnImage) {
    // A value above the limit on the pixel of a lower one, and one in the lowest range apart.
    MapScene scene = placedScene({{40, 40, 1.0f}, {40.4, 40.4, 7.0f}, {120, 80, 0.1f}});
    QImage image(200, 150, QImage::Format_RGB32);
    image.fill(Qt::black);
    scene.draw(image);
    EXPECT_EQ(image.pixelColor(40, 40), QColor(0xFF, 0x00, 0x00)) << "the highest on top";
    EXPECT_EQ(image.pixelColor(120, 80), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::black)) << "only the route and the dots";

    // Another band: its values against its own limit, 3 V/m.
    ASSERT_TRUE(scene.setBand(1));
    EXPECT_EQ(scene.drawnPoints(), 0) << "placed anew for the band";
    scene.place(streetView());
    image.fill(Qt::black);
    scene.draw(image);
    EXPECT_EQ(image.pixelColor(40, 40), scene.colourOf(7.0f));
    EXPECT_EQ(scene.colourOf(7.0f), QColor(0xFF, 0x00, 0x00));
}

TEST(MapSceneTest, PicksTheNearestPointDrawn) {
    // Record 2 shares record 0's pixel with a lower value: it is not drawn, so not picked.
    const MapScene scene =
        placedScene({{20, 20, 1.0f}, {26, 20, 2.0f}, {20.2, 20.2, 0.5f}, {150, 100, 0.1f}});
    struct Case {
        QPointF at;
        int record;
    } cases[] = {
        {{20.5, 20.5}, 0},   {{22.0, 20.5}, 0},   {{24.0, 20.5}, 1},
        {{26.5, 20.5}, 1},   {{20.5, 28.0}, 0}, // 7.5 pixels away
        {{20.5, 29.0}, -1},                     // 8.5: too far
        {{148.0, 101.0}, 3}, {{100.0, 60.0}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scene.recordAt(c.at), c.record) << c.at.x() << ", " << c.at.y();

    MapScene unplaced = placedScene({{20, 20, 1.0f}});
    unplaced.setRecords({onPixel(20, 20, 1.0f)});
    EXPECT_EQ(unplaced.recordAt({20.5, 20.5}), -1) << "new records are placed before picked";
}

// What thinning every record keeps, the rule said plainly: per pixel of the view, of the
// records whose exact positions lie in it, the highest value, the later of equal ones, a
// number before no value; by record number.
std::vector<std::uint32_t> byTheRule(const MapScene& scene, const MapScene::View& view) {
    std::map<std::pair<double, double>, std::uint32_t> holder;
    const auto valueOf = [&](std::size_t i) {
        return scene.records()[i].values[std::size_t(scene.band())];
    };
    for (std::uint32_t i = 0; i < scene.records().size(); ++i) {
        const QPointF at = scene.screenPosition(int(i), view);
        if (!(at.x() >= 0.0 && at.x() < view.width && at.y() >= 0.0 && at.y() < view.height))
            continue;
        const auto [held, fresh] = holder.try_emplace({std::floor(at.x()), std::floor(at.y())}, i);
        const float before = valueOf(held->second), v = valueOf(i);
        if (!fresh && (std::isnan(v) ? std::isnan(before) : std::isnan(before) || v >= before))
            held->second = i;
    }
    std::vector<std::uint32_t> kept;
    for (const auto& pixel : holder)
        kept.push_back(pixel.second);
    std::sort(kept.begin(), kept.end());
    return kept;
}

TEST(MapSceneTest, ZoomLevelsDrawWhatThinningEveryRecordDraws) {
    // A survey large enough for zoom levels: a wandering drive with stops (runs of points on
    // one spot), values with ties, and the odd value that is no number.
    std::mt19937 random(7);
    std::normal_distribution<double> step(0.0, 0.00004);
    std::uniform_int_distribution<int> level(0, 12);
    std::uniform_int_distribution<int> stop(0, 5);
    const auto next = [&](MapRecord r) {
        if (stop(random) != 0) {
            r.latitude += step(random);
            r.longitude += step(random);
        }
        const int v = level(random);
        const float value = v == 12 ? noValue : 0.5f * float(v);
        r.values = {value, value / 2, value, value};
        return r;
    };
    std::vector<MapRecord> records;
    MapRecord r = onPixel(0, 0, 0.0f);
    for (int i = 0; i < 60000; ++i)
        records.push_back(r = next(r));
    MapScene scene;
    classify(scene, "EF0391", VoltPerMetre, limits, 4);
    scene.setRecords(records);

    const LonLat middle{records.front().longitude, records.front().latitude};
    int levelsUsed = 0;
    for (int zoom : {11, 13, 15, 17}) {
        SCOPED_TRACE(zoom);
        const MapScene::View view = MapScene::View::around(middle, zoom, 320, 240);
        scene.place(view);
        levelsUsed += scene.levelUsed() ? 1 : 0;
        EXPECT_EQ(scene.drawnRecords(), byTheRule(scene, view));
    }
    ASSERT_GE(levelsUsed, 2) << "the far views thin a zoom level's few";

    // Live points drawn into a view thinned from its level, then that level placed anew:
    // both still draw what thinning every record draws.
    const MapScene::View far = MapScene::View::around(middle, 13, 320, 240);
    scene.place(far);
    ASSERT_TRUE(scene.levelUsed());
    QImage image(320, 240, QImage::Format_RGB32);
    scene.draw(image);
    for (int i = 0; i < 300; ++i) {
        scene.appendRecord(r = next(r));
        scene.drawNewest(image);
    }
    EXPECT_EQ(scene.drawnRecords(), byTheRule(scene, far));
    scene.place(far);
    EXPECT_TRUE(scene.levelUsed());
    EXPECT_EQ(scene.drawnRecords(), byTheRule(scene, far));
}

LoggedTrack sample(const std::string& name) {
    std::ifstream in(KESTROVA_SOURCE_DIR "/examples/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".bin") == 0 ? fromMemoryDump(in)
                                                                            : fromText(in);
}

// The map's points per range against the statistics' records per range, band by band: the
// map draws the records that do not open a line of the route, and the statistics' ranges
// count the same records.
void expectTheStatisticsRanges(const LoggedTrack& track,
                               const std::array<float, channelSlots>& bandLimits) {
    const SurveyStatistics statistics = surveyStatistics(track, bandLimits);
    MapScene scene;
    classify(scene, track.probeName,
             track.records.empty() ? UnknownUnit : track.records.front().unit, bandLimits,
             track.channelCount);
    scene.setRecords(MapScene::recordsOf(track));
    ASSERT_EQ(scene.bandCount(), int(statistics.bands.size()));
    ASSERT_GT(scene.records().size(), 0u);
    for (int b = 0; b < scene.bandCount(); ++b) {
        SCOPED_TRACE(statistics.bands[std::size_t(b)].name);
        scene.setBand(b);
        std::vector<std::size_t> counted;
        for (const RangeCount& range : statistics.bands[std::size_t(b)].ranges)
            counted.push_back(range.count);
        EXPECT_EQ(scene.pointsPerRange(), counted);
    }
}

TEST(MapSceneTest, PointsPerRangeAreTheStatisticsRangesOfTheBundledSamples) {
    for (const char* name : {"survey-session.txt", "survey-memory.bin"})
        for (const auto& bandLimits :
             {limits, std::array<float, channelSlots>{2.0f, 1.0f, 1.0f, 1.0f}}) {
            SCOPED_TRACE(name);
            expectTheStatisticsRanges(sample(name), bandLimits);
        }
}

TEST(MapSceneTest, PointsPerRangeAreTheStatisticsRangesOfASurveyWithPauses) {
    // Records 1 to 3 and 4 and 5 at k degrees north and east; 1 and 4 open their lines.
    const LoggedTrack track = test::segmentedSurvey({3, 2});
    expectTheStatisticsRanges(track, limits);
    expectTheStatisticsRanges(test::threeRecordSurvey(), {0.5f, 4.0f, 1.0f, 1.0f});

    // Five degrees apart at zoom 6 every point has a pixel of its own: all drawn.
    MapScene scene;
    classify(scene, track.probeName, track.records.front().unit, limits, track.channelCount);
    scene.setRecords(MapScene::recordsOf(track));
    ASSERT_EQ(scene.records().size(), 3u);
    scene.place(MapScene::View::around({3.0, 3.0}, 6, 800, 800));
    EXPECT_EQ(scene.drawnPoints(), 3);
    EXPECT_EQ(scene.drawnPerRange(), scene.pointsPerRange());
    EXPECT_EQ(scene.records()[1].segment, scene.records()[0].segment);
    EXPECT_NE(scene.records()[2].segment, scene.records()[1].segment) << "the pause parts them";
}

} // namespace
} // namespace kestrova
