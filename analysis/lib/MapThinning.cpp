#include "MapThinning.h"

#include "PixelThinning.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace kestrova {

namespace {

double ranked(double value) {
    return std::isfinite(value) ? value : -std::numeric_limits<double>::infinity();
}

// A value as PixelThinning ranks it: NaN, which loses to any number, for one that is not
// finite.
float pixelValue(double value) {
    if (!std::isfinite(value))
        return std::numeric_limits<float>::quiet_NaN();
    const double most = std::numeric_limits<float>::max();
    return float(std::clamp(value, -most, most));
}

// Cells across a picture at most: a grid of 2048 x 2048 cells takes 32 MiB; a report's map
// has a few hundred across.
constexpr double mostCellsAcross = 2048.0;

int cellsAcross(double length, double side) {
    const double cells = std::ceil(length / side);
    return cells > 1.0 ? int(cells) : 1;
}

// The middle of the cell of a coordinate, on a grid of `cells` cells of side `side`: a float
// that lies well inside its pixel of PixelThinning's grid.
float cellMiddle(double v, double side, int cells) {
    const double c = std::floor(v / side);
    if (!(c > 0.0))
        return 0.5f;
    return float(std::min(c, double(cells - 1))) + 0.5f;
}

} // namespace

MapThinning::MapThinning(double width, double height, double cellSize, std::size_t maximumPoints)
    : width_(width > 0.0 && std::isfinite(width) ? width : 1.0),
      height_(height > 0.0 && std::isfinite(height) ? height : 1.0),
      baseSize_(cellSize > 0.0 && std::isfinite(cellSize) ? cellSize : 1.0),
      maximum_(maximumPoints == 0 ? 1 : maximumPoints) {}

void MapThinning::add(double x, double y, double value) {
    added_.push_back(Added{x, y, pixelValue(value)});
    fit_.reset();
}

const MapThinning::Fit& MapThinning::fitted() const {
    if (fit_)
        return *fit_;
    // The points in the running, latest first: of equal values PixelThinning keeps the later
    // point, the map the earlier, so they are given to it the other way round. At first
    // every point is (and is not listed).
    bool all = true;
    std::vector<std::uint32_t> running;
    PixelThinning thinning;
    double side = std::max({baseSize_, width_ / mostCellsAcross, height_ / mostCellsAcross});
    for (;;) {
        const int columns = cellsAcross(width_, side);
        const int rows = cellsAcross(height_, side);
        // One at a time, so the points are not copied.
        thinning.thin(nullptr, 0, columns, rows);
        const std::size_t count = all ? added_.size() : running.size();
        const auto number = [&](std::size_t i) {
            return all ? std::uint32_t(count - 1 - i) : running[i];
        };
        for (std::size_t i = 0; i < count; ++i) {
            const Added& p = added_[number(i)];
            thinning.add(i, ScreenPoint{cellMiddle(p.x, side, columns), cellMiddle(p.y, side, rows),
                                        p.value});
        }
        std::vector<std::uint32_t> kept;
        kept.reserve(thinning.kept().size());
        for (const std::uint32_t k : thinning.kept())
            kept.push_back(number(k));
        // Latest first again for the next round.
        std::sort(kept.begin(), kept.end(), std::greater<>());
        running = std::move(kept);
        all = false;
        // This ends: a picture of one cell keeps one point.
        if (running.size() <= maximum_)
            break;
        // A cell twice the side holds four of these; the highest of it is the highest of
        // theirs, so only the points kept go on.
        side *= 2.0;
    }
    fit_ = Fit{std::move(running), side};
    return *fit_;
}

double MapThinning::cellSize() const {
    return fitted().cellSize;
}

std::vector<MapPoint> MapThinning::points() const {
    std::vector<MapPoint> out;
    out.reserve(fitted().kept.size());
    for (const std::uint32_t k : fitted().kept) {
        const Added& p = added_[k];
        out.push_back(MapPoint{p.x, p.y, ranked(p.value), k});
    }
    std::sort(out.begin(), out.end(), [](const MapPoint& a, const MapPoint& b) {
        return a.value < b.value || (a.value == b.value && a.order < b.order);
    });
    return out;
}

} // namespace kestrova
