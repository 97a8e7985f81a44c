/*
 * Keeps the highest point per cell of a square grid and coarsens the grid when too many cells are
 * taken. add() files a point under its cell's key and now and then merges the stored cells for
 * good. points() and cellSize() finish the merging on a copy through fitted(), so more points can
 * be added afterwards.
 */
#include "MapThinning.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrova {

namespace {

// No two points share an order number, so there is one winner whatever order the hash map is
// walked in.
bool higher(const MapPoint& a, const MapPoint& b) {
    return a.value > b.value || (a.value == b.value && a.order < b.order);
}

// NaN would break the comparisons here and in the sort of points(), so it becomes minus infinity,
// as does plus infinity.
double ranked(double value) {
    return std::isfinite(value) ? value : -std::numeric_limits<double>::infinity();
}

} // namespace

MapThinning::MapThinning(double cellSize, std::size_t maximumPoints)
    : baseSize_(cellSize > 0.0 && std::isfinite(cellSize) ? cellSize : 1.0),
      maximum_(maximumPoints == 0 ? 1 : maximumPoints) {}

std::uint64_t MapThinning::key(double x, double y) const {
    // Cell numbers of 31 bits: far more than any drawing has, and the clamp keeps the
    // conversion defined for any input.
    const auto cell = [this](double v) {
        const double c = std::floor(v / baseSize_);
        // Written as a negation so that NaN also goes to cell 0.
        if (!(c > 0.0))
            return std::uint64_t(0);
        return std::uint64_t(std::min(c, 2147483647.0)) >> doublings_;
    };
    return (cell(x) << 32) | cell(y);
}

MapThinning::Cells MapThinning::merged(const Cells& cells) {
    Cells out;
    out.reserve(cells.size() / 2 + 1);
    for (const auto& [k, point] : cells) {
        // The column is in the upper 32 bits, the row in the lower; each is halved on its own.
        // Cell (5, 3) becomes (2, 1).
        const std::uint64_t parent = ((k >> 33) << 32) | ((k & 0xFFFFFFFFu) >> 1);
        auto [it, inserted] = out.try_emplace(parent, point);
        if (!inserted && higher(point, it->second))
            it->second = point;
    }
    return out;
}

void MapThinning::add(double x, double y, double value) {
    MapPoint point{x, y, ranked(value), added_++};
    auto [it, inserted] = cells_.try_emplace(key(x, y), point);
    if (!inserted) {
        if (higher(point, it->second))
            it->second = point;
        return;
    }
    // Merging early bounds the memory of a long track; a few times the final count keeps
    // the merging rare.
    if (cells_.size() > 4 * maximum_) {
        // The two steps belong together: key() shifts by doublings_, so new points must find the
        // cells under their merged numbers.
        cells_ = merged(cells_);
        ++doublings_;
    }
}

MapThinning::Cells MapThinning::fitted(double& size) const {
    Cells cells = cells_;
    size = baseSize_ * std::ldexp(1.0, doublings_);
    // This ends because halving brings the cell numbers to 0 in the end, which leaves one cell,
    // and maximum_ is at least 1.
    while (cells.size() > maximum_) {
        cells = merged(cells);
        size *= 2.0;
    }
    return cells;
}

double MapThinning::cellSize() const {
    double size = 0.0;
    fitted(size);
    return size;
}

std::vector<MapPoint> MapThinning::points() const {
    double size = 0.0;
    const Cells cells = fitted(size);
    std::vector<MapPoint> out;
    out.reserve(cells.size());
    for (const auto& entry : cells)
        out.push_back(entry.second);
    std::sort(out.begin(), out.end(), [](const MapPoint& a, const MapPoint& b) {
        return a.value < b.value || (a.value == b.value && a.order < b.order);
    });
    return out;
}

} // namespace kestrova
