#pragma once

namespace kestrova {

// A place on the earth in degrees (WGS 84), east and north positive.
struct LonLat {
    double longitude = 0.0;
    double latitude = 0.0;
};

// A point of the world picture at one zoom level: pixels from its top-left corner (180 W,
// 85.05 N), x growing east and y south. The picture is 256 * 2^zoom pixels square.
struct WorldPixel {
    double x = 0.0;
    double y = 0.0;
};

// The spherical Mercator projection of slippy-map tiles (EPSG:3857). Zoom levels may be
// fractional: a view between two tile levels scales the tiles.
class WebMercator {
public:
    static constexpr double tileSize = 256.0;
    // Where the square world ends, north and south.
    static constexpr double maximumLatitude = 85.05112878;
    // The projection's sphere, in metres.
    static constexpr double earthRadius = 6378137.0;

    // Pixels across the whole world.
    static double worldSize(double zoom);
    static double clampLatitude(double latitude);
    // The same meridian in [-180, 180); NaN for what is not a finite number.
    static double wrapLongitude(double longitude);
    // The longitude is not wrapped: 190 E lies one world-width of 10 degrees east of 180 E,
    // so a track that crosses the antimeridian stays one line.
    static WorldPixel toWorld(LonLat place, double zoom);
    // The inverse; y beyond the picture gives the clamped latitude.
    static LonLat toLonLat(WorldPixel pixel, double zoom);
    // Ground metres per pixel along the parallel at the latitude, for a scale bar.
    static double metresPerPixel(double latitude, double zoom);
};

} // namespace kestrova
