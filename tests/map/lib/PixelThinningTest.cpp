#include "PixelThinning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace kestrova;

namespace {

const float noValue = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

// The rule said plainly, one pixel at a time, to check the fast grid against: the winners
// in the order their pixels were first reached.
std::vector<std::uint32_t> byTheRule(const std::vector<ScreenPoint>& points, int width,
                                     int height) {
    std::map<std::pair<int, int>, std::uint32_t> holder;
    std::vector<std::pair<int, int>> reached;
    for (std::uint32_t i = 0; i < points.size(); ++i) {
        const ScreenPoint& p = points[i];
        if (!(p.x >= 0 && p.x < width && p.y >= 0 && p.y < height))
            continue;
        const std::pair<int, int> pixel{int(std::floor(p.x)), int(std::floor(p.y))};
        auto it = holder.find(pixel);
        if (it == holder.end()) {
            holder.emplace(pixel, i);
            reached.push_back(pixel);
            continue;
        }
        const float held = points[it->second].value;
        const bool wins =
            std::isnan(p.value) ? std::isnan(held) : (std::isnan(held) || p.value >= held);
        if (wins)
            it->second = i;
    }
    std::vector<std::uint32_t> kept;
    for (const auto& pixel : reached)
        kept.push_back(holder[pixel]);
    return kept;
}

// A drive with noisy values: runs of points in one pixel, ties, gaps without a value and
// stretches off the screen.
std::vector<ScreenPoint> drive(std::size_t count, int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> step(-0.7f, 0.7f);
    std::uniform_int_distribution<int> level(0, 9);
    std::vector<ScreenPoint> points;
    float x = width / 2.0f, y = height / 2.0f;
    for (std::size_t i = 0; i < count; ++i) {
        x += step(random);
        y += step(random);
        // Wander past the edges a little, then come back.
        if (x < -5 || x > width + 5)
            x = width / 2.0f;
        if (y < -5 || y > height + 5)
            y = height / 2.0f;
        const int l = level(random);
        points.push_back({x, y, l == 0 ? noValue : float(l) * 0.5f});
    }
    return points;
}

struct ThinCase {
    std::string name;
    std::vector<ScreenPoint> points;
    std::vector<std::uint32_t> kept;
};

void PrintTo(const ThinCase& c, std::ostream* os) {
    *os << c.name;
}

class PixelThinningRuleTest : public ::testing::TestWithParam<ThinCase> {};

} // namespace

TEST_P(PixelThinningRuleTest, KeepsTheRightPointPerPixel) {
    const ThinCase& c = GetParam();
    PixelThinning thinning;
    thinning.thin(c.points, 4, 3);
    EXPECT_EQ(thinning.kept(), c.kept);
    // The same points one at a time give the same.
    PixelThinning live;
    live.thin(nullptr, 0, 4, 3);
    for (std::size_t i = 0; i < c.points.size(); ++i)
        live.add(i, c.points[i]);
    EXPECT_EQ(live.kept(), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PixelThinningRuleTest,
    ::testing::Values(
        ThinCase{"HighestWins", {{1.2f, 1.5f, 1.0f}, {1.9f, 1.1f, 5.0f}, {1.0f, 1.0f, 3.0f}}, {1}},
        ThinCase{"NaNLosesToALaterNumber", {{0.5f, 0.5f, noValue}, {0.5f, 0.5f, -1000.0f}}, {1}},
        ThinCase{"NaNLosesToAnEarlierNumber", {{0.5f, 0.5f, -1000.0f}, {0.5f, 0.5f, noValue}}, {0}},
        ThinCase{"MinusInfinityIsANumber", {{0.5f, 0.5f, -infinity}, {0.5f, 0.5f, noValue}}, {0}},
        ThinCase{"NaNAloneIsKept", {{2.5f, 0.5f, noValue}}, {0}},
        ThinCase{"TieGoesToTheLater", {{0.5f, 0.5f, 2.0f}, {0.7f, 0.2f, 2.0f}}, {1}},
        ThinCase{"TieThenLower", {{0.5f, 0.5f, 2.0f}, {0.7f, 0.2f, 2.0f}, {0.1f, 0.1f, 1.0f}}, {1}},
        ThinCase{"TieOfNaNsGoesToTheLater", {{0.5f, 0.5f, noValue}, {0.6f, 0.6f, noValue}}, {1}},
        // Pixels in the order first reached, each with its winner however late it came.
        ThinCase{"OrderOfFirstReach",
                 {{2.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 1.0f}, {2.5f, 0.5f, 5.0f}, {1.5f, 2.5f, 0.0f}},
                 {2, 1, 3}},
        ThinCase{"PixelEdges",
                 {{0.999f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, {3.999f, 2.999f, 1.0f}},
                 {0, 1, 2}},
        ThinCase{"OffTheViewport",
                 {{-0.01f, 1.0f, 9.0f},
                  {4.0f, 1.0f, 9.0f},
                  {1.0f, 3.0f, 9.0f},
                  {1.0f, -0.5f, 9.0f},
                  {noValue, 1.0f, 9.0f},
                  {1.0f, infinity, 9.0f},
                  {-infinity, 1.0f, 9.0f},
                  {1.5f, 1.5f, 0.0f}},
                 {7}},
        ThinCase{"OffTheViewportDoesNotWin", {{1.5f, 1.5f, 1.0f}, {1.5f, 3.5f, 99.0f}}, {0}},
        ThinCase{"Empty", {}, {}}),
    [](const ::testing::TestParamInfo<ThinCase>& info) { return info.param.name; });

TEST(PixelThinningTest, AgreesWithTheRuleOnALongDrive) {
    const std::vector<ScreenPoint> points = drive(50000, 60, 40, 7);
    PixelThinning thinning;
    thinning.thin(points, 60, 40);
    EXPECT_EQ(thinning.kept(), byTheRule(points, 60, 40));
    EXPECT_GT(thinning.kept().size(), 100u);
}

TEST(PixelThinningTest, LivePointsOnAThinnedSetEqualThinningEverything) {
    const std::vector<ScreenPoint> points = drive(30000, 50, 30, 11);
    PixelThinning live;
    const std::vector<ScreenPoint> firstHalf(points.begin(), points.begin() + 15000);
    live.thin(firstHalf, 50, 30);
    std::size_t taken = 0;
    for (std::size_t i = 15000; i < points.size(); ++i)
        taken += live.add(i, points[i]) ? 1 : 0;
    EXPECT_GT(taken, 0u);

    PixelThinning batch;
    batch.thin(points, 50, 30);
    // The same points, in the same order.
    EXPECT_EQ(live.kept(), batch.kept());
}

TEST(PixelThinningTest, ALivePointTakesThePlaceOfTheOneItBeats) {
    PixelThinning thinning;
    thinning.thin({{0.5f, 0.5f, 1.0f}, {1.5f, 0.5f, 1.0f}, {2.5f, 0.5f, 1.0f}}, 3, 1);
    ASSERT_EQ(thinning.kept(), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_TRUE(thinning.add(3, {1.2f, 0.9f, 2.0f}));
    EXPECT_EQ(thinning.kept(), (std::vector<std::uint32_t>{0, 3, 2}));
    EXPECT_FALSE(thinning.add(4, {1.2f, 0.9f, 1.5f}));
    EXPECT_FALSE(thinning.add(5, {1.2f, 0.9f, noValue}));
    EXPECT_FALSE(thinning.add(6, {3.0f, 0.5f, 99.0f}));
    EXPECT_EQ(thinning.kept(), (std::vector<std::uint32_t>{0, 3, 2}));
}

TEST(PixelThinningTest, AnEarlierThinningLeavesNothingBehind) {
    PixelThinning thinning;
    // High values everywhere first...
    thinning.thin(drive(20000, 40, 30, 3), 40, 30);
    thinning.add(20000, {10.5f, 10.5f, 1000.0f});
    // ...then a low one alone: it must take its pixel, not lose to a ghost of the old set.
    const std::vector<ScreenPoint> again{{10.5f, 10.5f, 0.5f}, {39.5f, 29.5f, noValue}};
    thinning.thin(again, 40, 30);
    EXPECT_EQ(thinning.kept(), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_TRUE(thinning.add(2, {20.5f, 20.5f, noValue}));
    EXPECT_EQ(thinning.kept(), (std::vector<std::uint32_t>{0, 1, 2}));

    // A new viewport size starts afresh as well.
    const std::vector<ScreenPoint> wide = drive(20000, 80, 20, 5);
    thinning.thin(wide, 80, 20);
    EXPECT_EQ(thinning.kept(), byTheRule(wide, 80, 20));
    thinning.thin(again, 40, 30);
    EXPECT_EQ(thinning.kept(), (std::vector<std::uint32_t>{0, 1}));
}

TEST(PixelThinningTest, NoViewportKeepsNothing) {
    PixelThinning thinning;
    thinning.thin({{0.0f, 0.0f, 1.0f}}, 0, 10);
    EXPECT_TRUE(thinning.kept().empty());
    EXPECT_FALSE(thinning.add(1, {0.0f, 0.0f, 1.0f}));
    thinning.thin({{0.0f, 0.0f, 1.0f}}, -5, -5);
    EXPECT_TRUE(thinning.kept().empty());
    EXPECT_EQ(thinning.width(), 0);
}
