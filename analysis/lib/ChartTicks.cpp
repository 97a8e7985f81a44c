#include "ChartTicks.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {
// Spans and steps come from sums of kilometres and from divisions: a step that is 0.1 for
// the reader may be 0.09999999999999999 here. This much is treated as equal.
constexpr double slack = 1e-9;
} // namespace

double niceTickStep(double span, int maxCount) {
    if (!(span > 0.0) || !std::isfinite(span))
        return 1.0;
    const double raw = span / double(std::max(1, maxCount));
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double multiple : {1.0, 2.0, 5.0}) {
        if (multiple * power >= raw * (1.0 - slack))
            return multiple * power;
    }
    return 10.0 * power;
}

ChartTicks chartTicks(double from, double to, int maxCount) {
    ChartTicks ticks;
    ticks.step = niceTickStep(to - from, maxCount);
    ticks.decimals = std::max(0, -int(std::floor(std::log10(ticks.step) + slack)));
    if (!std::isfinite(from) || !std::isfinite(to) || to < from)
        return ticks;
    // Counted in whole steps, so a long axis does not gather rounding errors tick by tick.
    const double first = std::ceil(from / ticks.step - slack);
    const double last = std::floor(to / ticks.step + slack);
    for (double k = first; k <= last; k += 1.0) {
        const double value = k * ticks.step;
        ticks.values.push_back(value == 0.0 ? 0.0 : value); // no "-0"
    }
    return ticks;
}

} // namespace kestrova
