/*
 * Checks the thinning that reduces a long series to at most two points per column, its lowest and
 * highest. Each test gives a range and a number of columns, adds points in order of distance and
 * compares what points() returns, including its order. The cases cover sparse data, ties, points
 * outside the range, values that are not finite, a range without width and a million points.
 */
#include "ChartThinning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kestrova {
namespace {

// Standard pairs compare with ==, so a whole result can be checked at once, order included.
std::vector<std::pair<double, double>> pairs(const std::vector<ChartPoint>& points) {
    std::vector<std::pair<double, double>> out;
    for (const ChartPoint& p : points)
        out.emplace_back(p.x, p.y);
    return out;
}

TEST(ChartThinning, FewerPointsThanColumnsComeOutUnchanged) {
    // Columns are 0.1 wide and the points 1 apart, so no two share a column and nothing may be
    // dropped.
    ChartThinning chart(0.0, 10.0, 100);
    std::vector<std::pair<double, double>> in;
    for (int i = 0; i <= 10; ++i) {
        in.emplace_back(i, (i * 7) % 5);
        chart.add(i, (i * 7) % 5);
    }
    EXPECT_EQ(pairs(chart.points()), in);
    EXPECT_EQ(chart.added(), 11u);
}

TEST(ChartThinning, EachColumnKeepsItsLowestAndHighestInTheOrderTheyCame) {
    ChartThinning chart(0.0, 3.0, 3);
    // Column 0: the low comes first. Column 1: the high first, and a later equal high
    // does not displace it. Column 2: one point.
    for (auto [x, y] : std::vector<std::pair<double, double>>{{0.1, 3},
                                                              {0.2, 1},
                                                              {0.3, 5},
                                                              {0.4, 2},
                                                              {1.1, 4},
                                                              {1.2, 9},
                                                              {1.3, 0},
                                                              {1.4, 9},
                                                              {2.5, 6}})
        chart.add(x, y);
    // Column 0 gets 3, 1, 5, 2 and keeps 1 and 5; column 1 gets 4, 9, 0, 9 and keeps the first 9,
    // then 0. Order of arrival decides, not low before high.
    const std::vector<std::pair<double, double>> expected = {
        {0.2, 1}, {0.3, 5}, {1.2, 9}, {1.3, 0}, {2.5, 6}};
    EXPECT_EQ(pairs(chart.points()), expected);
}

TEST(ChartThinning, PointsOutsideTheRangeCountInTheNearestColumn) {
    // Two columns of width 1 get two points each, so all four survive as a low and a high, with
    // their own x and not one moved to the edge.
    ChartThinning chart(0.0, 2.0, 2);
    chart.add(-5.0, 1.0);
    chart.add(0.5, 2.0);
    chart.add(2.0, 3.0); // the end belongs to the last column
    chart.add(7.0, 4.0);
    const std::vector<std::pair<double, double>> expected = {
        {-5.0, 1.0}, {0.5, 2.0}, {2.0, 3.0}, {7.0, 4.0}};
    EXPECT_EQ(pairs(chart.points()), expected);
}

TEST(ChartThinning, ValuesThatAreNotNumbersAreLeftOut) {
    ChartThinning chart(0.0, 1.0, 1);
    chart.add(0.1, std::numeric_limits<double>::quiet_NaN());
    chart.add(0.2, 1.0);
    chart.add(0.3, std::numeric_limits<double>::infinity());
    chart.add(0.4, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(pairs(chart.points()), (std::vector<std::pair<double, double>>{{0.2, 1.0}}));
    // Only accepted points are counted: one of the four.
    EXPECT_EQ(chart.added(), 1u);
}

TEST(ChartThinning, AnEmptyRangeOrNoColumnsStillTakesPoints) {
    // Neither a width of zero nor zero columns may lead to a division by zero; both points come
    // out as high and low of a single column.
    ChartThinning single(3.0, 3.0, 0);
    single.add(3.0, 1.5);
    single.add(3.0, 0.5);
    EXPECT_EQ(pairs(single.points()),
              (std::vector<std::pair<double, double>>{{3.0, 1.5}, {3.0, 0.5}}));
    EXPECT_TRUE(ChartThinning(0.0, 1.0, 10).points().empty());
}

TEST(ChartThinning, OneSpikeAndOneDipAmongAMillionPointsAreKept) {
    // About 1667 points fall in each column.
    constexpr std::size_t count = 1000000, columns = 600;
    ChartThinning chart(0.0, double(count - 1), columns);
    for (std::size_t i = 0; i < count; ++i) {
        // The background stays between 0.99 and 1.01, so 50 and -5 are certain to be the extremes
        // of their columns.
        double y = 1.0 + 0.01 * std::sin(double(i) * 0.37);
        if (i == 654321)
            y = 50.0;
        if (i == 123457)
            y = -5.0;
        chart.add(double(i), y);
    }
    const std::vector<ChartPoint> points = chart.points();
    EXPECT_LE(points.size(), 2 * columns);
    EXPECT_GE(points.size(), columns); // every column took points
    int spikes = 0, dips = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0) {
            EXPECT_LE(points[i - 1].x, points[i].x) << "out of order at " << i;
        }
        // A true comparison adds 1. Whole numbers of this size are exact in a double, so == is
        // reliable here.
        spikes += points[i].y == 50.0 && points[i].x == 654321.0;
        dips += points[i].y == -5.0 && points[i].x == 123457.0;
    }
    // Exactly one: the spike is neither lost nor given out twice.
    EXPECT_EQ(spikes, 1);
    EXPECT_EQ(dips, 1);
}

} // namespace
} // namespace kestrova
