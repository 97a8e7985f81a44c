#include "CellOutline.h"
#include "CellFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrova {
namespace {

CampaignCell cellWithCorners(GeoPoint sw, GeoPoint se, GeoPoint ne, GeoPoint nw) {
    CampaignCell cell;
    cell.polygon = {sw, se, ne, nw, sw};
    return cell;
}

void expectRing(const std::vector<GeoPoint>& ring, const std::vector<GeoPoint>& expected) {
    ASSERT_EQ(ring.size(), expected.size());
    for (std::size_t i = 0; i < ring.size(); ++i) {
        EXPECT_EQ(ring[i].longitude, expected[i].longitude) << "position " << i;
        EXPECT_NEAR(ring[i].latitude, expected[i].latitude, 1e-9) << "position " << i;
    }
}

// A cell away from the antimeridian is drawn as its corners stand, in both hemispheres and
// on both sides of Greenwich.
TEST(CellOutline, CellAwayFromTheAntimeridianIsItsOwnRing) {
    for (const CampaignCell& cell : {test::threeCells()[0], test::cellAt(3, 4, -0.0001, 51.47),
                                     test::cellAt(5, 6, 179.99, -16.5)}) {
        const std::vector<std::vector<GeoPoint>> rings = cellOutline(cell);
        ASSERT_EQ(rings.size(), 1u);
        expectRing(rings[0], std::vector<GeoPoint>(cell.polygon.begin(), cell.polygon.end()));
    }
}

// A cell across the antimeridian is cut into a west part up to +180 and an east part from
// -180, each closed and counter-clockwise, meeting at the same latitudes; the corners stay
// as they were.
TEST(CellOutline, CellAcrossTheAntimeridianIsCutThere) {
    const GeoPoint sw{179.9995, 10.0}, se{-179.9995, 10.0001}, ne{-179.9996, 10.0005},
        nw{179.9994, 10.0004};
    const std::vector<std::vector<GeoPoint>> rings = cellOutline(cellWithCorners(sw, se, ne, nw));
    ASSERT_EQ(rings.size(), 2u);
    // The south edge crosses halfway, the north edge four tenths of the way from its east end.
    const double south = 10.00005, north = 10.00046;
    expectRing(rings[0], {sw, {180.0, south}, {180.0, north}, nw, sw});
    expectRing(rings[1], {{-180.0, south}, se, ne, {-180.0, north}, {-180.0, south}});
    EXPECT_EQ(rings[0][1].latitude, rings[1][0].latitude);
    EXPECT_EQ(rings[0][2].latitude, rings[1][3].latitude);
}

// A corner on the antimeridian itself, the rest east of it: one ring, the corner at -180 on
// the side of the others, and no part without an area.
TEST(CellOutline, CornerOnTheAntimeridianGivesNoSliver) {
    const GeoPoint sw{180.0, 10.0}, se{-179.9995, 10.0001}, ne{-179.9996, 10.0005},
        nw{-179.99995, 10.0004};
    const std::vector<std::vector<GeoPoint>> rings = cellOutline(cellWithCorners(sw, se, ne, nw));
    ASSERT_EQ(rings.size(), 1u);
    expectRing(rings[0], {{-180.0, 10.0}, se, ne, nw, {-180.0, 10.0}});
}

} // namespace
} // namespace kestrova
