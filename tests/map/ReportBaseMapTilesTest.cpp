#include "ReportBaseMapTiles.h"
#include "LoopbackTileServer.h"
#include "MbTilesFixture.h"
#include "OnlineTiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace kestrova {
namespace {

using test::LoopbackTileServer;
using test::TempDir;

// Far beyond what the wait takes; only a fault makes the test reach it.
bool waitForSignals(QSignalSpy& spy, int count) {
    return QTest::qWaitFor([&] { return spy.count() >= count; }, 20000);
}

// The colour a tile's bytes show, or none when they are no picture.
QRgb colourOf(const std::string& bytes) {
    QImage image;
    if (bytes.empty() ||
        !image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size())))
        return 0;
    return image.pixel(128, 128);
}

// An MBTiles file's tiles come as pictures, with the file's credit and zoom levels; a tile
// the file lacks is none.
TEST(ReportBaseMapTilesTest, TilesOfAnMbTilesFile) {
    TempDir dir;
    const QString path = QString::fromStdString(dir.file("map.mbtiles"));
    test::MbTilesContent content;
    content.tiles = {{1, 0, 0}, {1, 1, 0}};
    content.metadata = {{"name", "Test map"},
                        {"format", "png"},
                        {"attribution", "Test credit"},
                        {"minzoom", "1"},
                        {"maxzoom", "1"}};
    ASSERT_TRUE(test::writeMbTiles(path, content));
    const std::unique_ptr<ReportBaseMapTiles> tiles = ReportBaseMapTiles::fromSetting(path);
    ASSERT_TRUE(tiles);
    EXPECT_EQ(tiles->attribution(), "Test credit");
    EXPECT_EQ(tiles->minimumZoom(), 1);
    EXPECT_EQ(tiles->maximumZoom(), 1);
    const std::string bytes = tiles->tile({1, 1, 0});
    EXPECT_STREQ(tileMediaType(bytes), "image/png");
    EXPECT_EQ(colourOf(bytes), LoopbackTileServer::colourOf(1, 1, 0));
    EXPECT_EQ(colourOf(tiles->tile({1, 0, 0})), LoopbackTileServer::colourOf(1, 0, 0));
    EXPECT_EQ(tiles->tile({1, 0, 1}), "");
}

// An online server's tiles come only from the disk cache: a tile the map once showed is
// there, one it never showed is none, and the server is never asked.
TEST(ReportBaseMapTilesTest, OnlineTilesOnlyFromTheDiskCache) {
    TempDir dir;
    const QString cache = QString::fromStdString(dir.file("tiles"));
    LoopbackTileServer server;
    {
        OnlineTiles shown(*TileUrlTemplate::fromText(server.urlTemplate().toStdString()),
                          QStringLiteral("Loopback credit"), cache);
        QSignalSpy arrived(&shown, &TileSource::tileArrived);
        shown.request({2, 1, 1});
        ASSERT_TRUE(waitForSignals(arrived, 1));
    }
    ASSERT_EQ(server.requests(), 1);
    const std::unique_ptr<ReportBaseMapTiles> tiles =
        ReportBaseMapTiles::fromSetting(server.urlTemplate(), cache);
    ASSERT_TRUE(tiles);
    EXPECT_EQ(colourOf(tiles->tile({2, 1, 1})), LoopbackTileServer::colourOf(2, 1, 1));
    EXPECT_EQ(tiles->tile({2, 0, 0}), "");
    EXPECT_EQ(tiles->attribution(), "127.0.0.1");
    EXPECT_EQ(server.requests(), 1);
}

// No base map: nothing to embed.
TEST(ReportBaseMapTilesTest, NoneForNoBaseMapOrOneThatCannotBeUsed) {
    TempDir dir;
    for (const QString& setting :
         {QString(), QStringLiteral("none"), QStringLiteral(" None "), QStringLiteral("nonsense"),
          QString::fromStdString(dir.file("missing.mbtiles"))})
        EXPECT_FALSE(ReportBaseMapTiles::fromSetting(setting)) << setting.toStdString();
}

} // namespace
} // namespace kestrova
