#include "ReportBaseMapTiles.h"

#include "OnlineTiles.h"
#include "TileSourceFactory.h"
#include "TileUrlTemplate.h"

#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <QNetworkDiskCache>
#include <QUrl>

#include <optional>

namespace kestrova {

namespace {

// The online server's address, kept beside its source: the disk cache files tiles by it.
const char* const addressProperty = "kestrovaReportAddress";

} // namespace

ReportBaseMapTiles::ReportBaseMapTiles(std::unique_ptr<TileSource> source)
    : source_(std::move(source)) {}

ReportBaseMapTiles::~ReportBaseMapTiles() = default;

std::unique_ptr<ReportBaseMapTiles> ReportBaseMapTiles::fromSetting(const QString& setting,
                                                                    const QString& cacheFolder) {
    const QString text = setting.trimmed();
    if (text.isEmpty() || text.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return nullptr;
    TileSourceFactory::Made made = TileSourceFactory::fromSetting(text, cacheFolder);
    // A setting that cannot be used: the window's map says why; the report goes without.
    if (!made.error.isEmpty() || !made.source)
        return nullptr;
    if (auto* online = qobject_cast<OnlineTiles*>(made.source.get())) {
        if (online->cacheFolder().isEmpty())
            return nullptr;
        online->setProperty(addressProperty, text);
    }
    return std::unique_ptr<ReportBaseMapTiles>(new ReportBaseMapTiles(std::move(made.source)));
}

std::string ReportBaseMapTiles::tile(const TileId& id) {
    if (qobject_cast<OnlineTiles*>(source_.get()))
        return fromCache(id);
    return fromFile(id);
}

// An MBTiles file answers from the event loop, a query at a time under its own budget;
// the wait ends with the tile's arrival or its absence, and takes no user input meanwhile.
std::string ReportBaseMapTiles::fromFile(const TileId& id) {
    QImage image = source_->tile(id);
    if (image.isNull()) {
        QEventLoop loop;
        const auto answered = [&](int zoom, int x, int y) {
            if (TileId{zoom, x, y} == id)
                loop.quit();
        };
        QObject::connect(source_.get(), &TileSource::tileArrived, &loop, answered);
        QObject::connect(source_.get(), &TileSource::tileUnavailable, &loop, answered);
        source_->request(id);
        if (source_->pendingRequests() > 0)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        image = source_->tile(id);
    }
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return png.toStdString();
}

// Only what the disk cache holds: the report never asks the server.
std::string ReportBaseMapTiles::fromCache(const TileId& id) const {
    const auto* online = static_cast<const OnlineTiles*>(source_.get());
    const std::optional<TileUrlTemplate> address =
        TileUrlTemplate::fromText(online->property(addressProperty).toString().toStdString());
    if (!address)
        return {};
    QNetworkDiskCache cache;
    cache.setCacheDirectory(online->cacheFolder());
    const std::unique_ptr<QIODevice> kept(
        cache.data(QUrl(QString::fromStdString(address->expand(id)))));
    if (!kept || kept->size() > TileSource::maximumTileBytes)
        return {};
    return kept->readAll().toStdString();
}

std::string ReportBaseMapTiles::attribution() const {
    return source_->attribution().toStdString();
}

int ReportBaseMapTiles::minimumZoom() const {
    return source_->minimumZoom();
}

int ReportBaseMapTiles::maximumZoom() const {
    return source_->maximumZoom();
}

} // namespace kestrova
