#pragma once

#include "TileId.h"

#include <string>
#include <string_view>

namespace kestrova {

// The base map under the report's route map, as the caller has it at hand: tiles of the
// slippy-map grid (Web Mercator, as the window's map) from an MBTiles file or the tiles
// already kept on disk. The report embeds the bytes it is given, so nothing is fetched when
// the report is opened; a source must never fetch either.
class ReportBaseMap {
public:
    virtual ~ReportBaseMap() = default;

    // The tile's PNG or JPEG bytes; empty when the tile is not at hand.
    virtual std::string tile(const TileId& id) = 0;
    // The credit the report prints under a map drawn on these tiles.
    virtual std::string attribution() const = 0;
    virtual int minimumZoom() const = 0;
    virtual int maximumZoom() const = 0;
};

// "image/png" or "image/jpeg" for bytes that begin as such a picture does; empty for any
// other bytes, which a report leaves out.
const char* tileMediaType(std::string_view bytes);

// The bytes in base64, as a data: URI carries them.
std::string base64(std::string_view bytes);

} // namespace kestrova
