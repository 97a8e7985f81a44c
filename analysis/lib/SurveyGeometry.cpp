#include "SurveyGeometry.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

constexpr double degreesToRadians = 3.14159265358979323846 / 180.0;

// multiple * 10^exponent as the double nearest it: a power of ten up to 10^22 is exact, and
// below 1 a correctly rounded division stands in for a product of rounded tenths.
double scaled(int multiple, int exponent) {
    return exponent >= 0 ? multiple * std::pow(10.0, exponent)
                         : multiple / std::pow(10.0, -exponent);
}

// The exponent of the power of ten at or below x (x positive and finite). log10 may land a
// hair to either side of an exact power; the powers themselves settle it.
int decade(double x) {
    int exponent = int(std::floor(std::log10(x)));
    if (scaled(1, exponent) > x)
        --exponent;
    else if (scaled(1, exponent + 1) <= x)
        ++exponent;
    return exponent;
}

NiceStep step(int multiple, int exponent) {
    if (multiple == 10) {
        multiple = 1;
        ++exponent;
    }
    return {scaled(multiple, exponent), std::max(0, -exponent)};
}

} // namespace

double greatCircleMetres(double latitude1, double longitude1, double latitude2, double longitude2) {
    const double phi1 = latitude1 * degreesToRadians, phi2 = latitude2 * degreesToRadians;
    const double dPhi = phi2 - phi1;
    const double dLambda = (longitude2 - longitude1) * degreesToRadians;
    const double a = std::sin(dPhi / 2) * std::sin(dPhi / 2) + std::cos(phi1) * std::cos(phi2) *
                                                                   std::sin(dLambda / 2) *
                                                                   std::sin(dLambda / 2);
    return 2.0 * earthRadiusM * std::asin(std::min(1.0, std::sqrt(a)));
}

NiceStep niceStepAtMost(double x) {
    if (!(x > 0.0) || !std::isfinite(x))
        return {};
    const int exponent = decade(x);
    for (const int multiple : {5, 2}) {
        if (scaled(multiple, exponent) <= x)
            return step(multiple, exponent);
    }
    return step(1, exponent);
}

NiceStep niceStepAtLeast(double x) {
    if (!(x > 0.0) || !std::isfinite(x))
        return {};
    const int exponent = decade(x);
    for (const int multiple : {1, 2, 5}) {
        if (scaled(multiple, exponent) >= x)
            return step(multiple, exponent);
    }
    return step(10, exponent);
}

} // namespace kestrova
