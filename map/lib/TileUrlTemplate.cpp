#include "TileUrlTemplate.h"

#include "TileGrid.h"

#include <array>
#include <string_view>
#include <utility>

namespace kestrova {

std::optional<TileUrlTemplate> TileUrlTemplate::fromText(const std::string& text) {
    static const std::array<std::pair<const char*, Field>, 5> names{{{"{z}", Field::Zoom},
                                                                     {"{x}", Field::Column},
                                                                     {"{y}", Field::Row},
                                                                     {"{-y}", Field::TmsRow},
                                                                     {"{s}", Field::Server}}};
    if (text.size() > maximumLength)
        return std::nullopt;
    TileUrlTemplate result;
    result.text_ = text;
    bool zoom = false, column = false, row = false;
    std::string literal;
    std::size_t i = 0;
    while (i < text.size()) {
        bool matched = false;
        if (text[i] == '{') {
            for (const auto& [name, field] : names) {
                const std::string_view n(name);
                if (text.compare(i, n.size(), n) != 0)
                    continue;
                if (!literal.empty())
                    result.pieces_.push_back({Field::Literal, std::move(literal)});
                literal.clear();
                result.pieces_.push_back({field, {}});
                zoom = zoom || field == Field::Zoom;
                column = column || field == Field::Column;
                row = row || field == Field::Row || field == Field::TmsRow;
                i += n.size();
                matched = true;
                break;
            }
        }
        if (!matched)
            literal += text[i++];
    }
    if (!literal.empty())
        result.pieces_.push_back({Field::Literal, std::move(literal)});
    if (!zoom || !column || !row)
        return std::nullopt;
    return result;
}

std::string TileUrlTemplate::expand(const TileId& tile) const {
    std::string out;
    out.reserve(text_.size() + 16);
    for (const Piece& piece : pieces_) {
        switch (piece.field) {
        case Field::Literal:
            out += piece.literal;
            break;
        case Field::Zoom:
            out += std::to_string(tile.zoom);
            break;
        case Field::Column:
            out += std::to_string(tile.x);
            break;
        case Field::Row:
            out += std::to_string(tile.y);
            break;
        case Field::TmsRow:
            out += std::to_string(TileGrid::tmsRow(tile));
            break;
        case Field::Server:
            out += char('a' + (unsigned(tile.x) + unsigned(tile.y)) % 3u);
            break;
        }
    }
    return out;
}

} // namespace kestrova
