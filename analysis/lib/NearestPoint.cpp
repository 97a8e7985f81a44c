#include "NearestPoint.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrova {

int nearestPointByX(const std::vector<double>& xs, const std::vector<float>& ys, double at) {
    const auto count = static_cast<std::ptrdiff_t>(std::min(xs.size(), ys.size()));
    if (count == 0 || std::isnan(at))
        return -1;
    const auto begin = xs.begin();
    const auto end = begin + count;
    // The nearest x lies at the first x not below `at` or just before it.
    const auto above = std::lower_bound(begin, end, at);
    double nearest = std::numeric_limits<double>::infinity();
    if (above != end)
        nearest = *above - at;
    if (above != begin)
        nearest = std::min(nearest, at - *(above - 1));

    // Equal x lie side by side: the runs at the nearest distance below and above `at`.
    auto from = above, to = above;
    if (above != begin && at - *(above - 1) == nearest)
        from = std::lower_bound(begin, above, *(above - 1));
    if (above != end && *above - at == nearest)
        to = std::upper_bound(above, end, *above);

    std::ptrdiff_t best = from - begin;
    for (auto it = from; it != to; ++it) {
        const std::ptrdiff_t i = it - begin;
        const float y = ys[std::size_t(i)], bestY = ys[std::size_t(best)];
        if (!std::isnan(y) && (std::isnan(bestY) || y > bestY))
            best = i;
    }
    return int(best);
}

} // namespace kestrova
