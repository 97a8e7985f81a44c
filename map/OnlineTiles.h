#pragma once

#include "TileSource.h"
#include "TileUrlTemplate.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <deque>

class QNetworkAccessManager;
class QNetworkDiskCache;
class QNetworkReply;

namespace kestrova {

// Tiles from a tile server, as its usage rules ask: a User-Agent naming Kestrova, at most two
// requests at a time, every tile kept in a disk cache (used as long as it holds the tile,
// stale or not, so the map keeps working where the car has no network) and recent ones
// decoded in memory. A tile that fails (no network, an HTTP error, not an image, a body
// larger than maximumTileBytes, a picture too large to decode, a request over its time, a
// redirect to another server) stays absent and is not asked for again until retryDelay has
// passed, however often the map repaints.
class OnlineTiles : public TileSource {
    Q_OBJECT

public:
    static constexpr int maximumInFlight = 2;
    static QString defaultTemplate();
    static QString openStreetMapAttribution();
    static QString userAgent();
    // The user's cache folder for tiles; none without a home folder.
    static QString defaultCacheFolder();

    // An empty cacheFolder is defaultCacheFolder(); without either, tiles are kept in
    // memory only.
    OnlineTiles(TileUrlTemplate urlTemplate, QString attribution, QString cacheFolder = {},
                QObject* parent = nullptr);
    ~OnlineTiles() override;

    QImage tile(const TileId& id) const override;
    void request(const TileId& id) override;
    int pendingRequests() const override;
    QString attribution() const override;
    int minimumZoom() const override;
    int maximumZoom() const override;

    void setZoomRange(int minimum, int maximum);
    // How long a request may take in all, from asking to its last byte, before it is given
    // up; a server that trickles its bytes does not stretch it.
    void setTransferTimeout(int milliseconds);
    int transferTimeout() const { return transferTimeoutMs_; }
    void setRetryDelay(int milliseconds);
    QString cacheFolder() const { return cacheFolder_; }

private:
    struct Transfer {
        TileId id;
        QByteArray body;
    };

    void startNext();
    void announced(QNetworkReply* reply);
    void receive(QNetworkReply* reply);
    void finished(QNetworkReply* reply);
    void failed(const TileId& id);
    bool failedRecently(quint64 key) const;

    TileUrlTemplate template_;
    QString attribution_;
    QString cacheFolder_;
    QNetworkAccessManager* network_ = nullptr;
    QNetworkDiskCache* diskCache_ = nullptr;
    std::deque<TileId> queue_;
    QSet<quint64> waiting_; // queued or in flight
    QHash<QNetworkReply*, Transfer> inFlight_;
    QHash<quint64, qint64> failedAt_; // clock_ milliseconds
    QElapsedTimer clock_;
    int transferTimeoutMs_ = 15000;
    int retryDelayMs_ = 60000;
    int minimumZoom_ = 0;
    int maximumZoom_ = 19;
    bool closing_ = false;
};

} // namespace kestrova
