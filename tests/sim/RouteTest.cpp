#include "Route.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrova::sim;

namespace {
constexpr double m = Route::metresPerDegree;
}

TEST(Route, DrivesTheLegsInOrderAndBackToTheStart) {
    // A square at the equator, 0.01 degrees a side: four legs of 1113.2 m (the east-west
    // legs a few micrometres shorter off the equator).
    const Route route({{0.0, 0.0}, {0.01, 0.0}, {0.01, 0.01}, {0.0, 0.01}});
    EXPECT_NEAR(route.lapLength(), 4 * 0.01 * m, 1e-3);
    const struct {
        double distance;
        double latitude, longitude, course;
    } cases[] = {
        {0.0, 0.0, 0.0, 0.0},
        {0.5 * 0.01 * m, 0.005, 0.0, 0.0},     // north
        {1.25 * 0.01 * m, 0.01, 0.0025, 90.0}, // east
        {2.5 * 0.01 * m, 0.005, 0.01, 180.0},  // south
        {3.75 * 0.01 * m, 0.0, 0.0025, 270.0}, // west, back to the start
        {4.5 * 0.01 * m, 0.005, 0.0, 0.0},     // second lap
        {-0.5 * 0.01 * m, 0.0, 0.005, 270.0},  // before the start: the end of a lap
    };
    for (const auto& c : cases) {
        const Route::Place p = route.at(c.distance);
        EXPECT_NEAR(p.position.latitude, c.latitude, 1e-9) << c.distance;
        EXPECT_NEAR(p.position.longitude, c.longitude, 1e-9) << c.distance;
        EXPECT_NEAR(p.course, c.course, 1e-9) << c.distance;
    }
}

// Away from the equator a degree of longitude is shorter.
TEST(Route, LongitudeShrinksWithLatitude) {
    const Route route({{60.0, 10.0}, {60.0, 10.02}});
    EXPECT_NEAR(route.lapLength(), 2 * 0.02 * m * 0.5, 1e-6);
    const Route::Place there = route.at(0.01 * m * 0.5);
    EXPECT_NEAR(there.position.longitude, 10.01, 1e-12);
    EXPECT_NEAR(there.course, 90.0, 1e-9);
    EXPECT_NEAR(route.at(route.lapLength() * 0.75).course, 270.0, 1e-9);
}

TEST(Route, WithoutLengthTheVehicleStandsStill) {
    for (const Route& route :
         {Route({}), Route({{45.5, 9.5}}), Route({{45.5, 9.5}, {45.5, 9.5}})}) {
        EXPECT_EQ(route.lapLength(), 0.0);
        const Route::Place p = route.at(1234.0);
        EXPECT_EQ(p.course, 0.0);
        EXPECT_EQ(p.position.latitude, route.waypoints().front().latitude);
    }
    // Repeated waypoints are skipped, not driven as empty legs.
    const Route repeated({{0.0, 0.0}, {0.0, 0.0}, {0.01, 0.0}});
    EXPECT_NEAR(repeated.lapLength(), 2 * 0.01 * m, 1e-6);
    EXPECT_NEAR(repeated.at(0.5 * 0.01 * m).position.latitude, 0.005, 1e-12);
    EXPECT_FALSE(std::isnan(repeated.at(std::nan("")).position.latitude));
}

TEST(Route, DefaultRouteIsATownLoop) {
    const Route route(defaultRoute());
    EXPECT_GT(route.lapLength(), 2000.0);
    EXPECT_LT(route.lapLength(), 5000.0);
    // Closed: the end of a lap is its start.
    const Route::Place end = route.at(route.lapLength() - 1e-9);
    EXPECT_NEAR(end.position.latitude, defaultRoute().front().latitude, 1e-9);
    EXPECT_NEAR(end.position.longitude, defaultRoute().front().longitude, 1e-9);
}
