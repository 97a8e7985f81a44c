#include "ChartTicks.h"

#include "SurveyGeometry.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {
// Spans and steps come from sums of kilometres and from divisions: a step that is 0.1 for
// the reader may be 0.09999999999999999 here. This much is treated as equal.
constexpr double slack = 1e-9;

// The multiples of ticks.step from `from` to `to`. The loop runs over a count of ticks
// fixed beforehand, never by adding a step to a double: where the ends are so large that a
// step is lost to rounding, that sum would never pass the end.
void fillTicks(ChartTicks& ticks, double from, double to, int maxCount, bool endOnTick) {
    if (!std::isfinite(from) || !std::isfinite(to) || to < from)
        return;
    const double first = std::ceil(from / ticks.step - slack);
    const double last =
        endOnTick ? std::ceil(to / ticks.step - slack) : std::floor(to / ticks.step + slack);
    const double count = last - first + 1.0;
    // One tick more than the steps, and one more for an end raised to a tick.
    if (!(count >= 1.0) || count > double(std::max(1, maxCount)) + 2.0)
        return;
    std::vector<double> values;
    for (long long k = 0; k < static_cast<long long>(count); ++k) {
        const double value = (first + double(k)) * ticks.step;
        if (!values.empty() && !(value > values.back()))
            return;                                   // the doubles cannot tell these ticks apart
        values.push_back(value == 0.0 ? 0.0 : value); // no "-0"
    }
    const double top = endOnTick ? values.back() : to;
    ticks.drawable = top > from && std::isfinite(top - from);
    ticks.values = std::move(values);
}

// The smallest round step that cuts span into at most maxCount steps.
NiceStep tickStep(double span, int maxCount) {
    if (!(span > 0.0) || !std::isfinite(span))
        return {};
    return niceStepAtLeast(span / double(std::max(1, maxCount)) * (1.0 - slack));
}

ChartTicks ticksFor(double from, double to, int maxCount, bool endOnTick) {
    ChartTicks ticks;
    const NiceStep step = tickStep(to - from, maxCount);
    ticks.step = step.value;
    ticks.decimals = step.decimals;
    fillTicks(ticks, from, to, maxCount, endOnTick);
    return ticks;
}

} // namespace

double niceTickStep(double span, int maxCount) {
    return tickStep(span, maxCount).value;
}

ChartTicks chartTicks(double from, double to, int maxCount) {
    return ticksFor(from, to, maxCount, false);
}

ChartTicks chartTicksEndingOnATick(double from, double to, int maxCount) {
    return ticksFor(from, to, maxCount, true);
}

} // namespace kestrova
