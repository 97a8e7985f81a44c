#pragma once

#include "TileSource.h"

namespace kestrova {

// No base map: the widget draws its plain background and degree grid.
class NoTiles : public TileSource {
    Q_OBJECT

public:
    explicit NoTiles(QObject* parent = nullptr);

    QImage tile(const TileId& id) const override;
    void request(const TileId& id) override;
    QString attribution() const override;
    int minimumZoom() const override;
    int maximumZoom() const override;
};

} // namespace kestrova
