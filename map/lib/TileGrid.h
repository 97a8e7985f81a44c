#pragma once

#include "TileId.h"
#include "WebMercator.h"

#include <vector>

namespace kestrova {

// The tiles under a viewport at one whole zoom level. Columns are as seen from the
// viewport, not wrapped: a view across the antimeridian runs from, say, column -1 to 1, and
// column -1 shows the world's last column. Rows are clipped to the world.
struct TileRange {
    int zoom = 0;
    int firstColumn = 0;
    int lastColumn = -1;
    int firstRow = 0;
    int lastRow = -1;

    bool empty() const { return lastColumn < firstColumn || lastRow < firstRow; }
    // The distinct tiles to fetch, columns wrapped, row by row from the north-west.
    std::vector<TileId> tiles() const;
};

// Arithmetic of the slippy-map tile grid (256-pixel tiles, 2^zoom of them across).
class TileGrid {
public:
    static constexpr int maximumZoom = 24;

    static int tilesAcross(int zoom);
    static bool isValid(const TileId& tile);
    // The tile holding the place; the longitude wraps, the latitude is clamped. A place that
    // is not a number is given tile 0, 0.
    static TileId tileAt(LonLat place, int zoom);
    // A viewport column brought into 0 .. 2^zoom - 1.
    static int wrapColumn(int column, int zoom);
    // The whole zoom whose tiles a view at this zoom draws: the nearest, so tiles are drawn
    // between 0.71 and 1.41 times their size.
    static int tileZoom(double zoom);
    // The tiles under a width x height pixel viewport centred on centre at zoom.
    static TileRange covering(LonLat centre, double zoom, double width, double height);
    // The row counted from the south, as TMS and MBTiles files number them.
    static int tmsRow(const TileId& tile);
};

} // namespace kestrova
