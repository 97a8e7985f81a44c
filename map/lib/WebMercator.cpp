#include "WebMercator.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

constexpr double pi = 3.14159265358979323846;

double radians(double degrees) {
    return degrees * pi / 180.0;
}

double degrees(double radians) {
    return radians * 180.0 / pi;
}

} // namespace

double WebMercator::worldSize(double zoom) {
    return tileSize * std::exp2(zoom);
}

double WebMercator::clampLatitude(double latitude) {
    return std::clamp(latitude, -maximumLatitude, maximumLatitude);
}

double WebMercator::wrapLongitude(double longitude) {
    // fmod is exact, so a longitude far round the world still lands on its own meridian.
    double wrapped = std::fmod(longitude + 180.0, 360.0);
    if (wrapped < 0.0)
        wrapped += 360.0;
    return wrapped - 180.0;
}

WorldPixel WebMercator::toWorld(LonLat place, double zoom) {
    const double size = worldSize(zoom);
    const double phi = radians(clampLatitude(place.latitude));
    // asinh(tan(phi)) is ln(tan(phi) + sec(phi)), without the cancellation near the poles.
    const double mercatorY = std::asinh(std::tan(phi));
    return {(place.longitude + 180.0) / 360.0 * size, (1.0 - mercatorY / pi) / 2.0 * size};
}

LonLat WebMercator::toLonLat(WorldPixel pixel, double zoom) {
    const double size = worldSize(zoom);
    const double latitude = degrees(std::atan(std::sinh(pi * (1.0 - 2.0 * pixel.y / size))));
    return {pixel.x / size * 360.0 - 180.0, clampLatitude(latitude)};
}

double WebMercator::metresPerPixel(double latitude, double zoom) {
    return 2.0 * pi * earthRadius * std::cos(radians(clampLatitude(latitude))) / worldSize(zoom);
}

} // namespace kestrova
