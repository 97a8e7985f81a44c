#include "NearestPoint.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace kestrova {
namespace {

const float nanValue = std::numeric_limits<float>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

TEST(NearestPoint, FindsThePointNearestInXWithTiesToTheHigherValue) {
    // Distances along a route: a stop at 2 km logged three values, and 3.5 km lies halfway
    // between 3 and 4.
    const std::vector<double> xs = {0.0, 1.0, 2.0, 2.0, 2.0, 3.0, 4.0, 6.0};
    const std::vector<float> ys = {1.0f, 5.0f, 2.0f, 7.0f, 7.0f, 3.0f, 4.0f, 0.5f};
    struct Case {
        double at;
        int index;
    };
    for (const Case& c : std::vector<Case>{
             {0.0, 0},
             {0.4, 0},
             {0.6, 1},
             {1.0, 1},
             {1.9, 3}, // the stop's highest value, the first of two equal ones
             {2.0, 3},
             {2.4, 3},
             {1.5, 3}, // halfway between 1 km (5) and the stop (7): the higher
             {2.5, 3}, // halfway between the stop (7) and 3 km (3)
             {3.5, 6}, // halfway between 3 (3) and 4 (4)
             {5.0, 6}, // halfway between 4 (4) and 6 (0.5)
             {5.1, 7},
             {-10.0, 0}, // beyond the ends: the end points
             {100.0, 7},
             {-inf, 0},
             {inf, 7},
         }) {
        EXPECT_EQ(nearestPointByX(xs, ys, c.at), c.index) << "at " << c.at;
    }
}

TEST(NearestPoint, AValueThatIsNotANumberLosesTiesButIsFoundAlone) {
    const std::vector<double> xs = {0.0, 1.0, 1.0, 2.0};
    const std::vector<float> ys = {nanValue, nanValue, 0.0f, nanValue};
    EXPECT_EQ(nearestPointByX(xs, ys, 1.0), 2);
    EXPECT_EQ(nearestPointByX(xs, ys, 0.5), 2); // 0 beats both neighbours' NaN
    EXPECT_EQ(nearestPointByX(xs, ys, 0.1), 0);
    EXPECT_EQ(nearestPointByX(xs, ys, 1.9), 3);
}

TEST(NearestPoint, NoPointsOrNoPlaceFindsNothing) {
    EXPECT_EQ(nearestPointByX({}, {}, 1.0), -1);
    EXPECT_EQ(nearestPointByX({1.0}, {}, 1.0), -1);
    EXPECT_EQ(nearestPointByX({1.0}, {2.0f}, std::numeric_limits<double>::quiet_NaN()), -1);
    // Only the points that have both an x and a y count.
    EXPECT_EQ(nearestPointByX({0.0, 1.0, 2.0}, {3.0f, 4.0f}, 2.0), 1);
}

TEST(NearestPoint, ALongStopIsSearchedWhole) {
    // 600,000 values logged at one place with the peak deep inside: binary search finds the
    // place, the peak still wins.
    std::vector<double> xs(600000, 5.0);
    std::vector<float> ys(xs.size(), 1.0f);
    ys[432109] = 9.0f;
    xs.insert(xs.begin(), 0.0);
    ys.insert(ys.begin(), 20.0f);
    EXPECT_EQ(nearestPointByX(xs, ys, 4.0), 432110);
    EXPECT_EQ(nearestPointByX(xs, ys, 2.5), 0); // halfway: 20 beats 9
}

} // namespace
} // namespace kestrova
