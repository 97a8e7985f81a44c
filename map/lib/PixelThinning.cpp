#include "PixelThinning.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kestrova {

namespace {

constexpr float empty = std::numeric_limits<float>::quiet_NaN();

// Whether value takes a pixel held by best. Written so one test covers every case: an empty
// pixel holds NaN, so anything takes it; a NaN value takes only a NaN's pixel; equal values
// go to the newcomer. Both comparisons are always made (| rather than ||): which point wins
// is as good as random, and a branch on it would often be mispredicted.
inline bool takes(float value, float best) {
    return (int(value >= best) | int(best != best)) != 0;
}

// a where mask is all ones, b where it is all zeros: a choice without a branch.
inline std::uint32_t pick(std::uint32_t mask, std::uint32_t a, std::uint32_t b) {
    return (a & mask) | (b & ~mask);
}

inline float pick(std::uint32_t mask, float a, float b) {
    std::uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    const std::uint32_t chosen = pick(mask, x, y);
    float out;
    std::memcpy(&out, &chosen, sizeof out);
    return out;
}

// The pixel of a point in a grid right x bottom pixels; false off the grid. Written so that
// a NaN coordinate fails too.
inline bool pixelIn(const ScreenPoint& point, float right, float bottom, std::size_t stride,
                    std::size_t& pixel) {
    if (!(point.x >= 0.0f && point.x < right && point.y >= 0.0f && point.y < bottom))
        return false;
    pixel = std::size_t(std::uint32_t(point.y)) * stride + std::uint32_t(point.x);
    return true;
}

} // namespace

void PixelThinning::prepare(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        cells_.assign(std::size_t(width) * std::size_t(height), Cell{empty, none});
    } else {
        // Only the pixels taken last time are cleared: far fewer than the grid when zoomed in.
        for (std::uint32_t pixel : keptPixels_)
            cells_[pixel] = Cell{empty, none};
    }
    kept_.clear();
    keptPixels_.clear();
}

void PixelThinning::thin(const ScreenPoint* points, std::size_t count, int width, int height) {
    prepare(width, height);
    // Numbers must stay clear of the empty mark.
    count = std::min<std::size_t>(count, none - 1);
    if (touched_.size() < count)
        touched_.resize(count);
    // Held in locals: the stores into the grid might otherwise alias the members, and they
    // would be read again for every point.
    Cell* const cells = cells_.data();
    std::uint32_t* const touched = touched_.data();
    const float right = float(width_);
    const float bottom = float(height_);
    const std::size_t stride = std::size_t(width_);

    // Every pixel ends up holding its winner's number, and every pixel is noted when a point
    // first reaches it.
    std::size_t taken = 0;
    for (std::size_t i = 0; i < count;) {
        const ScreenPoint point = points[i];
        std::size_t pixel;
        if (!pixelIn(point, right, bottom, stride, pixel)) {
            ++i;
            continue;
        }
        // Points in a row on one pixel (a drive seen from afar puts many consecutive fixes on
        // one) are settled among themselves first, by the same rule, so the grid, far larger
        // than the cache, is reached once per run. The outcome is the same as one by one.
        float best = point.value;
        std::uint32_t winner = std::uint32_t(i);
        std::size_t next = i + 1;
        for (std::size_t same; next < count; ++next) {
            if (!pixelIn(points[next], right, bottom, stride, same) || same != pixel)
                break;
            const std::uint32_t wins = 0u - std::uint32_t(takes(points[next].value, best));
            best = pick(wins, points[next].value, best);
            winner = pick(wins, std::uint32_t(next), winner);
        }
        i = next;
        Cell& cell = cells[pixel];
        // Noted without a branch too: written every time, counted only for a new pixel.
        touched[taken] = std::uint32_t(pixel);
        taken += cell.slot == none ? 1 : 0;
        const std::uint32_t wins = 0u - std::uint32_t(takes(best, cell.best));
        cell.best = pick(wins, best, cell.best);
        cell.slot = pick(wins, winner, cell.slot);
    }
    // The winners in the order their pixels were reached; each pixel then holds its winner's
    // place in kept_ instead of its number, as add() expects.
    kept_.resize(taken);
    keptPixels_.assign(touched, touched + taken);
    for (std::size_t k = 0; k < taken; ++k) {
        Cell& cell = cells[touched[k]];
        kept_[k] = cell.slot;
        cell.slot = std::uint32_t(k);
    }
}

bool PixelThinning::add(std::size_t index, const ScreenPoint& point) {
    std::size_t pixel;
    if (index >= none || !pixelIn(point, float(width_), float(height_), std::size_t(width_), pixel))
        return false;
    Cell& cell = cells_[pixel];
    if (!takes(point.value, cell.best))
        return false;
    cell.best = point.value;
    if (cell.slot == none) {
        cell.slot = std::uint32_t(kept_.size());
        kept_.push_back(std::uint32_t(index));
        keptPixels_.push_back(std::uint32_t(pixel));
    } else {
        kept_[cell.slot] = std::uint32_t(index);
    }
    return true;
}

} // namespace kestrova
