#pragma once

#include <vector>

namespace kestrova {

// The index of the point whose x is nearest to `at` (a click on a chart, in the chart's
// units). Of points equally near, the one with the highest y, so a click on a column of
// stacked points finds its peak; a y that is not a number loses to any number, and of equal
// ones the first wins. xs must not decrease (a distance along the route); points beyond the
// shorter of xs and ys do not count. -1 when there is no point or `at` is not a number.
int nearestPointByX(const std::vector<double>& xs, const std::vector<float>& ys, double at);

} // namespace kestrova
