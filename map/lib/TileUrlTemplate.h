#pragma once

#include "TileId.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrova {

// The address of a tile server's tiles, as tile servers publish it:
//   {z} zoom, {x} column, {y} row from the north, {-y} row from the south (TMS servers),
//   {s} a server letter a, b or c, the same for a tile every time (caches keep working).
// Any other text, braces included, is kept as it is.
class TileUrlTemplate {
public:
    // Longer than any tile server's address (in bytes of UTF-8, which for an address are its
    // characters); a longer text is a mistake or a trap, expanded for every tile.
    static constexpr std::size_t maximumLength = 2048;

    // None unless the text has {z}, {x} and a row ({y} or {-y}), and is at most maximumLength
    // long.
    static std::optional<TileUrlTemplate> fromText(const std::string& text);

    std::string expand(const TileId& tile) const;
    const std::string& text() const { return text_; }

private:
    enum class Field { Literal, Zoom, Column, Row, TmsRow, Server };
    struct Piece {
        Field field = Field::Literal;
        std::string literal;
    };

    std::string text_;
    std::vector<Piece> pieces_;
};

} // namespace kestrova
