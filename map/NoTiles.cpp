#include "NoTiles.h"

#include "TileGrid.h"

namespace kestrova {

NoTiles::NoTiles(QObject* parent) : TileSource(parent) {}

QImage NoTiles::tile(const TileId&) const {
    return {};
}

void NoTiles::request(const TileId&) {}

QString NoTiles::attribution() const {
    return {};
}

int NoTiles::minimumZoom() const {
    return 0;
}

int NoTiles::maximumZoom() const {
    // Without tiles nothing limits the zoom but the grid's arithmetic; 20 is a few metres
    // across a screen.
    return 20;
}

} // namespace kestrova
