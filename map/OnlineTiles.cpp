#include "OnlineTiles.h"

#include "SettingsFiles.h"

#include "TileGrid.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace kestrova {

namespace {

constexpr qint64 diskCacheBytes = qint64(256) * 1024 * 1024;
// Requests waiting for a free slot; the oldest are views the user has left already.
constexpr std::size_t queueLimit = 256;
// What the network layer may hold for a reply before it is read; the reply is read as its
// bytes come, so this bounds the memory a fast server can fill between two reads.
constexpr qint64 readBufferBytes = 256 * 1024;
// A server that moves its tiles sends one or two redirects, not a chain.
constexpr int redirectLimit = 5;

} // namespace

QString OnlineTiles::defaultTemplate() {
    return QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png");
}

QString OnlineTiles::openStreetMapAttribution() {
    return QCoreApplication::translate("TileSource", "© OpenStreetMap contributors");
}

QString OnlineTiles::userAgent() {
    return QStringLiteral("Kestrova/" KESTROVA_VERSION " (radio-frequency field survey map)");
}

QString OnlineTiles::defaultCacheFolder() {
    // Without a home folder the cache location would be under the file-system root.
    if (!settingsWritable())
        return {};
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/tiles");
}

OnlineTiles::OnlineTiles(TileUrlTemplate urlTemplate, QString attribution, QString cacheFolder,
                         QObject* parent)
    : TileSource(parent), template_(std::move(urlTemplate)), attribution_(std::move(attribution)),
      cacheFolder_(cacheFolder.isEmpty() ? defaultCacheFolder() : std::move(cacheFolder)) {
    network_ = new QNetworkAccessManager(this);
    // Without a folder for it, tiles are kept in memory only.
    if (!cacheFolder_.isEmpty()) {
        QDir().mkpath(cacheFolder_);
        diskCache_ = new QNetworkDiskCache(network_);
        diskCache_->setCacheDirectory(cacheFolder_);
        diskCache_->setMaximumCacheSize(diskCacheBytes);
        network_->setCache(diskCache_);
    }
    clock_.start();
}

OnlineTiles::~OnlineTiles() {
    // Aborting makes each reply finish at once, while the members are still here.
    closing_ = true;
    const QList<QNetworkReply*> replies = inFlight_.keys();
    for (QNetworkReply* reply : replies)
        reply->abort();
}

QImage OnlineTiles::tile(const TileId& id) const {
    return kept(id);
}

bool OnlineTiles::failedRecently(quint64 key) const {
    const auto it = failedAt_.constFind(key);
    return it != failedAt_.constEnd() && clock_.elapsed() - it.value() < retryDelayMs_;
}

void OnlineTiles::request(const TileId& id) {
    if (!TileGrid::isValid(id) || id.zoom < minimumZoom_ || id.zoom > maximumZoom_)
        return;
    const quint64 key = id.key();
    if (isKept(id) || waiting_.contains(key) || failedRecently(key))
        return;
    queue_.push_back(id);
    waiting_.insert(key);
    while (queue_.size() > queueLimit) {
        waiting_.remove(queue_.front().key());
        queue_.pop_front();
    }
    startNext();
}

void OnlineTiles::startNext() {
    while (inFlight_.size() < maximumInFlight && !queue_.empty()) {
        const TileId id = queue_.front();
        queue_.pop_front();
        QNetworkRequest request(QUrl(QString::fromStdString(template_.expand(id))));
        request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
        // A tile on the disk is used without asking the server: fewer requests, and a map
        // where there is no network. The disk cache's size bound retires old tiles.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::PreferCache);
        // A redirect to another server would take the User-Agent and the tile's address
        // there, and is most often a portal or a proxy's page: only the same scheme, host and
        // port are followed.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::SameOriginRedirectPolicy);
        request.setMaximumRedirectsAllowed(redirectLimit);
        QNetworkReply* reply = network_->get(request);
        reply->setReadBufferSize(readBufferBytes);
        inFlight_.insert(reply, {id, {}});
        connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { announced(reply); });
        connect(reply, &QNetworkReply::readyRead, this, [this, reply] { receive(reply); });
        connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
        // One deadline for the whole request; the network layer's own timeout starts again
        // with every byte, so a byte every few seconds would hold the slot for ever.
        auto* deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
        deadline->start(transferTimeoutMs_);
    }
}

void OnlineTiles::announced(QNetworkReply* reply) {
    bool known = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    // Aborting finishes the reply at once: finished() gives the tile up.
    if (known && length > maximumTileBytes)
        reply->abort();
}

void OnlineTiles::receive(QNetworkReply* reply) {
    const auto it = inFlight_.find(reply);
    if (it == inFlight_.end())
        return;
    // Never more than one byte past the limit is held: that byte is what tells.
    QByteArray& body = it.value().body;
    body += reply->read(maximumTileBytes + 1 - body.size());
    if (body.size() > maximumTileBytes)
        reply->abort(); // finished() runs inside and gives the tile up
}

void OnlineTiles::finished(QNetworkReply* reply) {
    reply->deleteLater();
    const auto it = inFlight_.find(reply);
    if (it == inFlight_.end())
        return;
    const TileId id = it.value().id;
    QByteArray body = std::move(it.value().body);
    inFlight_.erase(it);
    waiting_.remove(id.key());
    if (closing_)
        return;
    // What came with the end; a body past the limit is refused with the others below.
    if (reply->error() == QNetworkReply::NoError)
        body += reply->read(maximumTileBytes + 1 - body.size());

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    bool shown = false;
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        shown = keepDecoded(id, body);
        // What the server sent may be in the disk cache: it would be read back for ever.
        if (!shown)
            if (diskCache_)
                diskCache_->remove(reply->url());
    }
    if (shown) {
        failedAt_.remove(id.key());
        emit tileArrived(id.zoom, id.x, id.y);
    } else {
        failed(id);
    }
    startNext();
}

void OnlineTiles::failed(const TileId& id) {
    const qint64 now = clock_.elapsed();
    // Failures long past are forgotten, so a day without network does not pile them up.
    if (failedAt_.size() > 4096) {
        for (auto it = failedAt_.begin(); it != failedAt_.end();)
            it = now - it.value() >= retryDelayMs_ ? failedAt_.erase(it) : std::next(it);
    }
    failedAt_.insert(id.key(), now);
    emit tileUnavailable(id.zoom, id.x, id.y);
}

int OnlineTiles::pendingRequests() const {
    return int(queue_.size()) + int(inFlight_.size());
}

QString OnlineTiles::attribution() const {
    return attribution_;
}

int OnlineTiles::minimumZoom() const {
    return minimumZoom_;
}

int OnlineTiles::maximumZoom() const {
    return maximumZoom_;
}

void OnlineTiles::setZoomRange(int minimum, int maximum) {
    minimumZoom_ = std::clamp(std::min(minimum, maximum), 0, TileGrid::maximumZoom);
    maximumZoom_ = std::clamp(std::max(minimum, maximum), 0, TileGrid::maximumZoom);
}

void OnlineTiles::setTransferTimeout(int milliseconds) {
    transferTimeoutMs_ = std::max(1, milliseconds);
}

void OnlineTiles::setRetryDelay(int milliseconds) {
    retryDelayMs_ = std::max(0, milliseconds);
}

} // namespace kestrova
