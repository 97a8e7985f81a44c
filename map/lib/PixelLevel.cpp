#include "PixelLevel.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace kestrova {

namespace {

// The same rule as PixelThinning: NaN is an empty pixel's mark, so anything takes it.
inline bool takes(float value, float best) {
    return value >= best || best != best;
}

} // namespace

std::vector<std::uint32_t> pixelLevel(const WorldPixel* places, const float* values,
                                      std::size_t count, int zoom) {
    const double scale = std::exp2(zoom);
    const auto keyOf = [&](std::size_t i) {
        const double x = std::floor(places[i].x * scale);
        const double y = std::floor(places[i].y * scale);
        // Off-world and unnumbered places share one key; no view shows them.
        if (!(x >= 0.0 && y >= 0.0 && x < 4294967296.0 && y < 4294967296.0))
            return ~std::uint64_t(0);
        return (std::uint64_t(x) << 32) | std::uint64_t(y);
    };
    struct Best {
        float value;
        std::uint32_t index;
    };
    std::unordered_map<std::uint64_t, Best> pixels;
    pixels.reserve(count / 4 + 16);
    for (std::size_t i = 0; i < count;) {
        // A drive puts runs of consecutive points on one pixel: settled among themselves
        // before the map is reached.
        const std::uint64_t key = keyOf(i);
        Best best{values[i], std::uint32_t(i)};
        std::size_t next = i + 1;
        for (; next < count && keyOf(next) == key; ++next)
            if (takes(values[next], best.value))
                best = {values[next], std::uint32_t(next)};
        i = next;
        if (key == ~std::uint64_t(0))
            continue;
        const auto [at, fresh] = pixels.try_emplace(key, best);
        if (!fresh && takes(best.value, at->second.value))
            at->second = best;
    }
    std::vector<std::uint32_t> level;
    level.reserve(pixels.size());
    for (const auto& pixel : pixels)
        level.push_back(pixel.second.index);
    std::sort(level.begin(), level.end());
    return level;
}

} // namespace kestrova
