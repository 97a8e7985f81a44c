#include "MapThinning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace kestrova {
namespace {

std::vector<double> values(const std::vector<MapPoint>& points) {
    std::vector<double> out;
    for (const MapPoint& p : points)
        out.push_back(p.value);
    return out;
}

TEST(MapThinning, PointsInCellsOfTheirOwnAreAllKeptLowestFirst) {
    MapThinning map(2.0, 100);
    map.add(1.0, 1.0, 5.0);
    map.add(3.0, 1.0, 1.0);
    map.add(1.0, 3.0, 3.0);
    map.add(9.0, 9.0, 3.0);
    const std::vector<MapPoint> points = map.points();
    EXPECT_EQ(values(points), (std::vector<double>{1.0, 3.0, 3.0, 5.0}));
    // Equal values in the order added.
    EXPECT_EQ(points[1].order, 2u);
    EXPECT_EQ(points[2].order, 3u);
    EXPECT_EQ(points[3].x, 1.0);
    EXPECT_EQ(points[3].y, 1.0);
    EXPECT_EQ(map.cellSize(), 2.0);
}

TEST(MapThinning, ACellKeepsItsHighestPointTheFirstOnATie) {
    MapThinning map(4.0, 100);
    map.add(0.5, 0.5, 1.0);
    map.add(3.5, 3.5, 7.0); // the same cell
    map.add(2.0, 2.0, 7.0); // a tie: the first stays
    map.add(1.0, 1.0, 2.0);
    const std::vector<MapPoint> points = map.points();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].value, 7.0);
    EXPECT_EQ(points[0].x, 3.5);
    EXPECT_EQ(points[0].order, 1u);
    EXPECT_EQ(map.added(), 4u);
}

// Cells merged until few enough are taken: a tie between points of cells that merge still
// goes to the first added, and the cell's side is the first doubling that fits.
TEST(MapThinning, MergedCellsKeepTheFirstOfEqualHighestValues) {
    MapThinning map(1.0, 2);
    map.add(0.5, 0.5, 3.0);
    map.add(3.5, 3.5, 5.0);
    map.add(1.5, 2.5, 5.0); // a tie with the point before, in another cell of side 1 and 2
    map.add(12.5, 12.5, 4.0);
    map.add(13.5, 13.5, 4.0);
    const std::vector<MapPoint> points = map.points();
    EXPECT_EQ(map.cellSize(), 4.0);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].order, 3u);
    EXPECT_EQ(points[1].order, 1u);
}

TEST(MapThinning, ValuesThatAreNotNumbersRankLowestAndNegativePlacesCountAsZero) {
    MapThinning map(1.0, 100);
    map.add(-3.0, -3.0, std::numeric_limits<double>::quiet_NaN());
    map.add(0.5, 0.5, -100.0); // the same cell as (0, 0)
    map.add(5.5, 0.5, std::numeric_limits<double>::infinity());
    const std::vector<MapPoint> points = map.points();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].value, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(points[0].x, 5.5);
    EXPECT_EQ(points[1].value, -100.0);
}

// A grid of 100 x 100 cells of side 1 holding the value of a bumpy surface: whatever the
// merging did, each point that comes out must be the highest of the square it stands for,
// and there must be one per square that holds points.
TEST(MapThinning, MergedCellsHoldTheHighestPointOfTheirSquare) {
    for (std::size_t maximum : {20000u, 2000u, 100u, 1u}) {
        MapThinning map(1.0, maximum);
        auto surface = [](int x, int y) { return std::fmod(x * 37.0 + y * 91.0, 101.0); };
        for (int x = 0; x < 100; ++x)
            for (int y = 0; y < 100; ++y)
                map.add(x + 0.5, y + 0.5, surface(x, y));
        const std::vector<MapPoint> points = map.points();
        const double side = map.cellSize();
        EXPECT_LE(points.size(), maximum) << maximum;
        std::map<std::pair<int, int>, double> highest;
        for (int x = 0; x < 100; ++x)
            for (int y = 0; y < 100; ++y) {
                const auto square = std::make_pair(int((x + 0.5) / side), int((y + 0.5) / side));
                auto [it, inserted] = highest.emplace(square, surface(x, y));
                if (!inserted)
                    it->second = std::max(it->second, surface(x, y));
            }
        EXPECT_EQ(points.size(), highest.size()) << maximum;
        for (const MapPoint& p : points)
            EXPECT_EQ(p.value, (highest[{int(p.x / side), int(p.y / side)}]))
                << maximum << " at " << p.x << "," << p.y;
    }
}

TEST(MapThinning, OneSpikeAmongAMillionPointsIsKeptAndDrawnLast) {
    constexpr std::size_t count = 1000000, maximum = 2000;
    MapThinning map(2.0, maximum);
    for (std::size_t i = 0; i < count; ++i) {
        // A route that winds over a 680 x 500 picture many times.
        const double t = double(i) * 0.001;
        const double x = 340.0 + 330.0 * std::sin(t * 1.3);
        const double y = 250.0 + 240.0 * std::sin(t * 0.7 + 0.4);
        map.add(x, y, i == 777777 ? 99.0 : 1.0 + 0.5 * std::sin(t * 5.0));
    }
    const std::vector<MapPoint> points = map.points();
    ASSERT_FALSE(points.empty());
    EXPECT_LE(points.size(), maximum);
    EXPECT_EQ(points.back().value, 99.0);
    EXPECT_EQ(points.back().order, 777777u);
    EXPECT_EQ(map.added(), count);
}

} // namespace
} // namespace kestrova
