#include "CellOutline.h"

#include <algorithm>
#include <cstddef>

namespace kestrova {

namespace {

// A corner as given, and its longitude carried on past +180 east of the antimeridian.
struct Corner {
    GeoPoint place;
    double longitude = 0.0;
};

// The part of a convex ring (open) on one side of the antimeridian, cut where its edges
// cross it: the corners as given, and the cuts at +180 in the west part, -180 in the east.
std::vector<GeoPoint> sideOf(const std::vector<Corner>& ring, bool west) {
    const auto inside = [west](const Corner& c) {
        return west ? c.longitude <= 180.0 : c.longitude >= 180.0;
    };
    const auto crossing = [west](const Corner& a, const Corner& b) {
        const double share = (180.0 - a.longitude) / (b.longitude - a.longitude);
        const double latitude = a.place.latitude + share * (b.place.latitude - a.place.latitude);
        return GeoPoint{west ? 180.0 : -180.0, latitude};
    };
    std::vector<GeoPoint> part;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Corner& previous = ring[(i + ring.size() - 1) % ring.size()];
        const Corner& current = ring[i];
        if (inside(current) != inside(previous))
            part.push_back(crossing(previous, current));
        if (current.longitude == 180.0)
            part.push_back(GeoPoint{west ? 180.0 : -180.0, current.place.latitude});
        else if (inside(current))
            part.push_back(current.place);
    }
    return part;
}

// Twice the signed area of an open ring, in square degrees (the shoelace formula).
double doubleArea(const std::vector<GeoPoint>& ring) {
    double sum = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const GeoPoint& a = ring[i];
        const GeoPoint& b = ring[(i + 1) % ring.size()];
        sum += a.longitude * b.latitude - b.longitude * a.latitude;
    }
    return sum;
}

} // namespace

std::vector<std::vector<GeoPoint>> cellOutline(const CampaignCell& cell) {
    const auto [west, east] = std::minmax_element(
        cell.polygon.begin(), cell.polygon.end(),
        [](const GeoPoint& a, const GeoPoint& b) { return a.longitude < b.longitude; });
    const std::vector<GeoPoint> whole(cell.polygon.begin(), cell.polygon.end());
    if (east->longitude - west->longitude <= 180.0)
        return {whole};

    // The corners east of the cut carry on past +180, so the square is whole again.
    std::vector<Corner> ring;
    for (std::size_t i = 0; i + 1 < cell.polygon.size(); ++i) {
        const GeoPoint& p = cell.polygon[i];
        ring.push_back({p, p.longitude < 0.0 ? p.longitude + 360.0 : p.longitude});
    }
    std::vector<std::vector<GeoPoint>> parts;
    for (const bool westPart : {true, false}) {
        std::vector<GeoPoint> part = sideOf(ring, westPart);
        if (part.size() < 3 || doubleArea(part) == 0.0)
            continue;
        part.push_back(part.front());
        parts.push_back(std::move(part));
    }
    // No part with an area: nothing better to draw than the corners as they are.
    if (parts.empty())
        parts.push_back(whole);
    return parts;
}

} // namespace kestrova
