#include "MbTilesFile.h"

#include "TileGrid.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>

namespace kestrova {

namespace {

constexpr int memoryCacheKb = 64 * 1024;
constexpr std::size_t queueLimit = 256;

// Attributions are often written as HTML links: the map draws plain text.
QString plainText(QString html) {
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    html.replace(QStringLiteral("&copy;"), QStringLiteral("©"));
    html.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    html.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    html.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    html.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    html.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    html.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return html.simplified();
}

} // namespace

std::unique_ptr<MbTilesFile> MbTilesFile::open(const QString& path, QString* error,
                                               QObject* parent) {
    static int opened = 0;
    const auto refuse = [error](const QString& text) {
        if (error)
            *error = text;
        return std::unique_ptr<MbTilesFile>();
    };
    const QString shown = QDir::toNativeSeparators(path);
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return refuse(QCoreApplication::translate(
                          "TileSource",
                          "The map file %1 cannot be read: Qt's SQLite driver is not installed.")
                          .arg(shown));
    const QString notMbTiles =
        QCoreApplication::translate("TileSource", "The map file %1 is not an MBTiles file.")
            .arg(shown);
    // Checked first: opening would make an empty database where there was no file.
    const QFileInfo info(path);
    if (!info.exists())
        return refuse(QCoreApplication::translate(
                          "TileSource", "The map file %1 cannot be opened: it does not exist.")
                          .arg(shown));
    if (!info.isFile())
        return refuse(notMbTiles);

    const QString connection = QStringLiteral("kestrova-mbtiles-%1").arg(++opened);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            const QString reason = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connection);
            return refuse(
                QCoreApplication::translate("TileSource", "The map file %1 cannot be opened: %2")
                    .arg(shown, reason));
        }
    }
    std::unique_ptr<MbTilesFile> file(new MbTilesFile(path, connection, parent));
    if (!file->readMetadata())
        return refuse(notMbTiles);
    if (file->vectorTiles_)
        return refuse(
            QCoreApplication::translate(
                "TileSource", "The map file %1 holds vector tiles, which Kestrova cannot draw.")
                .arg(shown));
    if (error)
        error->clear();
    return file;
}

MbTilesFile::MbTilesFile(QString path, QString connection, QObject* parent)
    : TileSource(parent), path_(std::move(path)), connection_(std::move(connection)),
      images_(memoryCacheKb) {}

MbTilesFile::~MbTilesFile() {
    // The connection may go only once nothing uses it.
    tileQuery_.reset();
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

bool MbTilesFile::readMetadata() {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    tileQuery_ = std::make_unique<QSqlQuery>(db);
    // Preparing is enough to learn whether the table and its columns are there; a file that
    // is not SQLite at all fails here too.
    if (!tileQuery_->prepare(QStringLiteral("SELECT tile_data FROM tiles WHERE zoom_level = ? "
                                            "AND tile_column = ? AND tile_row = ?")))
        return false;

    QSqlQuery metadata(db);
    QString format;
    bool haveMinimum = false, haveMaximum = false;
    if (metadata.exec(QStringLiteral("SELECT name, value FROM metadata"))) {
        while (metadata.next()) {
            const QString key = metadata.value(0).toString().trimmed().toLower();
            const QString value = metadata.value(1).toString().trimmed();
            bool ok = false;
            if (key == QLatin1String("name")) {
                name_ = value;
            } else if (key == QLatin1String("attribution")) {
                attribution_ = plainText(value);
            } else if (key == QLatin1String("format")) {
                format = value.toLower();
            } else if (key == QLatin1String("minzoom")) {
                minimumZoom_ = value.toInt(&ok);
                haveMinimum = ok;
            } else if (key == QLatin1String("maxzoom")) {
                maximumZoom_ = value.toInt(&ok);
                haveMaximum = ok;
            }
        }
    }
    vectorTiles_ = format == QLatin1String("pbf");
    if (!haveMinimum || !haveMaximum) {
        // The tiles' own index answers this without reading them.
        QSqlQuery range(db);
        if (!range.exec(QStringLiteral("SELECT MIN(zoom_level), MAX(zoom_level) FROM tiles")) ||
            !range.next())
            return false;
        if (!haveMinimum)
            minimumZoom_ = range.value(0).toInt();
        if (!haveMaximum)
            maximumZoom_ = range.value(1).toInt();
    }
    minimumZoom_ = std::clamp(minimumZoom_, 0, TileGrid::maximumZoom);
    maximumZoom_ = std::clamp(maximumZoom_, minimumZoom_, TileGrid::maximumZoom);
    return true;
}

QImage MbTilesFile::tile(const TileId& id) const {
    const QImage* image = images_.object(id.key());
    return image ? *image : QImage();
}

void MbTilesFile::request(const TileId& id) {
    if (!TileGrid::isValid(id))
        return;
    const quint64 key = id.key();
    if (images_.contains(key) || missing_.contains(key) || waiting_.contains(key))
        return;
    queue_.push_back(id);
    waiting_.insert(key);
    while (queue_.size() > queueLimit) {
        waiting_.remove(queue_.front().key());
        queue_.pop_front();
    }
    if (!reading_) {
        reading_ = true;
        QTimer::singleShot(0, this, &MbTilesFile::readNext);
    }
}

void MbTilesFile::readNext() {
    reading_ = false;
    if (queue_.empty())
        return;
    const TileId id = queue_.front();
    queue_.pop_front();
    waiting_.remove(id.key());

    QImage image;
    tileQuery_->addBindValue(id.zoom);
    tileQuery_->addBindValue(id.x);
    tileQuery_->addBindValue(TileGrid::tmsRow(id));
    if (tileQuery_->exec() && tileQuery_->next())
        image.loadFromData(tileQuery_->value(0).toByteArray());
    tileQuery_->finish();

    if (!queue_.empty()) {
        reading_ = true;
        QTimer::singleShot(0, this, &MbTilesFile::readNext);
    }
    if (image.isNull()) {
        missing_.insert(id.key());
        emit tileUnavailable(id.zoom, id.x, id.y);
        return;
    }
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                          : QImage::Format_RGB32);
    const int kb = std::max(1, int(image.sizeInBytes() / 1024));
    images_.insert(id.key(), new QImage(image), kb);
    emit tileArrived(id.zoom, id.x, id.y);
}

int MbTilesFile::pendingRequests() const {
    return int(queue_.size());
}

QString MbTilesFile::attribution() const {
    return attribution_;
}

int MbTilesFile::minimumZoom() const {
    return minimumZoom_;
}

int MbTilesFile::maximumZoom() const {
    return maximumZoom_;
}

} // namespace kestrova
