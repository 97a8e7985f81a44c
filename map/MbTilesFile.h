#pragma once

#include "TileSource.h"

#include <QCache>
#include <QSet>

#include <deque>
#include <memory>

class QSqlQuery;

namespace kestrova {

// A base map in an MBTiles file (SQLite: tiles(zoom_level, tile_column, tile_row,
// tile_data) with rows counted from the south, and a metadata table of name and value),
// opened read-only through its own Qt SQL connection, so several files can be open at once.
// Tiles are read one per pass of the event loop, so a screen full of them never holds up a
// paint.
class MbTilesFile : public TileSource {
    Q_OBJECT

public:
    // The file opened, or none with a sentence for the user in error.
    static std::unique_ptr<MbTilesFile> open(const QString& path, QString* error,
                                             QObject* parent = nullptr);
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
    MbTilesFile(QString path, QString connection, QObject* parent);
    // False when the file is not an MBTiles file.
    bool readMetadata();
    void readNext();

    QString path_;
    QString connection_;
    std::unique_ptr<QSqlQuery> tileQuery_;
    QString name_;
    QString attribution_;
    int minimumZoom_ = 0;
    int maximumZoom_ = 0;
    bool vectorTiles_ = false;
    QCache<quint64, QImage> images_; // cost in kB
    QSet<quint64> missing_;          // not in the file, or not an image
    std::deque<TileId> queue_;
    QSet<quint64> waiting_;
    bool reading_ = false; // a read is scheduled
};

} // namespace kestrova
