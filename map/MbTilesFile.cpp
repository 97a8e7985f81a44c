#include "MbTilesFile.h"

#include "TileGrid.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>

namespace kestrova {

namespace {

constexpr std::size_t queueLimit = 256;
// SQLite calls the progress handler every this many steps of a query.
constexpr int stepsPerCall = 1000;
// The metadata rows read (a file may repeat a name), and the characters of a value read
// before it is cut: more than any line on the map shows, little enough to take apart at once.
constexpr int metadataRows = 256;
constexpr int metadataValueLength = 4096;
// No value the file holds is read whole past this, whatever the query: SQLite refuses to make
// or read a larger one, so a huge blob or text never reaches memory.
constexpr qint64 valueBytesLimit = 2 * TileSource::maximumTileBytes;

// Attributions are often written as HTML links: the map draws plain text. The text is cut
// before it is taken apart, so a long one costs no more than a short one.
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

// The setting's text as a message shows it: a path of any length stays one line.
QString shownPath(const QString& path) {
    return TileSource::clipped(QDir::toNativeSeparators(path), 160);
}

} // namespace

std::unique_ptr<MbTilesFile> MbTilesFile::open(const QString& path, QString* error, QObject* parent,
                                               Limits limits) {
    static int opened = 0;
    const auto refuse = [error](const QString& text) {
        if (error)
            *error = text;
        return std::unique_ptr<MbTilesFile>();
    };
    const QString shown = shownPath(path);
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
    std::unique_ptr<MbTilesFile> file(new MbTilesFile(path, connection, limits, parent));
    if (!file->bound())
        qWarning("Kestrova: the map file's queries run without a time limit: Qt's SQLite "
                 "driver does not use the system's SQLite library");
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

MbTilesFile::MbTilesFile(QString path, QString connection, Limits limits, QObject* parent)
    : TileSource(parent), path_(std::move(path)), connection_(std::move(connection)),
      limits_(limits) {
    budget_.limits = &limits_;
}

MbTilesFile::~MbTilesFile() {
    // The connection may go only once nothing uses it.
    tileQuery_.reset();
    if (handle_)
        sqlite3_progress_handler(handle_, 0, nullptr, nullptr);
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

bool MbTilesFile::bound() {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    // A driver with its own copy of SQLite inside would hand over a connection this program's
    // SQLite must not touch; the same version is the same library here (Debian's).
    QSqlQuery version(db);
    if (!connection || !version.exec(QStringLiteral("SELECT sqlite_version()")) ||
        !version.next() || version.value(0).toString() != QLatin1String(sqlite3_libversion()))
        return false;
    handle_ = connection;
    sqlite3_progress_handler(handle_, stepsPerCall, &MbTilesFile::progress, &budget_);
    sqlite3_limit(handle_, SQLITE_LIMIT_LENGTH, int(valueBytesLimit));
    return true;
}

void MbTilesFile::startQuery() {
    budget_.started.start();
    budget_.stepsLeft = limits_.querySteps;
    budget_.exceeded = false;
}

int MbTilesFile::progress(void* data) {
    auto* budget = static_cast<Budget*>(data);
    budget->stepsLeft -= stepsPerCall;
    // Non-zero interrupts the query: it fails as if the file had no such row.
    if (budget->stepsLeft < 0 || budget->started.elapsed() > budget->limits->queryMilliseconds)
        budget->exceeded = true;
    return budget->exceeded ? 1 : 0;
}

bool MbTilesFile::readMetadata() {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    tileQuery_ = std::make_unique<QSqlQuery>(db);
    // Preparing is enough to learn whether the table and its columns are there; a file that
    // is not SQLite at all fails here too. The tile is read only when its length, which
    // SQLite knows without reading it, is a tile's; a larger one comes back as nothing.
    if (!tileQuery_->prepare(QStringLiteral(
            "SELECT CASE WHEN typeof(tile_data) = 'blob' AND length(tile_data) <= ? "
            "THEN tile_data END FROM tiles WHERE zoom_level = ? AND tile_column = ? AND "
            "tile_row = ? LIMIT 1")))
        return false;

    QSqlQuery metadata(db);
    QString format;
    bool haveMinimum = false, haveMaximum = false;
    startQuery();
    // Only the rows used are read: a file may keep large values under other names.
    if (metadata.exec(QStringLiteral("SELECT lower(trim(name)), substr(value, 1, %1) FROM "
                                     "metadata WHERE lower(trim(name)) IN ('name', "
                                     "'attribution', 'format', 'minzoom', 'maxzoom') LIMIT %2")
                          .arg(metadataValueLength)
                          .arg(metadataRows))) {
        while (metadata.next()) {
            const QString key = metadata.value(0).toString().trimmed().toLower();
            const QString value = metadata.value(1).toString().trimmed();
            bool ok = false;
            if (key == QLatin1String("name")) {
                name_ = clipped(value.simplified(), maximumTextLength);
            } else if (key == QLatin1String("attribution")) {
                attribution_ = clipped(plainText(value), maximumTextLength);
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
        // The tiles' own index answers this without reading them. Without an index, or with a
        // tiles view that never ends, the budget stops the query: the file is then offered at
        // every zoom, and the tiles it lacks stay absent.
        QSqlQuery range(db);
        startQuery();
        const bool known =
            range.exec(QStringLiteral("SELECT MIN(zoom_level), MAX(zoom_level) FROM tiles")) &&
            range.next();
        if (!known && !budget_.exceeded)
            return false;
        if (!haveMinimum)
            minimumZoom_ = known ? range.value(0).toInt() : 0;
        if (!haveMaximum)
            maximumZoom_ = known ? range.value(1).toInt() : TileGrid::maximumZoom;
    }
    minimumZoom_ = std::clamp(minimumZoom_, 0, TileGrid::maximumZoom);
    maximumZoom_ = std::clamp(maximumZoom_, minimumZoom_, TileGrid::maximumZoom);
    return true;
}

QImage MbTilesFile::tile(const TileId& id) const {
    return kept(id);
}

void MbTilesFile::request(const TileId& id) {
    if (!TileGrid::isValid(id))
        return;
    const quint64 key = id.key();
    if (isKept(id) || missing_.contains(key) || waiting_.contains(key))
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

    // A query stopped by its budget or by SQLite's length limit leaves the tile absent.
    QByteArray bytes;
    tileQuery_->addBindValue(limits_.tileBytes);
    tileQuery_->addBindValue(id.zoom);
    tileQuery_->addBindValue(id.x);
    tileQuery_->addBindValue(TileGrid::tmsRow(id));
    startQuery();
    if (tileQuery_->exec() && tileQuery_->next())
        bytes = tileQuery_->value(0).toByteArray();
    tileQuery_->finish();

    if (!queue_.empty()) {
        reading_ = true;
        QTimer::singleShot(0, this, &MbTilesFile::readNext);
    }
    if (!keepDecoded(id, bytes)) {
        missing_.insert(id.key());
        emit tileUnavailable(id.zoom, id.x, id.y);
        return;
    }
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
