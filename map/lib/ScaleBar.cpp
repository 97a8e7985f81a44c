#include "ScaleBar.h"

#include <cmath>
#include <initializer_list>

namespace kestrova {

ScaleBar ScaleBar::fitting(double metresPerPixel, double wantedPixels) {
    const double most = metresPerPixel * wantedPixels;
    if (!std::isfinite(most) || !(metresPerPixel > 0.0) || !(wantedPixels > 0.0))
        return {};
    // log10 of an exact power of ten may land just below it: the next step up is tried too,
    // with a tolerance far below any length a bar shows.
    const double power = std::pow(10.0, std::floor(std::log10(most)));
    const double limit = most * (1.0 + 1e-9);
    double metres = power;
    for (double step : {10.0, 5.0, 2.0, 1.0}) {
        if (step * power <= limit) {
            metres = step * power;
            break;
        }
    }
    return {metres, metres / metresPerPixel};
}

} // namespace kestrova
