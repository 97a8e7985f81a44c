#pragma once

// MBTiles files written the way tile tools write them, for the tests to read back: the
// tiles table with rows counted from the south, a unique index, and a metadata table.

#include "LoopbackTileServer.h"
#include "TileGrid.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

namespace kestrova::test {

struct MbTilesContent {
    std::vector<TileId> tiles; // numbered as slippy-map tiles, stored turned
    std::vector<std::pair<QString, QString>> metadata;
    bool tilesTable = true;
    // Tiles stored with these bytes instead of their generated picture.
    std::vector<std::pair<TileId, QByteArray>> pictures = {};
    // When set, the tiles are stored in the table "stored_tiles" and "tiles" is this view
    // (the text after "CREATE VIEW tiles AS").
    QString tilesView = {};
};

// Tile pictures are LoopbackTileServer::png(z, x, y) of their slippy-map numbers, so a tile
// read back under the wrong number shows the wrong colour.
inline bool writeMbTiles(const QString& path, const MbTilesContent& content) {
    static int written = 0;
    const QString connection = QStringLiteral("mbtiles-fixture-%1").arg(++written);
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery q(db);
        ok = ok && q.exec(QStringLiteral("CREATE TABLE metadata (name text, value text)"));
        const QString table =
            content.tilesView.isEmpty() ? QStringLiteral("tiles") : QStringLiteral("stored_tiles");
        if (content.tilesTable) {
            ok = ok && q.exec(QStringLiteral("CREATE TABLE %1 (zoom_level integer, tile_column "
                                             "integer, tile_row integer, tile_data blob)")
                                  .arg(table));
            ok = ok && q.exec(QStringLiteral("CREATE UNIQUE INDEX tile_index ON %1 "
                                             "(zoom_level, tile_column, tile_row)")
                                  .arg(table));
            if (!content.tilesView.isEmpty())
                ok = ok && q.exec(QStringLiteral("CREATE VIEW tiles AS ") + content.tilesView);
        } else {
            ok = ok && q.exec(QStringLiteral("CREATE TABLE images (tile_data blob)"));
        }
        for (const auto& [name, value] : content.metadata) {
            ok = ok && q.prepare(QStringLiteral("INSERT INTO metadata VALUES (?, ?)"));
            q.addBindValue(name);
            q.addBindValue(value);
            ok = ok && q.exec();
        }
        std::vector<std::pair<TileId, QByteArray>> rows;
        for (const TileId& t : content.tiles)
            rows.emplace_back(t, LoopbackTileServer::png(t.zoom, t.x, t.y));
        rows.insert(rows.end(), content.pictures.begin(), content.pictures.end());
        for (const auto& [t, bytes] : rows) {
            ok = ok && q.prepare(QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?)").arg(table));
            q.addBindValue(t.zoom);
            q.addBindValue(t.x);
            q.addBindValue(TileGrid::tmsRow(t));
            q.addBindValue(bytes);
            ok = ok && q.exec();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

} // namespace kestrova::test
