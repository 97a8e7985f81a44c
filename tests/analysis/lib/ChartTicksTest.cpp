#include "ChartTicks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kestrova {
namespace {

TEST(ChartTicks, StepIsTheSmallestOneTwoFiveStepThatFits) {
    struct Case {
        double span;
        int maxCount;
        double step;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : std::vector<Case>{
             {10.0, 10, 1.0},
             {10.0, 5, 2.0},
             {10.0, 4, 5.0}, // 2.5 rounds up to 5, never down to 2 (six steps)
             {10.0, 2, 5.0},
             {10.0, 1, 10.0}, // past 5 comes the next power of ten
             {9.0, 1, 10.0},
             {100.0, 10, 10.0},
             {0.3, 3, 0.1}, // 0.3 / 3 is a hair under 0.1 in binary
             {0.7, 5, 0.2},
             {0.012, 6, 0.002},
             {6.6, 4, 2.0}, // a limit of 6 with its tenth of room on top
             {600000.0, 7, 100000.0},
             {1.0, 0, 1.0}, // no room for ticks still gives a step
             {0.0, 5, 1.0},
             {-3.0, 5, 1.0},
             {nan, 5, 1.0},
             {inf, 5, 1.0},
         }) {
        EXPECT_DOUBLE_EQ(niceTickStep(c.span, c.maxCount), c.step)
            << c.span << " in at most " << c.maxCount << " steps";
    }
}

TEST(ChartTicks, TicksAreTheStepsMultiplesBetweenTheEnds) {
    struct Case {
        double from, to;
        int maxCount;
        std::vector<double> values;
        int decimals;
    };
    for (const Case& c : std::vector<Case>{
             {0.0, 8.8, 5, {0, 2, 4, 6, 8}, 0},
             {0.0, 10.0, 5, {0, 2, 4, 6, 8, 10}, 0}, // an end on a tick is included
             {0.3, 2.9, 6, {0.5, 1.0, 1.5, 2.0, 2.5}, 1},
             {-1.0, 1.0, 4, {-1.0, -0.5, 0.0, 0.5, 1.0}, 1},
             {0.0, 0.3, 3, {0.0, 0.1, 0.2, 0.3}, 1}, // 0.3 is reached despite rounding
             {0.0, 0.05, 5, {0.0, 0.01, 0.02, 0.03, 0.04, 0.05}, 2},
             {1200.0, 4100.0, 3, {2000, 3000, 4000}, 0},
         }) {
        const ChartTicks ticks = chartTicks(c.from, c.to, c.maxCount);
        ASSERT_EQ(ticks.values.size(), c.values.size()) << c.from << " to " << c.to;
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_NEAR(ticks.values[i], c.values[i], 1e-12) << c.from << " to " << c.to;
        EXPECT_EQ(ticks.decimals, c.decimals) << c.from << " to " << c.to;
    }
}

TEST(ChartTicks, ZeroIsNeverNegative) {
    const ChartTicks ticks = chartTicks(-2.0, 2.0, 4);
    ASSERT_EQ(ticks.values.size(), 5u);
    EXPECT_FALSE(std::signbit(ticks.values[2]));
}

TEST(ChartTicks, AnAxisTheWrongWayRoundOrNotANumberHasNoTicks) {
    EXPECT_TRUE(chartTicks(5.0, 1.0, 4).values.empty());
    EXPECT_TRUE(chartTicks(std::numeric_limits<double>::quiet_NaN(), 1.0, 4).values.empty());
    // A single point: its one tick.
    EXPECT_EQ(chartTicks(3.0, 3.0, 4).values, std::vector<double>{3.0});
}

} // namespace
} // namespace kestrova

namespace kestrova {
namespace {

// Axes whose ends the doubles cannot divide into ticks, or can only just: each gives its
// ticks or none at once, and says whether a chart can stand on it.
TEST(ChartTicks, ExtremeAxesFinishAndSayWhetherTheyCanBeDrawn) {
    struct Case {
        const char* what;
        double from, to;
        std::size_t ticks;
        bool drawable;
    };
    const double huge = std::numeric_limits<double>::max();
    for (const Case& c : std::vector<Case>{
             {"ordinary", 0.0, 10.0, 6, true},
             {"a point far out, where adding 1 changes nothing", -1e16, -1e16 + 1.0, 1, false},
             {"a span of 16 at 1e17: steps of 5 are lost to rounding", 1e17, 1e17 + 16.0, 0, false},
             {"wide but finite", -1e300, 1e300, 5, true},
             {"wider than a double holds", -huge, huge, 0, false},
             {"tiny", 0.0, 1e-300, 6, true},
             {"from huge negative values up to zero", -1e16, 0.0, 6, true},
         }) {
        const ChartTicks ticks = chartTicks(c.from, c.to, 5);
        EXPECT_EQ(ticks.values.size(), c.ticks) << c.what;
        EXPECT_EQ(ticks.drawable, c.drawable) << c.what;
        for (std::size_t i = 1; i < ticks.values.size(); ++i)
            EXPECT_LT(ticks.values[i - 1], ticks.values[i]) << c.what;
    }
}

TEST(ChartTicks, AnAxisEndingOnATickHasItsTopAsTheLastTick) {
    const ChartTicks ticks = chartTicksEndingOnATick(0.0, 8.8, 5);
    EXPECT_EQ(ticks.values, (std::vector<double>{0, 2, 4, 6, 8, 10}));
    EXPECT_TRUE(ticks.drawable);
    const ChartTicks onATick = chartTicksEndingOnATick(-1.0, 1.0, 4);
    EXPECT_EQ(onATick.values.back(), 1.0) << "an end on a tick stays";
    EXPECT_FALSE(chartTicksEndingOnATick(-1e16, -1e16, 5).drawable);
}

} // namespace
} // namespace kestrova
