#include "TileGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

using namespace kestrova;

namespace {

struct PlaceCase {
    std::string name;
    LonLat where;
    int zoom;
    int x;
    int y;
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class TileAtTest : public ::testing::TestWithParam<PlaceCase> {};

bool holds(const std::vector<TileId>& tiles, const TileId& tile) {
    return std::find(tiles.begin(), tiles.end(), tile) != tiles.end();
}

} // namespace

TEST_P(TileAtTest, FindsTheTileHoldingThePlace) {
    const PlaceCase& c = GetParam();
    const TileId tile = TileGrid::tileAt(c.where, c.zoom);
    EXPECT_EQ(tile.zoom, c.zoom);
    // -1: any column, as long as it is one of the grid's.
    if (c.x >= 0) {
        EXPECT_EQ(tile.x, c.x);
    }
    EXPECT_EQ(tile.y, c.y);
    EXPECT_TRUE(TileGrid::isValid(tile));
}

INSTANTIATE_TEST_SUITE_P(Places, TileAtTest,
                         ::testing::Values(
                             // The web map API's worked example: Chicago at zoom 3 is tile (2, 2).
                             PlaceCase{"ChicagoZoom3", {-87.65, 41.85}, 3, 2, 2},
                             PlaceCase{"ChicagoZoom0", {-87.65, 41.85}, 0, 0, 0},
                             // The example tile of the slippy-map tile-naming pages, 7/63/42, shows
                             // south-east England: London lies in it.
                             PlaceCase{"LondonZoom7", {-0.1278, 51.5074}, 7, 63, 42},
                             // Deeper down, from the published world coordinate (65.6711, 95.1749)
                             // times 2^zoom / 256.
                             PlaceCase{"ChicagoZoom16", {-87.65, 41.85}, 16, 16811, 24364},
                             PlaceCase{"NorthWestCorner", {-180.0, 85.05112878}, 5, 0, 0},
                             PlaceCase{"SouthEastCorner", {179.9999, -85.05}, 5, 31, 31},
                             PlaceCase{"BeyondTheNorthEdge", {10.0, 89.0}, 2, 2, 0},
                             PlaceCase{"BeyondTheSouthEdge", {10.0, -89.0}, 2, 2, 3},
                             PlaceCase{"OnTheAntimeridianEast", {180.0, 0.0}, 4, 0, 8},
                             PlaceCase{"JustWestOfTheAntimeridian", {179.99, 0.0}, 4, 15, 8},
                             PlaceCase{"JustEastOfTheAntimeridian", {-179.99, 0.0}, 4, 0, 8},
                             PlaceCase{"WrappedOnceEast", {181.0, 0.0}, 4, 0, 8},
                             PlaceCase{"WrappedOnceWest", {-181.0, 0.0}, 4, 15, 8},
                             PlaceCase{"WrappedManyTimes", {-87.65 + 3600.0, 41.85}, 3, 2, 2},
                             PlaceCase{"FarRoundTheWorld", {1e300, 0.0}, 3, -1, 4},
                             PlaceCase{"NotANumber", {std::nan(""), 10.0}, 3, 0, 0},
                             PlaceCase{"InfiniteLongitude", {-HUGE_VAL, 10.0}, 3, 0, 0},
                             PlaceCase{"DeepestZoom", {-87.65, 41.85}, 24, 4303821, 6237383}),
                         [](const ::testing::TestParamInfo<PlaceCase>& info) {
                             return info.param.name;
                         });

TEST(TileGridTest, ColumnsWrapRoundTheWorld) {
    EXPECT_EQ(TileGrid::wrapColumn(-1, 3), 7);
    EXPECT_EQ(TileGrid::wrapColumn(8, 3), 0);
    EXPECT_EQ(TileGrid::wrapColumn(-9, 3), 7);
    EXPECT_EQ(TileGrid::wrapColumn(5, 3), 5);
    EXPECT_EQ(TileGrid::wrapColumn(-3, 0), 0);
}

TEST(TileGridTest, TmsRowsCountFromTheSouth) {
    EXPECT_EQ(TileGrid::tmsRow({0, 0, 0}), 0);
    EXPECT_EQ(TileGrid::tmsRow({1, 0, 0}), 1);
    EXPECT_EQ(TileGrid::tmsRow({1, 1, 1}), 0);
    EXPECT_EQ(TileGrid::tmsRow({3, 5, 2}), 5);
    EXPECT_EQ(TileGrid::tmsRow({12, 100, 1500}), 2595);
    // Turning twice gives the row back.
    const TileId tile{16, 16811, 24364};
    EXPECT_EQ(TileGrid::tmsRow({16, 16811, TileGrid::tmsRow(tile)}), 24364);
}

TEST(TileGridTest, OnlyTilesOfTheGridAreValid) {
    EXPECT_TRUE(TileGrid::isValid({0, 0, 0}));
    EXPECT_TRUE(TileGrid::isValid({3, 7, 7}));
    EXPECT_TRUE(TileGrid::isValid({24, (1 << 24) - 1, 0}));
    EXPECT_FALSE(TileGrid::isValid({3, 8, 0}));
    EXPECT_FALSE(TileGrid::isValid({3, 0, 8}));
    EXPECT_FALSE(TileGrid::isValid({3, -1, 0}));
    EXPECT_FALSE(TileGrid::isValid({-1, 0, 0}));
    EXPECT_FALSE(TileGrid::isValid({25, 0, 0}));
}

TEST(TileGridTest, KeysTellTilesApart) {
    const TileId a{3, 1, 2}, b{3, 2, 1}, c{4, 1, 2}, d{24, (1 << 24) - 1, (1 << 24) - 1};
    EXPECT_NE(a.key(), b.key());
    EXPECT_NE(a.key(), c.key());
    EXPECT_NE(d.key(), (TileId{23, (1 << 24) - 1, (1 << 24) - 1}).key());
    EXPECT_EQ(a.key(), (TileId{3, 1, 2}).key());
}

TEST(TileGridTest, AViewportThatFitsTheTilesExactlyCoversNoMore) {
    // Zoom 1 is 512 pixels across: a 512-pixel viewport on its centre is its four tiles; the
    // tiles that only touch its edges are not under it.
    const TileRange range = TileGrid::covering({0.0, 0.0}, 1.0, 512.0, 512.0);
    EXPECT_EQ(range.zoom, 1);
    EXPECT_EQ(range.firstColumn, 0);
    EXPECT_EQ(range.lastColumn, 1);
    EXPECT_EQ(range.firstRow, 0);
    EXPECT_EQ(range.lastRow, 1);
    EXPECT_EQ(range.tiles().size(), 4u);
}

TEST(TileGridTest, AViewAcrossTheAntimeridianTakesTilesFromBothEnds) {
    const TileRange range = TileGrid::covering({180.0, 0.0}, 2.0, 256.0, 256.0);
    EXPECT_EQ(range.firstColumn, -1);
    EXPECT_EQ(range.lastColumn, 0);
    const std::vector<TileId> tiles = range.tiles();
    EXPECT_EQ(tiles.size(), 4u);
    EXPECT_TRUE(holds(tiles, {2, 3, 1}));
    EXPECT_TRUE(holds(tiles, {2, 0, 1}));
    EXPECT_TRUE(holds(tiles, {2, 3, 2}));
    EXPECT_TRUE(holds(tiles, {2, 0, 2}));
}

TEST(TileGridTest, RowsAreClippedToTheWorld) {
    // Zoom 2 is 1024 pixels tall; an 800-pixel viewport on 85 N reaches 400 pixels above the
    // world's top edge, where there are no rows.
    const TileRange north = TileGrid::covering({0.0, 85.0}, 2.0, 256.0, 800.0);
    EXPECT_EQ(north.firstRow, 0);
    EXPECT_EQ(north.lastRow, 1);
    const TileRange south = TileGrid::covering({0.0, -85.0}, 2.0, 256.0, 800.0);
    EXPECT_EQ(south.firstRow, 2);
    EXPECT_EQ(south.lastRow, 3);
}

TEST(TileGridTest, AViewportWiderThanTheWorldFetchesEachTileOnce) {
    const TileRange range = TileGrid::covering({0.0, 0.0}, 0.0, 1000.0, 300.0);
    EXPECT_LT(range.firstColumn, 0);
    EXPECT_GT(range.lastColumn, 0);
    const std::vector<TileId> tiles = range.tiles();
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0], (TileId{0, 0, 0}));
}

TEST(TileGridTest, AFractionalZoomDrawsTheNearestWholeLevelScaled) {
    EXPECT_EQ(TileGrid::tileZoom(2.4), 2);
    EXPECT_EQ(TileGrid::tileZoom(2.6), 3);
    EXPECT_EQ(TileGrid::tileZoom(-1.0), 0);
    EXPECT_EQ(TileGrid::tileZoom(40.0), TileGrid::maximumZoom);
    EXPECT_EQ(TileGrid::tileZoom(std::numeric_limits<double>::quiet_NaN()), 0);
    // Zoom 2.6 shows zoom 3's tiles at 0.76 of their size: a 256-pixel viewport on the
    // world's centre spans 338 of their pixels, two columns.
    const TileRange in = TileGrid::covering({0.0, 0.0}, 2.6, 256.0, 256.0);
    EXPECT_EQ(in.zoom, 3);
    EXPECT_EQ(in.firstColumn, 3);
    EXPECT_EQ(in.lastColumn, 4);
    // Zoom 2.4 shows zoom 2's at 1.32: the same viewport spans 194 of their pixels.
    const TileRange out = TileGrid::covering({0.0, 0.0}, 2.4, 256.0, 256.0);
    EXPECT_EQ(out.zoom, 2);
    EXPECT_EQ(out.firstColumn, 1);
    EXPECT_EQ(out.lastColumn, 2);
}

TEST(TileGridTest, EveryCornerOfTheViewportLiesOnATileOfTheRange) {
    struct View {
        LonLat centre;
        double zoom;
        double width;
        double height;
    };
    for (const View& v :
         {View{{-87.65, 41.85}, 11.3, 1000.0, 800.0}, View{{174.77, -41.29}, 15.8, 640.0, 480.0},
          View{{179.9, 10.0}, 9.0, 333.0, 777.0}, View{{12.5, 41.9}, 4.5, 1920.0, 1080.0}}) {
        SCOPED_TRACE(std::to_string(v.centre.longitude) + " " + std::to_string(v.zoom));
        const TileRange range = TileGrid::covering(v.centre, v.zoom, v.width, v.height);
        const std::vector<TileId> tiles = range.tiles();
        const WorldPixel middle = WebMercator::toWorld(v.centre, v.zoom);
        for (double dx : {-0.5, 0.5})
            for (double dy : {-0.5, 0.5}) {
                // Half a pixel inside each corner.
                const WorldPixel corner{middle.x + dx * (v.width - 1.0),
                                        middle.y + dy * (v.height - 1.0)};
                const LonLat place = WebMercator::toLonLat(corner, v.zoom);
                EXPECT_TRUE(holds(tiles, TileGrid::tileAt(place, range.zoom)))
                    << "corner " << dx << "," << dy;
            }
        // And no more than the viewport can touch.
        const double tilePixels = 256.0 * std::exp2(v.zoom - range.zoom);
        EXPECT_LE(range.lastColumn - range.firstColumn + 1,
                  int(std::ceil(v.width / tilePixels)) + 1);
        EXPECT_LE(range.lastRow - range.firstRow + 1, int(std::ceil(v.height / tilePixels)) + 1);
    }
}

TEST(TileGridTest, NoViewportNoTiles) {
    EXPECT_TRUE(TileGrid::covering({0.0, 0.0}, 3.0, 0.0, 100.0).empty());
    EXPECT_TRUE(TileGrid::covering({0.0, 0.0}, 3.0, 100.0, -1.0).empty());
    EXPECT_TRUE(TileGrid::covering({std::nan(""), 0.0}, 3.0, 100.0, 100.0).empty());
    EXPECT_TRUE(TileGrid::covering({0.0, 0.0}, 3.0, 0.0, 100.0).tiles().empty());
}
