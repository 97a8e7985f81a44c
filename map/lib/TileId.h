#pragma once

#include <cstdint>

namespace kestrova {

// One slippy-map tile: zoom level, column from the west and row from the north.
struct TileId {
    int zoom = 0;
    int x = 0;
    int y = 0;

    bool operator==(const TileId& other) const {
        return zoom == other.zoom && x == other.x && y == other.y;
    }
    bool operator!=(const TileId& other) const { return !(*this == other); }

    // One number per tile of zoom 24 and below, for caches and sets.
    std::uint64_t key() const {
        return (std::uint64_t(std::uint32_t(zoom)) << 48) |
               (std::uint64_t(std::uint32_t(x) & 0xFFFFFFu) << 24) |
               (std::uint64_t(std::uint32_t(y) & 0xFFFFFFu));
    }
};

} // namespace kestrova
