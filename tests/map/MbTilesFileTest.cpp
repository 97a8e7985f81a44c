#include "MbTilesFile.h"
#include "FileBytes.h"
#include "MbTilesFixture.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTest>

#include <gtest/gtest.h>

#include <QBuffer>

#include <filesystem>
#include <functional>
#include <ostream>
#include <random>

using namespace kestrova;
using kestrova::test::LoopbackTileServer;
using kestrova::test::MbTilesContent;
using kestrova::test::writeMbTiles;

namespace {

constexpr int deadlineMs = 20000;

bool showsTile(const QImage& image, int zoom, int x, int y) {
    return !image.isNull() && image.pixel(100, 100) == LoopbackTileServer::colourOf(zoom, x, y);
}

// Zoom 1 whole, and two tiles of zoom 2 whose turned rows would be other tiles' rows.
MbTilesContent twoLevels() {
    MbTilesContent c;
    c.tiles = {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1}, {2, 1, 1}, {2, 2, 3}};
    c.metadata = {{"name", "Survey area"},
                  {"format", "png"},
                  {"attribution", "<a href=\"https://www.openstreetmap.org/copyright\">&copy; "
                                  "OpenStreetMap contributors</a>"},
                  {"minzoom", "1"},
                  {"maxzoom", "2"}};
    return c;
}

class MbTilesFileTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return QString::fromStdString(folder.file(name)); }

    kestrova::test::TempDir folder;
};

} // namespace

TEST_F(MbTilesFileTest, ReadsTilesFromRowsCountedFromTheSouth) {
    ASSERT_TRUE(writeMbTiles(path("area.mbtiles"), twoLevels()));
    QString error;
    std::unique_ptr<MbTilesFile> file = MbTilesFile::open(path("area.mbtiles"), &error);
    ASSERT_TRUE(file) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());

    QSignalSpy arrived(file.get(), &TileSource::tileArrived);
    QSignalSpy unavailable(file.get(), &TileSource::tileUnavailable);
    const std::vector<TileId> stored = twoLevels().tiles;
    for (const TileId& t : stored) {
        EXPECT_TRUE(file->tile(t).isNull()); // read later, never during a paint
        file->request(t);
    }
    // Zoom 2's row 2 from the north is row 1 from the south, which holds nothing; row 1 from
    // the south would be row 2 from the north.
    file->request({2, 1, 2});
    file->request({2, 2, 0});
    EXPECT_EQ(file->pendingRequests(), 8);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return arrived.count() + unavailable.count() == 8; }, deadlineMs));
    EXPECT_EQ(arrived.count(), 6);
    for (const TileId& t : stored)
        EXPECT_TRUE(showsTile(file->tile(t), t.zoom, t.x, t.y))
            << t.zoom << "/" << t.x << "/" << t.y;
    ASSERT_EQ(unavailable.count(), 2);
    EXPECT_TRUE(file->tile({2, 1, 2}).isNull());
    EXPECT_TRUE(file->tile({2, 2, 0}).isNull());

    // Nothing is read twice: tiles at hand and tiles known to be missing are not queued.
    file->request({1, 0, 0});
    file->request({2, 1, 2});
    EXPECT_EQ(file->pendingRequests(), 0);
}

TEST_F(MbTilesFileTest, TakesNameAttributionAndZoomsFromTheMetadata) {
    ASSERT_TRUE(writeMbTiles(path("area.mbtiles"), twoLevels()));
    QString error;
    std::unique_ptr<MbTilesFile> file = MbTilesFile::open(path("area.mbtiles"), &error);
    ASSERT_TRUE(file) << error.toStdString();
    EXPECT_EQ(file->name(), QStringLiteral("Survey area"));
    // The link is dropped, the entity becomes the copyright sign.
    EXPECT_EQ(file->attribution(),
              QString(QChar(0x00A9)) + QStringLiteral(" OpenStreetMap contributors"));
    EXPECT_EQ(file->minimumZoom(), 1);
    EXPECT_EQ(file->maximumZoom(), 2);

    // Without them in the metadata, the zoom range is the tiles'.
    MbTilesContent bare = twoLevels();
    bare.metadata.clear();
    ASSERT_TRUE(writeMbTiles(path("bare.mbtiles"), bare));
    std::unique_ptr<MbTilesFile> plain = MbTilesFile::open(path("bare.mbtiles"), &error);
    ASSERT_TRUE(plain) << error.toStdString();
    EXPECT_EQ(plain->minimumZoom(), 1);
    EXPECT_EQ(plain->maximumZoom(), 2);
    EXPECT_TRUE(plain->attribution().isEmpty());
}

TEST_F(MbTilesFileTest, TwoFilesOpenAtOnceKeepTheirOwnConnections) {
    MbTilesContent first = twoLevels();
    MbTilesContent second;
    second.tiles = {{3, 4, 2}};
    ASSERT_TRUE(writeMbTiles(path("first.mbtiles"), first));
    ASSERT_TRUE(writeMbTiles(path("second.mbtiles"), second));
    const int connectionsBefore = QSqlDatabase::connectionNames().size();
    QString error;
    std::unique_ptr<MbTilesFile> a = MbTilesFile::open(path("first.mbtiles"), &error);
    std::unique_ptr<MbTilesFile> b = MbTilesFile::open(path("second.mbtiles"), &error);
    ASSERT_TRUE(a && b) << error.toStdString();

    QSignalSpy fromA(a.get(), &TileSource::tileArrived);
    QSignalSpy fromB(b.get(), &TileSource::tileArrived);
    QSignalSpy missingInB(b.get(), &TileSource::tileUnavailable);
    a->request({1, 1, 1});
    b->request({3, 4, 2});
    b->request({1, 1, 1}); // only in the first file
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fromA.count() == 1 && fromB.count() == 1 && missingInB.count() == 1; },
        deadlineMs));
    EXPECT_TRUE(showsTile(b->tile({3, 4, 2}), 3, 4, 2));

    // Closing one leaves the other reading.
    a.reset();
    b->request({3, 4, 3});
    ASSERT_TRUE(QTest::qWaitFor([&] { return missingInB.count() == 2; }, deadlineMs));
    b.reset();
    EXPECT_EQ(QSqlDatabase::connectionNames().size(), connectionsBefore);
}

namespace {

// A picture that does not compress: about three bytes a pixel on the disk.
QByteArray noisePng(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, random() & 0xffffff);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Waits until every tile asked for is announced; true when it was.
bool allAnnounced(QSignalSpy& arrived, QSignalSpy& unavailable, int count) {
    return QTest::qWaitFor([&] { return arrived.count() + unavailable.count() >= count; },
                           deadlineMs);
}

} // namespace

TEST_F(MbTilesFileTest, TilesPastTheLimitsStayAbsentWhileTheOthersArrive) {
    const TileId noisy{2, 0, 0}, huge{2, 3, 3}, endless{2, 0, 3};
    MbTilesContent c;
    c.tiles = {{2, 1, 1}, {2, 2, 2}};
    c.metadata = {{"minzoom", "2"}, {"maxzoom", "2"}};
    c.pictures = {{noisy, noisePng(96)}, {huge, LoopbackTileServer::hugePng()}};
    // Half a gigabyte that is never stored: a blob of zeros the view makes when it is read.
    c.tilesView = QStringLiteral("SELECT * FROM stored_tiles UNION ALL "
                                 "SELECT 2, 0, 0, zeroblob(500000000)");
    ASSERT_EQ(TileGrid::tmsRow(endless), 0);
    ASSERT_TRUE(writeMbTiles(path("limits.mbtiles"), c));
    ASSERT_GT(c.pictures[0].second.size(), 16 * 1024);

    MbTilesFile::Limits limits;
    limits.tileBytes = 16 * 1024;
    QString error;
    std::unique_ptr<MbTilesFile> file =
        MbTilesFile::open(path("limits.mbtiles"), &error, nullptr, limits);
    ASSERT_TRUE(file) << error.toStdString();
    QSignalSpy arrived(file.get(), &TileSource::tileArrived);
    QSignalSpy unavailable(file.get(), &TileSource::tileUnavailable);
    for (const TileId& t : {noisy, huge, endless, TileId{2, 1, 1}, TileId{2, 2, 2}})
        file->request(t);
    ASSERT_TRUE(allAnnounced(arrived, unavailable, 5));
    // The user sees the two ordinary tiles; the others are only absent.
    EXPECT_EQ(arrived.count(), 2);
    EXPECT_EQ(unavailable.count(), 3);
    EXPECT_TRUE(showsTile(file->tile({2, 1, 1}), 2, 1, 1));
    EXPECT_TRUE(showsTile(file->tile({2, 2, 2}), 2, 2, 2));
    for (const TileId& t : {noisy, huge, endless}) {
        EXPECT_TRUE(file->tile(t).isNull());
        file->request(t); // repainting asks again: nothing is read again
    }
    EXPECT_EQ(file->pendingRequests(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(unavailable.count(), 3) << "each tile given up once";

    // The noisy tile is a picture: it was its size against the limit that kept it out.
    std::unique_ptr<MbTilesFile> roomy = MbTilesFile::open(path("limits.mbtiles"), &error);
    ASSERT_TRUE(roomy) << error.toStdString();
    QSignalSpy roomyArrived(roomy.get(), &TileSource::tileArrived);
    roomy->request(noisy);
    ASSERT_TRUE(QTest::qWaitFor([&] { return roomyArrived.count() == 1; }, deadlineMs));
}

TEST_F(MbTilesFileTest, ATilesViewThatNeverEndsOpensAndLeavesOnlyItsMissingTilesAbsent) {
    MbTilesContent c;
    c.tiles = {{1, 0, 0}, {1, 1, 0}};
    // No zoom range in the metadata: the program would look it up in the endless view.
    c.tilesView = QStringLiteral("WITH RECURSIVE counted(n) AS (SELECT 0 UNION ALL SELECT n + 1 "
                                 "FROM counted) SELECT * FROM stored_tiles UNION ALL "
                                 "SELECT n % 20, n, n, NULL FROM counted");
    ASSERT_TRUE(writeMbTiles(path("endless.mbtiles"), c));

    MbTilesFile::Limits limits;
    limits.querySteps = 200'000;
    QString error;
    std::unique_ptr<MbTilesFile> file =
        MbTilesFile::open(path("endless.mbtiles"), &error, nullptr, limits);
    ASSERT_TRUE(file) << error.toStdString();
    // The range could not be learnt: every zoom is offered, and what the file lacks is absent.
    EXPECT_EQ(file->minimumZoom(), 0);
    EXPECT_EQ(file->maximumZoom(), TileGrid::maximumZoom);

    QSignalSpy arrived(file.get(), &TileSource::tileArrived);
    QSignalSpy unavailable(file.get(), &TileSource::tileUnavailable);
    file->request({1, 0, 0});
    file->request({1, 1, 1}); // not stored: the view would be searched for ever
    file->request({1, 1, 0});
    ASSERT_TRUE(allAnnounced(arrived, unavailable, 3));
    EXPECT_EQ(unavailable.count(), 1);
    EXPECT_EQ(unavailable.at(0).at(1).toInt(), 1);
    EXPECT_EQ(unavailable.at(0).at(2).toInt(), 1);
    EXPECT_TRUE(showsTile(file->tile({1, 0, 0}), 1, 0, 0));
    EXPECT_TRUE(showsTile(file->tile({1, 1, 0}), 1, 1, 0));
}

TEST_F(MbTilesFileTest, ALongNameAndCreditAreCutAndTheCreditIsPlainText) {
    MbTilesContent c = twoLevels();
    c.metadata = {{"name", QString(1'000'000, QLatin1Char('N'))},
                  {"attribution", QStringLiteral("<b>Survey &amp; Co</b> ") +
                                      QString(2'000'000, QLatin1Char('<'))},
                  {"minzoom", "1"},
                  {"maxzoom", "2"}};
    ASSERT_TRUE(writeMbTiles(path("credit.mbtiles"), c));
    QString error;
    std::unique_ptr<MbTilesFile> file = MbTilesFile::open(path("credit.mbtiles"), &error);
    ASSERT_TRUE(file) << error.toStdString();
    EXPECT_LE(file->attribution().size(), MbTilesFile::maximumTextLength);
    EXPECT_TRUE(file->attribution().startsWith(QStringLiteral("Survey & Co <")))
        << file->attribution().left(80).toStdString();
    EXPECT_FALSE(file->attribution().contains(QLatin1String("<b>")));
    EXPECT_LE(file->name().size(), MbTilesFile::maximumTextLength);
    EXPECT_TRUE(file->name().startsWith(QStringLiteral("NNNN")));
    EXPECT_EQ(file->maximumZoom(), 2);

    QSignalSpy arrived(file.get(), &TileSource::tileArrived);
    file->request({1, 1, 1});
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.count() == 1; }, deadlineMs));
}

namespace {

struct RefusalCase {
    const char* name;
    std::function<void(const QString& path)> make; // makes what lies at path
    const char* says;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class MbTilesRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

} // namespace

TEST_P(MbTilesRefusalTest, IsRefusedWithASentenceNamingTheFile) {
    const RefusalCase& c = GetParam();
    kestrova::test::TempDir folder;
    const QString path = QString::fromStdString(folder.file("map.mbtiles"));
    c.make(path);
    const bool existed = QFile::exists(path);
    const std::string before = existed ? kestrova::test::readFile(path.toStdString()) : "";
    const int connectionsBefore = QSqlDatabase::connectionNames().size();

    QString error;
    EXPECT_FALSE(MbTilesFile::open(path, &error));
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
    // Read-only: nothing made, nothing changed, no connection left behind.
    EXPECT_EQ(QFile::exists(path), existed);
    if (existed && QFileInfo(path).isFile()) {
        EXPECT_EQ(kestrova::test::readFile(path.toStdString()), before);
    }
    EXPECT_EQ(QSqlDatabase::connectionNames().size(), connectionsBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MbTilesRefusalTest,
    ::testing::Values(
        RefusalCase{"Missing", [](const QString&) {}, "does not exist"},
        RefusalCase{"Text",
                    [](const QString& p) {
                        kestrova::test::writeFile(p.toStdString(), "name,value\nnot,sqlite\n");
                    },
                    "is not an MBTiles file"},
        RefusalCase{"Empty",
                    [](const QString& p) { kestrova::test::writeFile(p.toStdString(), ""); },
                    "is not an MBTiles file"},
        RefusalCase{"SqliteWithoutTiles",
                    [](const QString& p) {
                        MbTilesContent c;
                        c.tilesTable = false;
                        writeMbTiles(p, c);
                    },
                    "is not an MBTiles file"},
        RefusalCase{"Folder", [](const QString& p) { QDir().mkpath(p); }, "is not an MBTiles file"},
        RefusalCase{"VectorTiles",
                    [](const QString& p) {
                        MbTilesContent c;
                        c.metadata = {{"format", "pbf"}};
                        writeMbTiles(p, c);
                    },
                    "vector tiles"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });
