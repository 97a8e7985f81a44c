#pragma once

#include "TileId.h"

#include <QImage>
#include <QObject>
#include <QString>

namespace kestrova {

// A base map as the map widget sees it: tiles of the slippy-map grid, asked for and then
// announced, never waited for. Whatever a source cannot give (no network, a missing tile)
// is only absent: no source shows a box or blocks.
class TileSource : public QObject {
    Q_OBJECT

public:
    explicit TileSource(QObject* parent = nullptr);
    ~TileSource() override;

    // The tile's image if the source has it at hand now; a null image otherwise.
    virtual QImage tile(const TileId& id) const = 0;
    // Asks for a tile that tile() did not give: tileArrived or tileUnavailable follows,
    // later, from the event loop. Asking again while it is on its way sends nothing more.
    virtual void request(const TileId& id) = 0;
    // Tiles asked for and not yet arrived or given up.
    virtual int pendingRequests() const { return 0; }
    // The credit the map must show while the tiles are drawn; may be empty.
    virtual QString attribution() const = 0;
    virtual int minimumZoom() const = 0;
    virtual int maximumZoom() const = 0;

signals:
    void tileArrived(int zoom, int x, int y);
    void tileUnavailable(int zoom, int x, int y);
};

} // namespace kestrova
