/*
 * Projects WGS 84 places onto a grid of square cells and takes cells back to WGS 84. One place
 * fixes the grid's zone and hemisphere; positions projected with that grid are then floored to
 * cell indices. Both directions share the same meridian and false offsets, so polygons match their
 * cells.
 */
#include "UtmGrid.h"

#include <GeographicLib/TransverseMercator.hpp>

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

constexpr double falseEasting = 500000.0;
constexpr double southernFalseNorthing = 10000000.0;

double centralMeridian(int zone) {
    return 6.0 * zone - 183.0;
}

double falseNorthing(const CampaignGrid& grid) {
    return grid.north ? 0.0 : southernFalseNorthing;
}

} // namespace

CampaignGrid utmGridAt(double size, const GeoPoint& place) {
    CampaignGrid grid;
    grid.size = size;
    // Longitude 12.5 gives floor(192.5 / 6) + 1 = 33, central meridian 15.
    const int zone = static_cast<int>(std::floor((place.longitude + 180.0) / 6.0)) + 1;
    // Longitude 180 gives 61, clamped to 60.
    grid.zone = std::clamp(zone, 1, 60);
    grid.north = place.latitude >= 0.0;
    return grid;
}

GridPosition gridPosition(const CampaignGrid& grid, const GeoPoint& place) {
    // UTM's own transverse Mercator (scale 0.9996 on WGS 84), taken with the grid's zone and
    // false northing whatever the place's own zone and hemisphere.
    double x = 0.0, y = 0.0;
    GeographicLib::TransverseMercator::UTM().Forward(centralMeridian(grid.zone), place.latitude,
                                                     place.longitude, x, y);
    return {x + falseEasting, y + falseNorthing(grid)};
}

CellIndex cellIndexOf(const CampaignGrid& grid, const GridPosition& position) {
    // The cast alone would truncate towards zero: easting -10 at size 50 must give column -1, not
    // 0.
    return {static_cast<std::int64_t>(std::floor(position.easting / grid.size)),
            static_cast<std::int64_t>(std::floor(position.northing / grid.size))};
}

std::array<GeoPoint, 5> cellPolygon(const CampaignGrid& grid, std::int64_t column,
                                    std::int64_t row) {
    const auto corner = [&](std::int64_t c, std::int64_t r) {
        GeoPoint p;
        // Reverse expects metres from the central meridian and the equator, so the false offsets
        // come off first.
        GeographicLib::TransverseMercator::UTM().Reverse(
            centralMeridian(grid.zone), static_cast<double>(c) * grid.size - falseEasting,
            static_cast<double>(r) * grid.size - falseNorthing(grid), p.latitude, p.longitude);
        return p;
    };
    const GeoPoint southWest = corner(column, row);
    return {southWest, corner(column + 1, row), corner(column + 1, row + 1),
            corner(column, row + 1), southWest};
}

} // namespace kestrova
