#pragma once

#include "CampaignTypes.h"

#include <vector>

namespace kestrova {

// The rings a map draws for a cell, in longitude and latitude: its own five corners, or,
// for a cell across the antimeridian (its corners more than 180 degrees of longitude
// apart, so the short way round crosses it), the two parts cut there, west of it up to
// +180 and east of it from -180, as RFC 7946 (3.1.9) asks: a reader that draws the square
// straight would otherwise stretch it round the globe. Each ring is closed and keeps the
// cell's counter-clockwise order; a part with no area (a corner on the cut) is left out.
std::vector<std::vector<GeoPoint>> cellOutline(const CampaignCell& cell);

} // namespace kestrova
