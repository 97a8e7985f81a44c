#include "TileSourceFactory.h"

#include "MbTilesFile.h"
#include "NoTiles.h"
#include "OnlineTiles.h"

#include <QCoreApplication>
#include <QUrl>

namespace kestrova {

namespace {

// The most of a setting a message quotes: the start and the end of it on one line.
constexpr int shownLength = 160;

TileSourceFactory::Made noTiles(QString error) {
    return {std::make_unique<NoTiles>(), std::move(error)};
}

// The credit for a server the program knows; otherwise the server's name, which at least
// says where the tiles come from.
QString attributionFor(const TileUrlTemplate& address) {
    const QString host = QUrl(QString::fromStdString(address.expand({0, 0, 0}))).host();
    if (host == QLatin1String("openstreetmap.org") ||
        host.endsWith(QLatin1String(".openstreetmap.org")))
        return OnlineTiles::openStreetMapAttribution();
    return TileSource::clipped(host, shownLength);
}

} // namespace

TileSourceFactory::Made TileSourceFactory::fromSetting(const QString& setting,
                                                       const QString& cacheFolder) {
    const QString text = setting.trimmed();
    if (text.isEmpty() || text.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return noTiles({});
    const QString shown = TileSource::clipped(text, shownLength);
    // One limit for addresses and file names alike: no server's address nor any file's path
    // is this long, and a text that is would be drawn, expanded and kept at every turn.
    const int length = text.toUtf8().size();
    if (length > int(TileUrlTemplate::maximumLength))
        return noTiles(QCoreApplication::translate(
                           "TileSource",
                           "The base map %1 is %2 characters long; a tile address or a map "
                           "file's name may have at most %3.")
                           .arg(shown, QString::number(length),
                                QString::number(TileUrlTemplate::maximumLength)));

    if (text.contains(QLatin1String("{z}"))) {
        std::optional<TileUrlTemplate> address = TileUrlTemplate::fromText(text.toStdString());
        if (!address)
            return noTiles(QCoreApplication::translate(
                               "TileSource",
                               "The tile address %1 needs {z}, {x} and {y} for the tile's "
                               "zoom, column and row.")
                               .arg(shown));
        return {std::make_unique<OnlineTiles>(*address, attributionFor(*address), cacheFolder), {}};
    }

    if (text.endsWith(QLatin1String(".mbtiles"), Qt::CaseInsensitive)) {
        QString error;
        std::unique_ptr<MbTilesFile> file = MbTilesFile::open(text, &error);
        if (!file)
            return noTiles(error);
        return {std::move(file), {}};
    }

    return noTiles(QCoreApplication::translate("TileSource",
                                               "The base map %1 is neither \"none\", a tile "
                                               "address with {z}, {x} and {y}, nor an .mbtiles "
                                               "file.")
                       .arg(shown));
}

} // namespace kestrova
