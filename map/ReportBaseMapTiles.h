#pragma once

#include "ReportBaseMap.h"

#include <QString>

#include <memory>

namespace kestrova {

class TileSource;

// The base map of the user's setting (MapSettings: none, an MBTiles file or an online tile
// server) as the report takes it: an MBTiles file's tiles read from the file, an online
// server's only from the tiles its disk cache holds. Nothing is ever fetched.
class ReportBaseMapTiles : public ReportBaseMap {
public:
    // None for "none", a setting that cannot be used, or a source without tiles.
    // cacheFolder is the online tiles' (empty: the user's cache folder).
    static std::unique_ptr<ReportBaseMapTiles> fromSetting(const QString& setting,
                                                           const QString& cacheFolder = {});
    ~ReportBaseMapTiles() override;

    std::string tile(const TileId& id) override;
    std::string attribution() const override;
    int minimumZoom() const override;
    int maximumZoom() const override;

private:
    explicit ReportBaseMapTiles(std::unique_ptr<TileSource> source);
    std::string fromFile(const TileId& id);
    std::string fromCache(const TileId& id) const;

    std::unique_ptr<TileSource> source_;
};

} // namespace kestrova
