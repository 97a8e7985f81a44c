#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrova {

// A point already projected onto the screen, with the value it shows (NaN: none).
struct ScreenPoint {
    float x = 0.0f;
    float y = 0.0f;
    float value = 0.0f;
};

// Points cut down to what a screen can show: per pixel of the viewport the one with the
// highest value, so a spike is never drawn under the lower values around it. A NaN loses to
// any number; of equal values the later point wins (the newest measurement is on top).
// Points off the viewport are dropped.
//
// The pixels are a flat grid kept between calls, so thinning a survey of 600,000 points is
// one pass over them with no allocation once the grid has its size, and a live point costs
// one look at its pixel.
class PixelThinning {
public:
    // Thins points numbered 0 .. count - 1 for a width x height viewport, replacing what was
    // kept before. Pixel (i, j) holds the points with i <= x < i + 1 and j <= y < j + 1.
    void thin(const ScreenPoint* points, std::size_t count, int width, int height);
    void thin(const std::vector<ScreenPoint>& points, int width, int height) {
        thin(points.data(), points.size(), width, height);
    }
    // One more point, numbered index, later than every point before it. True when it took
    // its pixel.
    bool add(std::size_t index, const ScreenPoint& point);

    // The kept points' numbers, in the order their pixels were first reached (for a drive,
    // about the order driven). A point added later takes the place of the one it beat, or
    // comes last when its pixel was empty: adding points one at a time keeps exactly what
    // thinning them all at once keeps, in the same order.
    const std::vector<std::uint32_t>& kept() const { return kept_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    static constexpr std::uint32_t none = 0xFFFFFFFFu;

    void prepare(int width, int height);

    int width_ = 0;
    int height_ = 0;
    // Per pixel, side by side so one look at memory finds both: the value that holds it
    // (NaN when empty or when the holder has none), and the holder's place in kept_ (none
    // when empty).
    struct Cell {
        float best;
        std::uint32_t slot;
    };
    std::vector<Cell> cells_;
    std::vector<std::uint32_t> touched_; // scratch of thin(): pixels as they are first reached
    std::vector<std::uint32_t> kept_;
    std::vector<std::uint32_t> keptPixels_; // beside kept_: which pixels to clear next time
};

} // namespace kestrova
