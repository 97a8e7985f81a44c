#include "MapView.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrova {

namespace {

// The shortest run of longitudes, eastwards from west, holding all of them: the circle
// less its widest gap between two neighbours. east may exceed 180.
void longitudeSpan(std::vector<double> longitudes, double& west, double& east) {
    std::sort(longitudes.begin(), longitudes.end());
    // The gap across the antimeridian, from the easternmost round to the westernmost.
    double widest = longitudes.front() + 360.0 - longitudes.back();
    west = longitudes.front();
    east = longitudes.back();
    for (std::size_t i = 1; i < longitudes.size(); ++i) {
        const double gap = longitudes[i] - longitudes[i - 1];
        if (gap > widest) {
            widest = gap;
            west = longitudes[i];
            east = longitudes[i - 1] + 360.0;
        }
    }
}

} // namespace

MapView MapView::fitting(const std::vector<LonLat>& points, double width, double height,
                         double margin, double minimumZoom, double maximumZoom) {
    if (maximumZoom < minimumZoom)
        std::swap(minimumZoom, maximumZoom);
    std::vector<double> longitudes;
    longitudes.reserve(points.size());
    double north = -std::numeric_limits<double>::infinity();
    double south = std::numeric_limits<double>::infinity();
    for (const LonLat& p : points) {
        if (!std::isfinite(p.longitude) || !std::isfinite(p.latitude))
            continue;
        longitudes.push_back(WebMercator::wrapLongitude(p.longitude));
        north = std::max(north, WebMercator::clampLatitude(p.latitude));
        south = std::min(south, WebMercator::clampLatitude(p.latitude));
    }
    if (longitudes.empty())
        return {{0.0, 0.0}, minimumZoom};

    double west = 0.0, east = 0.0;
    longitudeSpan(std::move(longitudes), west, east);
    // Measured at zoom 0, where the world is 256 pixels across.
    const WorldPixel topLeft = WebMercator::toWorld({west, north}, 0.0);
    const WorldPixel bottomRight = WebMercator::toWorld({east, south}, 0.0);
    const WorldPixel middle{(topLeft.x + bottomRight.x) / 2.0, (topLeft.y + bottomRight.y) / 2.0};
    LonLat centre = WebMercator::toLonLat(middle, 0.0);
    centre.longitude = WebMercator::wrapLongitude(centre.longitude);

    // A margin that leaves no room is not kept.
    const double usableWidth = width - 2.0 * margin > 0.0 ? width - 2.0 * margin : width;
    const double usableHeight = height - 2.0 * margin > 0.0 ? height - 2.0 * margin : height;
    const double spanX = bottomRight.x - topLeft.x;
    const double spanY = bottomRight.y - topLeft.y;
    double zoom = maximumZoom;
    if (usableWidth > 0.0 && usableHeight > 0.0) {
        if (spanX > 0.0)
            zoom = std::min(zoom, std::log2(usableWidth / spanX));
        if (spanY > 0.0)
            zoom = std::min(zoom, std::log2(usableHeight / spanY));
    } else {
        zoom = minimumZoom;
    }
    return {centre, std::clamp(zoom, minimumZoom, maximumZoom)};
}

} // namespace kestrova
