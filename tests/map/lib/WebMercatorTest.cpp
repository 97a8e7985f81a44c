#include "WebMercator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace kestrova;

namespace {

struct Place {
    std::string name;
    LonLat where;
};

const std::vector<Place> places = {
    {"Chicago", {-87.65, 41.85}},           {"London", {-0.1278, 51.5074}},
    {"Wellington", {174.7762, -41.2865}},   {"NullIsland", {0.0, 0.0}},
    {"NearTheEdgeNorth", {-179.999, 85.0}}, {"NearTheEdgeSouth", {179.999, -85.0}},
};

} // namespace

// The worked example of a web map API's documentation of map and tile coordinates:
// Chicago, 41.85 N 87.65 W, has the world coordinate (65.67111111111113, 95.17492654697409)
// on the 256-pixel world of zoom 0, and is pixel (525, 761) at zoom 3.
TEST(WebMercatorTest, ChicagoLandsOnThePublishedWorldCoordinate) {
    const WorldPixel world = WebMercator::toWorld({-87.65, 41.85}, 0.0);
    EXPECT_NEAR(world.x, 65.67111111111113, 1e-9);
    EXPECT_NEAR(world.y, 95.17492654697409, 1e-9);
    const WorldPixel pixel = WebMercator::toWorld({-87.65, 41.85}, 3.0);
    EXPECT_EQ(std::floor(pixel.x), 525);
    EXPECT_EQ(std::floor(pixel.y), 761);
}

TEST(WebMercatorTest, RoundTripsAtWholeAndFractionalZooms) {
    for (const Place& place : places) {
        for (double zoom : {0.0, 3.5, 12.0, 17.25, 24.0}) {
            SCOPED_TRACE(place.name + " at zoom " + std::to_string(zoom));
            const WorldPixel pixel = WebMercator::toWorld(place.where, zoom);
            const LonLat back = WebMercator::toLonLat(pixel, zoom);
            EXPECT_NEAR(back.longitude, place.where.longitude, 1e-9);
            EXPECT_NEAR(back.latitude, place.where.latitude, 1e-9);
            // And the other way: a pixel survives the trip to degrees within a thousandth.
            const WorldPixel again = WebMercator::toWorld(back, zoom);
            EXPECT_NEAR(again.x, pixel.x, 1e-3);
            EXPECT_NEAR(again.y, pixel.y, 1e-3);
        }
    }
}

TEST(WebMercatorTest, AFractionalZoomScalesTheWorldSmoothly) {
    EXPECT_DOUBLE_EQ(WebMercator::worldSize(0.0), 256.0);
    EXPECT_DOUBLE_EQ(WebMercator::worldSize(10.0), 262144.0);
    EXPECT_NEAR(WebMercator::worldSize(0.5), 256.0 * std::sqrt(2.0), 1e-9);
    const WorldPixel whole = WebMercator::toWorld({-87.65, 41.85}, 3.0);
    const WorldPixel between = WebMercator::toWorld({-87.65, 41.85}, 3.5);
    EXPECT_NEAR(between.x, whole.x * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(between.y, whole.y * std::sqrt(2.0), 1e-9);
}

TEST(WebMercatorTest, LatitudesBeyondTheSquareWorldAreClampedToItsEdges) {
    const double size = WebMercator::worldSize(4.0);
    for (double north : {85.06, 89.0, 90.0, 1e9}) {
        SCOPED_TRACE(north);
        EXPECT_NEAR(WebMercator::toWorld({10.0, north}, 4.0).y, 0.0, 1e-6);
        EXPECT_NEAR(WebMercator::toWorld({10.0, -north}, 4.0).y, size, 1e-6);
    }
    EXPECT_NEAR(WebMercator::toLonLat({0.0, -500.0}, 4.0).latitude, 85.05112878, 1e-12);
    EXPECT_NEAR(WebMercator::toLonLat({0.0, size + 500.0}, 4.0).latitude, -85.05112878, 1e-12);
    EXPECT_DOUBLE_EQ(WebMercator::clampLatitude(-91.0), -WebMercator::maximumLatitude);
    EXPECT_DOUBLE_EQ(WebMercator::clampLatitude(45.0), 45.0);
}

TEST(WebMercatorTest, LongitudesPastTheAntimeridianContinueEastAndWest) {
    // A track from 179 E to 179 W stays one line: 181 E is beyond the world's right edge.
    const double size = WebMercator::worldSize(2.0);
    EXPECT_NEAR(WebMercator::toWorld({180.0, 0.0}, 2.0).x, size, 1e-9);
    EXPECT_NEAR(WebMercator::toWorld({181.0, 0.0}, 2.0).x, size * 361.0 / 360.0, 1e-9);
    EXPECT_NEAR(WebMercator::toWorld({-181.0, 0.0}, 2.0).x, -size / 360.0, 1e-9);
    EXPECT_NEAR(WebMercator::toLonLat({size * 361.0 / 360.0, size / 2}, 2.0).longitude, 181.0,
                1e-9);
}

TEST(WebMercatorTest, LongitudesWrapOntoTheirMeridian) {
    EXPECT_DOUBLE_EQ(WebMercator::wrapLongitude(12.5), 12.5);
    EXPECT_DOUBLE_EQ(WebMercator::wrapLongitude(180.0), -180.0);
    EXPECT_DOUBLE_EQ(WebMercator::wrapLongitude(-180.0), -180.0);
    EXPECT_DOUBLE_EQ(WebMercator::wrapLongitude(190.0), -170.0);
    EXPECT_DOUBLE_EQ(WebMercator::wrapLongitude(-190.0), 170.0);
    EXPECT_DOUBLE_EQ(WebMercator::wrapLongitude(12.5 + 36000.0), 12.5);
    EXPECT_GE(WebMercator::wrapLongitude(1e300), -180.0);
    EXPECT_LT(WebMercator::wrapLongitude(-1e300), 180.0);
    EXPECT_TRUE(std::isnan(WebMercator::wrapLongitude(std::numeric_limits<double>::infinity())));
}

// The zoom-level table of the slippy-map tile-naming pages: metres per pixel on the equator
// 156,543.03 at zoom 0, 38.219 at zoom 12, 0.597 at zoom 18; the distance shrinks with the
// cosine of the latitude.
TEST(WebMercatorTest, MetresPerPixelFollowThePublishedTable) {
    EXPECT_NEAR(WebMercator::metresPerPixel(0.0, 0.0), 156543.03, 0.01);
    EXPECT_NEAR(WebMercator::metresPerPixel(0.0, 12.0), 38.219, 0.001);
    EXPECT_NEAR(WebMercator::metresPerPixel(0.0, 18.0), 0.597, 0.001);
    EXPECT_NEAR(WebMercator::metresPerPixel(60.0, 12.0), 38.2185 / 2.0, 0.001);
    EXPECT_NEAR(WebMercator::metresPerPixel(-60.0, 12.0), 38.2185 / 2.0, 0.001);
    // Half a zoom step in is 1/sqrt(2) of the distance.
    EXPECT_NEAR(WebMercator::metresPerPixel(0.0, 12.5), 38.2185 / std::sqrt(2.0), 0.001);
    // At the pole the clamp keeps it a positive number.
    EXPECT_GT(WebMercator::metresPerPixel(90.0, 12.0), 0.0);
    EXPECT_NEAR(WebMercator::metresPerPixel(90.0, 12.0),
                WebMercator::metresPerPixel(WebMercator::maximumLatitude, 12.0), 1e-12);
}
