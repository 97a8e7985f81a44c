#include "TileGrid.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

std::vector<TileId> TileRange::tiles() const {
    std::vector<TileId> out;
    if (empty())
        return out;
    const int across = TileGrid::tilesAcross(zoom);
    // A viewport wider than the world shows some columns twice: each is fetched once.
    const int columns = std::min(lastColumn - firstColumn + 1, across);
    out.reserve(std::size_t(columns) * std::size_t(lastRow - firstRow + 1));
    for (int row = firstRow; row <= lastRow; ++row)
        for (int i = 0; i < columns; ++i)
            out.push_back({zoom, TileGrid::wrapColumn(firstColumn + i, zoom), row});
    return out;
}

int TileGrid::tilesAcross(int zoom) {
    return 1 << std::clamp(zoom, 0, maximumZoom);
}

bool TileGrid::isValid(const TileId& tile) {
    if (tile.zoom < 0 || tile.zoom > maximumZoom)
        return false;
    const int across = tilesAcross(tile.zoom);
    return tile.x >= 0 && tile.x < across && tile.y >= 0 && tile.y < across;
}

int TileGrid::wrapColumn(int column, int zoom) {
    const int across = tilesAcross(zoom);
    const int wrapped = column % across;
    return wrapped < 0 ? wrapped + across : wrapped;
}

TileId TileGrid::tileAt(LonLat place, int zoom) {
    zoom = std::clamp(zoom, 0, maximumZoom);
    const int last = tilesAcross(zoom) - 1;
    // Wrapped first: the pixel of a place many worlds away would not fit in an int.
    const double longitude = WebMercator::wrapLongitude(place.longitude);
    if (std::isnan(longitude) || std::isnan(place.latitude))
        return {zoom, 0, 0};
    const WorldPixel pixel = WebMercator::toWorld({longitude, place.latitude}, zoom);
    const double column = std::floor(pixel.x / WebMercator::tileSize);
    const double row = std::floor(pixel.y / WebMercator::tileSize);
    return {zoom, int(std::clamp(column, 0.0, double(last))),
            int(std::clamp(row, 0.0, double(last)))};
}

int TileGrid::tileZoom(double zoom) {
    if (!(zoom > 0.0))
        return 0;
    return int(std::min(std::lround(zoom), long(maximumZoom)));
}

TileRange TileGrid::covering(LonLat centre, double zoom, double width, double height) {
    TileRange range;
    const int z = tileZoom(zoom);
    range.zoom = z;
    if (!(width > 0.0) || !(height > 0.0) || !std::isfinite(width) || !std::isfinite(height) ||
        !std::isfinite(centre.longitude) || !std::isfinite(centre.latitude))
        return range;
    // No screen is a million pixels wide; the bound keeps the tile numbers within an int.
    width = std::min(width, 1e6);
    height = std::min(height, 1e6);
    const double clampedZoom = std::clamp(zoom, 0.0, double(maximumZoom));
    // The viewport in pixels of the tile level: tiles are drawn at 2^(zoom - z) times their
    // size.
    const double scale = std::exp2(clampedZoom - z);
    const double longitude = WebMercator::wrapLongitude(centre.longitude);
    const WorldPixel middle = WebMercator::toWorld({longitude, centre.latitude}, z);
    const double halfWidth = width / 2.0 / scale;
    const double halfHeight = height / 2.0 / scale;
    const double tile = WebMercator::tileSize;
    // A tile that only touches the viewport's right or bottom edge is not under it.
    range.firstColumn = int(std::floor((middle.x - halfWidth) / tile));
    range.lastColumn = int(std::ceil((middle.x + halfWidth) / tile)) - 1;
    range.firstRow = std::max(0, int(std::floor((middle.y - halfHeight) / tile)));
    range.lastRow =
        std::min(tilesAcross(z) - 1, int(std::ceil((middle.y + halfHeight) / tile)) - 1);
    return range;
}

int TileGrid::tmsRow(const TileId& tile) {
    return tilesAcross(tile.zoom) - 1 - tile.y;
}

} // namespace kestrova
