#pragma once

#include "CampaignTypes.h"

#include <array>
#include <cstdint>

namespace kestrova {

// The campaign's grid in one UTM zone of WGS 84, projected by GeographicLib. The zone and the
// hemisphere are fixed once, by the campaign's first record, and every record is projected
// into that zone, even one outside it, so that the grid stays one grid of squares.

// The grid of cells of `size` metres in the zone of a place: zone floor((lon + 180) / 6) + 1
// (no local exceptions; 180 degrees east is in zone 60), the northern hemisphere at
// latitude 0 and above.
CampaignGrid utmGridAt(double size, const GeoPoint& place);

// A place's easting and northing in the grid's zone and hemisphere (false easting 500,000 m,
// false northing 10,000,000 m in the south).
struct GridPosition {
    double easting = 0.0;
    double northing = 0.0;
};
GridPosition gridPosition(const CampaignGrid& grid, const GeoPoint& place);

// The cell that holds a position: column floor(easting / size), row floor(northing / size).
struct CellIndex {
    std::int64_t column = 0;
    std::int64_t row = 0;
};
CellIndex cellIndexOf(const CampaignGrid& grid, const GridPosition& position);

// A cell's corners taken back to WGS 84, counter-clockwise from the south-west corner, the
// first repeated at the end.
std::array<GeoPoint, 5> cellPolygon(const CampaignGrid& grid, std::int64_t column,
                                    std::int64_t row);

} // namespace kestrova
