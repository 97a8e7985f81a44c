#pragma once

#include <vector>

namespace kestrova {

// The tick marks of one chart axis, at steps a reader takes in at a glance: 1, 2 or 5 times
// a power of ten.
struct ChartTicks {
    double step = 1.0;
    // Decimals that tell neighbouring ticks apart (0.5 needs one, 20 none).
    int decimals = 0;
    // Every multiple of step between the axis's ends, the ends included.
    std::vector<double> values;
    // Whether a chart can stand on the axis: both ends are finite, the second above the
    // first, and the ticks are numbers a double tells apart. An axis from -1e16 to -1e16 + 1
    // is not: at that size a step of 1 is lost to rounding. Such an axis has no ticks.
    bool drawable = false;
};

// The smallest 1-2-5 step that cuts span into at most maxCount steps. 1 for a span that is
// empty or not a number, which no axis should have.
double niceTickStep(double span, int maxCount);

// Ticks for an axis from `from` to `to` with at most maxCount steps between its ends. The
// ticks are counted in whole steps, so however the ends lie, at most maxCount + 1 come out.
ChartTicks chartTicks(double from, double to, int maxCount);

// The same for an axis whose top is raised to the first tick at or above `to`, so that the
// last tick marks the top (values.back() when drawable).
ChartTicks chartTicksEndingOnATick(double from, double to, int maxCount);

} // namespace kestrova
