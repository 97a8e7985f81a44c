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
        if (content.tilesTable) {
            ok = ok && q.exec(QStringLiteral("CREATE TABLE tiles (zoom_level integer, tile_column "
                                             "integer, tile_row integer, tile_data blob)"));
            ok = ok && q.exec(QStringLiteral("CREATE UNIQUE INDEX tile_index ON tiles "
                                             "(zoom_level, tile_column, tile_row)"));
        } else {
            ok = ok && q.exec(QStringLiteral("CREATE TABLE images (tile_data blob)"));
        }
        for (const auto& [name, value] : content.metadata) {
            ok = ok && q.prepare(QStringLiteral("INSERT INTO metadata VALUES (?, ?)"));
            q.addBindValue(name);
            q.addBindValue(value);
            ok = ok && q.exec();
        }
        for (const TileId& t : content.tiles) {
            ok = ok && q.prepare(QStringLiteral("INSERT INTO tiles VALUES (?, ?, ?, ?)"));
            q.addBindValue(t.zoom);
            q.addBindValue(t.x);
            q.addBindValue(TileGrid::tmsRow(t));
            q.addBindValue(LoopbackTileServer::png(t.zoom, t.x, t.y));
            ok = ok && q.exec();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

} // namespace kestrova::test
