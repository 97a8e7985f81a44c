#include "MapView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace kestrova;

namespace {

// Where a place is drawn in a width x height viewport showing the view, the x difference
// taken the short way round the world.
WorldPixel onScreen(const MapView& view, LonLat place, double width, double height) {
    const WorldPixel p = WebMercator::toWorld(place, view.zoom);
    const WorldPixel c = WebMercator::toWorld(view.centre, view.zoom);
    const double size = WebMercator::worldSize(view.zoom);
    double dx = std::fmod(p.x - c.x, size);
    if (dx < -size / 2)
        dx += size;
    if (dx >= size / 2)
        dx -= size;
    return {width / 2 + dx, height / 2 + (p.y - c.y)};
}

// Whether every place lies within the viewport less the margin, with a hair of tolerance.
bool allInside(const MapView& view, const std::vector<LonLat>& places, double width, double height,
               double margin) {
    for (const LonLat& place : places) {
        const WorldPixel p = onScreen(view, place, width, height);
        if (p.x < margin - 1e-6 || p.x > width - margin + 1e-6 || p.y < margin - 1e-6 ||
            p.y > height - margin + 1e-6)
            return false;
    }
    return true;
}

struct FitCase {
    std::string name;
    std::vector<LonLat> places;
    double width;
    double height;
    double margin;
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.name;
}

class MapViewFitTest : public ::testing::TestWithParam<FitCase> {};

} // namespace

TEST_P(MapViewFitTest, ShowsEveryPointAtTheHighestZoomThatDoes) {
    const FitCase& c = GetParam();
    const MapView view = MapView::fitting(c.places, c.width, c.height, c.margin, 0.0, 19.0);
    EXPECT_TRUE(allInside(view, c.places, c.width, c.height, c.margin));
    // A little closer and some point leaves the margin: the fit is tight.
    MapView closer = view;
    closer.zoom += 0.01;
    EXPECT_FALSE(allInside(closer, c.places, c.width, c.height, c.margin));
}

INSTANTIATE_TEST_SUITE_P(
    Surveys, MapViewFitTest,
    ::testing::Values(
        FitCase{"CityDrive", {{12.45, 41.87}, {12.53, 41.91}, {12.49, 41.95}}, 1000, 800, 20},
        FitCase{"TallNarrow", {{9.18, 45.40}, {9.19, 45.60}}, 640, 480, 10},
        FitCase{"SouthernHemisphere", {{174.70, -41.35}, {174.85, -41.20}}, 800, 600, 30},
        // Fiji's survey crosses the antimeridian: fitted across it, not round the world.
        FitCase{"AcrossTheAntimeridian",
                {{179.8, -17.9}, {-179.9, -18.1}, {179.95, -18.0}},
                800,
                600,
                20},
        FitCase{"NoMargin", {{0.0, 0.0}, {1.0, 1.0}}, 300, 300, 0}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return info.param.name; });

TEST(MapViewTest, AcrossTheAntimeridianTheCentreIsOnIt) {
    const MapView view =
        MapView::fitting({{179.5, 0.0}, {-179.5, 0.0}}, 800.0, 600.0, 0.0, 0.0, 19.0);
    EXPECT_NEAR(std::fabs(view.centre.longitude), 180.0, 1e-9);
    // One degree across 800 pixels: zoom log2(800 * 360 / 256) = 10.1.
    EXPECT_NEAR(view.zoom, std::log2(800.0 * 360.0 / 256.0), 1e-9);
}

TEST(MapViewTest, TheCentreIsTheMiddleOfTheProjectedBounds) {
    // Mercator stretches the north: the middle of 0 and 60 N on the map is not 30 N.
    const MapView view = MapView::fitting({{0.0, 0.0}, {10.0, 60.0}}, 500, 500, 0, 0, 19);
    EXPECT_NEAR(view.centre.longitude, 5.0, 1e-9);
    const double y0 = WebMercator::toWorld({0.0, 0.0}, 0).y;
    const double y60 = WebMercator::toWorld({0.0, 60.0}, 0).y;
    EXPECT_NEAR(WebMercator::toWorld(view.centre, 0).y, (y0 + y60) / 2, 1e-9);
    EXPECT_GT(view.centre.latitude, 30.0);
}

TEST(MapViewTest, NothingToFitShowsTheWorldAtTheLeastZoom) {
    const double none = std::numeric_limits<double>::quiet_NaN();
    for (const std::vector<LonLat>& places :
         {std::vector<LonLat>{}, std::vector<LonLat>{{none, 10.0}, {10.0, none}}}) {
        const MapView view = MapView::fitting(places, 800, 600, 20, 2.0, 19.0);
        EXPECT_EQ(view.centre.longitude, 0.0);
        EXPECT_EQ(view.centre.latitude, 0.0);
        EXPECT_EQ(view.zoom, 2.0);
    }
}

TEST(MapViewTest, OnePointIsShownAtTheGreatestZoom) {
    const double none = std::numeric_limits<double>::quiet_NaN();
    const MapView view =
        MapView::fitting({{12.5, 41.9}, {none, none}, {12.5, 41.9}}, 800, 600, 20, 0.0, 17.0);
    EXPECT_NEAR(view.centre.longitude, 12.5, 1e-9);
    EXPECT_NEAR(view.centre.latitude, 41.9, 1e-9);
    EXPECT_EQ(view.zoom, 17.0);
}

TEST(MapViewTest, TheZoomStaysWithinItsLimits) {
    const MapView world =
        MapView::fitting({{-170.0, -80.0}, {170.0, 80.0}, {0.0, 0.0}}, 200, 200, 0, 1.0, 19.0);
    EXPECT_EQ(world.zoom, 1.0);
    const MapView street =
        MapView::fitting({{12.5, 41.9}, {12.50001, 41.90001}}, 800, 600, 0, 0.0, 18.0);
    EXPECT_EQ(street.zoom, 18.0);
}

TEST(MapViewTest, AMarginWiderThanTheViewportIsLeftOut) {
    const std::vector<LonLat> places{{0.0, 0.0}, {1.0, 1.0}};
    const MapView view = MapView::fitting(places, 30, 30, 20, 0, 19);
    EXPECT_TRUE(std::isfinite(view.zoom));
    EXPECT_TRUE(allInside(view, places, 30, 30, 0));
}
