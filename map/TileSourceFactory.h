#pragma once

#include "TileSource.h"

#include <memory>

namespace kestrova {

// The base map a setting names:
//   "none" (or nothing)        no base map;
//   a text holding "{z}"       a tile server's address template (OnlineTiles);
//   a path ending ".mbtiles"   an MBTiles file.
// There is always a source to draw with: a setting that cannot be used gives no base map and
// a sentence for the user saying why.
class TileSourceFactory {
public:
    struct Made {
        std::unique_ptr<TileSource> source;
        QString error; // empty when the setting was used
    };

    // cacheFolder is for online tiles; empty: the user's cache folder.
    static Made fromSetting(const QString& setting, const QString& cacheFolder = {});
};

} // namespace kestrova
