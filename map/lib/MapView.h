#pragma once

#include "WebMercator.h"

#include <vector>

namespace kestrova {

// What a map shows: the place at the viewport's centre and the zoom level.
struct MapView {
    LonLat centre;
    double zoom = 0.0;

    // The view of a width x height pixel viewport that shows every point with margin
    // pixels to spare on each side, at the highest zoom that does, within [minimumZoom,
    // maximumZoom]. Points across the antimeridian are fitted across it (the smaller of
    // the two ways round the world). Points that are not numbers are left out; none left
    // gives the whole world's centre at minimumZoom, one point maximumZoom.
    static MapView fitting(const std::vector<LonLat>& points, double width, double height,
                           double margin, double minimumZoom, double maximumZoom);
};

} // namespace kestrova
