#pragma once

#include "WebMercator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrova {

// The points that can show at one zoom level: of the points on each pixel of the level's
// world grid, the one PixelThinning keeps for it (the highest value, the later of equal
// ones, a number before NaN), by index, ascending. A view whose pixels lie on that grid
// (its origin a whole pixel) thins these few to the same points as all of them, so a large
// survey seen from afar is thinned once per zoom level instead of at every redraw.
//
// places: at zoom 0, where the world is 256 pixels across.
std::vector<std::uint32_t> pixelLevel(const WorldPixel* places, const float* values,
                                      std::size_t count, int zoom);

} // namespace kestrova
