#pragma once

#include "TileId.h"

#include <QCache>
#include <QImage>
#include <QObject>
#include <QString>

class QByteArray;

namespace kestrova {

// A base map as the map widget sees it: tiles of the slippy-map grid, asked for and then
// announced, never waited for. Whatever a source cannot give (no network, a missing tile)
// is only absent: no source shows a box or blocks.
class TileSource : public QObject {
    Q_OBJECT

public:
    // A tile larger than this on the wire or in a file is not a tile but a fault (a portal's
    // page, a broken proxy, a damaged file): it is given up without being held whole.
    static constexpr qint64 maximumTileBytes = qint64(4) * 1024 * 1024;
    // A tile whose picture would take more than this once decoded is given up before it is
    // decoded; well below the memory cache, so every tile decoded can be kept.
    static constexpr qint64 maximumDecodedBytes = qint64(16) * 1024 * 1024;

    explicit TileSource(QObject* parent = nullptr);
    ~TileSource() override;

    // The tile's image if the source has it at hand now; a null image otherwise.
    virtual QImage tile(const TileId& id) const = 0;
    // Asks for a tile that tile() did not give: tileArrived or tileUnavailable follows,
    // later, from the event loop, once for each request that goes out. Asking again while it
    // is on its way sends nothing more.
    virtual void request(const TileId& id) = 0;
    // Tiles asked for and not yet arrived or given up.
    virtual int pendingRequests() const { return 0; }
    // The credit the map must show while the tiles are drawn; may be empty.
    virtual QString attribution() const = 0;
    virtual int minimumZoom() const = 0;
    virtual int maximumZoom() const = 0;

    // A text from outside (a file's credit, a setting the user gave) cut to at most
    // `characters`, with an ellipsis in place of its middle, so a line can show it.
    static QString clipped(const QString& text, int characters);

signals:
    void tileArrived(int zoom, int x, int y);
    void tileUnavailable(int zoom, int x, int y);

protected:
    // Decodes a tile's bytes and keeps the picture in memory, ready to draw. False when the
    // bytes are no picture, or one too large (its size is read from its header, so such a
    // picture is never decoded): the caller gives the tile up.
    bool keepDecoded(const TileId& id, const QByteArray& bytes);
    QImage kept(const TileId& id) const;
    bool isKept(const TileId& id) const;

private:
    QCache<quint64, QImage> images_; // cost in kB
};

} // namespace kestrova
