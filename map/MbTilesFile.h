#pragma once

#include "TileSource.h"

#include <QElapsedTimer>
#include <QSet>

#include <deque>
#include <memory>

class QSqlQuery;
struct sqlite3;

namespace kestrova {

// What one MBTiles query may cost.
struct MbTilesLimits {
    // The most one query may take; SQLite reports its steps in thousands, so an indexed
    // look-up never meets either.
    int queryMilliseconds = 100;
    qint64 querySteps = 20'000'000;
    // The largest tile read from the file.
    qint64 tileBytes = TileSource::maximumTileBytes;
};

// A base map in an MBTiles file (SQLite: tiles(zoom_level, tile_column, tile_row,
// tile_data) with rows counted from the south, and a metadata table of name and value),
// opened read-only through its own Qt SQL connection, so several files can be open at once.
// Tiles are read one per pass of the event loop, so a screen full of them never holds up a
// paint. The file is outside input: every query has a budget of time and of SQLite's steps
// (a tiles "table" may be a view that never ends), no tile larger than the limit is read nor
// any value past twice maximumTileBytes, and the texts shown from the metadata are cut to a
// line's length.
class MbTilesFile : public TileSource {
    Q_OBJECT

public:
    using Limits = MbTilesLimits;
    // The name and the credit are kept to this many characters.
    static constexpr int maximumTextLength = 200;

    // The file opened, or none with a sentence for the user in error.
    static std::unique_ptr<MbTilesFile> open(const QString& path, QString* error,
                                             QObject* parent = nullptr, Limits limits = {});
    ~MbTilesFile() override;

    QImage tile(const TileId& id) const override;
    void request(const TileId& id) override;
    int pendingRequests() const override;
    QString attribution() const override;
    int minimumZoom() const override;
    int maximumZoom() const override;

    QString path() const { return path_; }
    QString name() const { return name_; }

private:
    // The budget of the query running now, which SQLite's progress handler reads.
    struct Budget {
        QElapsedTimer started;
        qint64 stepsLeft = 0;
        bool exceeded = false;
        const Limits* limits = nullptr;
    };

    MbTilesFile(QString path, QString connection, Limits limits, QObject* parent);
    // Puts every query of the connection under the budget; false where the driver does not
    // use the SQLite the program links (its handle could not be trusted).
    bool bound();
    // Starts the budget of the next query.
    void startQuery();
    static int progress(void* budget);
    // False when the file is not an MBTiles file.
    bool readMetadata();
    void readNext();

    QString path_;
    QString connection_;
    Limits limits_;
    Budget budget_;
    sqlite3* handle_ = nullptr;
    std::unique_ptr<QSqlQuery> tileQuery_;
    QString name_;
    QString attribution_;
    int minimumZoom_ = 0;
    int maximumZoom_ = 0;
    bool vectorTiles_ = false;
    QSet<quint64> missing_; // not in the file, not an image, or too large
    std::deque<TileId> queue_;
    QSet<quint64> waiting_;
    bool reading_ = false; // a read is scheduled
};

} // namespace kestrova
