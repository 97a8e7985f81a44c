#include "OnlineTiles.h"
#include "LoopbackTileServer.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <set>
#include <tuple>

using namespace kestrova;
using kestrova::test::LoopbackTileServer;

namespace {

// Far beyond what any of these waits takes; only a fault makes a test reach it.
constexpr int deadlineMs = 20000;

bool waitForSignals(QSignalSpy& spy, int count) {
    return QTest::qWaitFor([&] { return spy.count() >= count; }, deadlineMs);
}

bool showsTile(const QImage& image, int zoom, int x, int y) {
    return !image.isNull() && image.pixel(128, 128) == LoopbackTileServer::colourOf(zoom, x, y);
}

class OnlineTilesTest : public ::testing::Test {
protected:
    std::unique_ptr<OnlineTiles> makeSource() {
        const std::optional<TileUrlTemplate> address =
            TileUrlTemplate::fromText(server.urlTemplate().toStdString());
        auto source = std::make_unique<OnlineTiles>(*address, QStringLiteral("test tiles"),
                                                    QString::fromStdString(cache.file("tiles")));
        return source;
    }

    LoopbackTileServer server;
    kestrova::test::TempDir cache;
};

} // namespace

TEST_F(OnlineTilesTest, AsksForTheTemplatesPathsAndNamesKestrova) {
    auto source = makeSource();
    QSignalSpy arrived(source.get(), &TileSource::tileArrived);
    source->request({3, 1, 2});
    source->request({3, 1, 2}); // asked twice before it came: sent once
    source->request({3, 2, 2});
    source->request({12, 2100, 1400});
    ASSERT_TRUE(waitForSignals(arrived, 3));

    const QStringList paths = server.paths();
    EXPECT_EQ(
        std::set<QString>(paths.begin(), paths.end()),
        (std::set<QString>{"/tiles/3/1/2.png", "/tiles/3/2/2.png", "/tiles/12/2100/1400.png"}));
    EXPECT_EQ(server.requests(), 3);
    for (const QByteArray& agent : server.userAgents())
        EXPECT_TRUE(agent.startsWith("Kestrova/" KESTROVA_VERSION " (")) << agent.constData();
    // Each picture under its own tile.
    EXPECT_TRUE(showsTile(source->tile({3, 1, 2}), 3, 1, 2));
    EXPECT_TRUE(showsTile(source->tile({3, 2, 2}), 3, 2, 2));
    EXPECT_TRUE(showsTile(source->tile({12, 2100, 1400}), 12, 2100, 1400));
    EXPECT_TRUE(source->tile({3, 2, 1}).isNull());
    std::set<std::tuple<int, int, int>> announced;
    for (const QList<QVariant>& args : arrived)
        announced.insert({args[0].toInt(), args[1].toInt(), args[2].toInt()});
    EXPECT_EQ(announced,
              (std::set<std::tuple<int, int, int>>{{3, 1, 2}, {3, 2, 2}, {12, 2100, 1400}}));
}

TEST_F(OnlineTilesTest, NeverHasMoreThanTwoRequestsInFlight) {
    server.setMode(LoopbackTileServer::Mode::Hold);
    auto source = makeSource();
    QSignalSpy arrived(source.get(), &TileSource::tileArrived);
    const int tiles = 6;
    for (int x = 0; x < tiles; ++x)
        source->request({4, x, 5});
    EXPECT_EQ(source->pendingRequests(), tiles);
    // The server answers one at a time; each answer lets one more request out.
    for (int done = 0; done < tiles; ++done) {
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return server.held() == std::min(2, tiles - done); }, deadlineMs))
            << "after " << done << " answers";
        server.releaseOne();
        ASSERT_TRUE(waitForSignals(arrived, done + 1));
    }
    EXPECT_EQ(server.requests(), tiles);
    EXPECT_EQ(server.mostOpen(), 2);
    EXPECT_EQ(source->pendingRequests(), 0);
}

TEST_F(OnlineTilesTest, TilesAtHandAreNotAskedForAgainNorAfterARestart) {
    const std::vector<TileId> tiles{{5, 17, 11}, {5, 18, 11}, {5, 17, 12}, {5, 18, 12}};
    {
        auto source = makeSource();
        QSignalSpy arrived(source.get(), &TileSource::tileArrived);
        for (const TileId& t : tiles)
            source->request(t);
        ASSERT_TRUE(waitForSignals(arrived, 4));
        ASSERT_EQ(server.requests(), 4);
        // In memory: nothing is even queued.
        for (const TileId& t : tiles)
            source->request(t);
        EXPECT_EQ(source->pendingRequests(), 0);
    }
    // A fresh source on the same cache folder finds them on the disk. The server would now
    // refuse them: a tile that still arrives did not come from it.
    server.setMode(LoopbackTileServer::Mode::NotFound);
    auto fresh = makeSource();
    QSignalSpy arrived(fresh.get(), &TileSource::tileArrived);
    QSignalSpy unavailable(fresh.get(), &TileSource::tileUnavailable);
    for (const TileId& t : tiles)
        fresh->request(t);
    ASSERT_TRUE(waitForSignals(arrived, 4)) << unavailable.count() << " refused";
    EXPECT_EQ(server.requests(), 4);
    EXPECT_EQ(unavailable.count(), 0);
    for (const TileId& t : tiles)
        EXPECT_TRUE(showsTile(fresh->tile(t), t.zoom, t.x, t.y));
}

TEST_F(OnlineTilesTest, AServerThatNeverAnswersIsGivenUpAndTheSourceStaysUsable) {
    server.setMode(LoopbackTileServer::Mode::Silent);
    auto source = makeSource();
    EXPECT_EQ(source->transferTimeout(), 15000);
    source->setTransferTimeout(200);
    QSignalSpy arrived(source.get(), &TileSource::tileArrived);
    QSignalSpy unavailable(source.get(), &TileSource::tileUnavailable);
    source->request({6, 30, 20});
    source->request({6, 31, 20});
    ASSERT_TRUE(waitForSignals(unavailable, 2));
    EXPECT_TRUE(source->tile({6, 30, 20}).isNull());
    EXPECT_EQ(source->pendingRequests(), 0);
    // Repainting asks again at once: nothing goes out.
    source->request({6, 30, 20});
    EXPECT_EQ(source->pendingRequests(), 0);

    server.setMode(LoopbackTileServer::Mode::Tiles);
    source->request({6, 32, 20});
    ASSERT_TRUE(waitForSignals(arrived, 1));
    EXPECT_TRUE(showsTile(source->tile({6, 32, 20}), 6, 32, 20));
    // Once the retry delay has passed, the failed tile is asked for again.
    source->setRetryDelay(0);
    source->request({6, 30, 20});
    ASSERT_TRUE(waitForSignals(arrived, 2));
    EXPECT_TRUE(showsTile(source->tile({6, 30, 20}), 6, 30, 20));
}

TEST_F(OnlineTilesTest, ClosingWithTransfersOutstandingAnnouncesNothing) {
    server.setMode(LoopbackTileServer::Mode::Hold);
    auto source = makeSource();
    int announced = 0;
    QObject::connect(source.get(), &TileSource::tileArrived, [&] { ++announced; });
    QObject::connect(source.get(), &TileSource::tileUnavailable, [&] { ++announced; });
    for (int x = 0; x < 5; ++x)
        source->request({4, x, 4});
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.held() == 2; }, deadlineMs));
    source.reset();
    while (server.held() > 0)
        server.releaseOne();
    QCoreApplication::processEvents();
    EXPECT_EQ(announced, 0);
}

TEST(OnlineTilesDefaultsTest, CachesInTheUsersCacheFolderAndCreditsOpenStreetMap) {
    const QString cache = OnlineTiles::defaultCacheFolder();
    EXPECT_TRUE(cache.startsWith(QDir::homePath() + "/")) << cache.toStdString();
    EXPECT_TRUE(cache.endsWith(QStringLiteral("/Kestrova/tiles"))) << cache.toStdString();
    EXPECT_EQ(OnlineTiles::defaultTemplate(),
              QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png"));
    EXPECT_EQ(OnlineTiles::openStreetMapAttribution(),
              QString(QChar(0x00A9)) + QStringLiteral(" OpenStreetMap contributors"));
    EXPECT_TRUE(
        OnlineTiles::userAgent().startsWith(QStringLiteral("Kestrova/" KESTROVA_VERSION " (")));

    LoopbackTileServer server;
    auto source = std::make_unique<OnlineTiles>(
        *TileUrlTemplate::fromText(server.urlTemplate().toStdString()), QString());
    EXPECT_EQ(source->cacheFolder(), cache);
    QSignalSpy arrived(source.get(), &TileSource::tileArrived);
    source->request({2, 1, 1});
    ASSERT_TRUE(waitForSignals(arrived, 1));
    QDirIterator files(cache, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_TRUE(files.hasNext()) << "nothing in " << cache.toStdString();
}

// Without a home folder (HOME unset, as for a service run as root) nothing is made under
// the file-system root: tiles are kept in memory only and the map still works.
TEST(OnlineTilesDefaultsTest, WithoutAHomeFolderTilesAreKeptInMemoryOnly) {
    const QByteArray home = qgetenv("HOME");
    qunsetenv("HOME");
    const QString cache = OnlineTiles::defaultCacheFolder();
    LoopbackTileServer server;
    auto source = std::make_unique<OnlineTiles>(
        *TileUrlTemplate::fromText(server.urlTemplate().toStdString()), QString());
    qputenv("HOME", home);
    EXPECT_TRUE(cache.isEmpty()) << cache.toStdString();
    EXPECT_TRUE(source->cacheFolder().isEmpty()) << source->cacheFolder().toStdString();
    QSignalSpy arrived(source.get(), &TileSource::tileArrived);
    source->request({2, 1, 1});
    ASSERT_TRUE(waitForSignals(arrived, 1));
    EXPECT_TRUE(showsTile(source->tile({2, 1, 1}), 2, 1, 1));
}

TEST(OnlineTilesZoomTest, TilesOutsideTheZoomRangeOrGridAreNotAskedFor) {
    LoopbackTileServer server;
    kestrova::test::TempDir cache;
    OnlineTiles source(*TileUrlTemplate::fromText(server.urlTemplate().toStdString()), QString(),
                       QString::fromStdString(cache.file("tiles")));
    source.setZoomRange(2, 5);
    EXPECT_EQ(source.minimumZoom(), 2);
    EXPECT_EQ(source.maximumZoom(), 5);
    source.request({1, 0, 0});
    source.request({6, 0, 0});
    source.request({3, 8, 0});
    source.request({3, -1, 0});
    EXPECT_EQ(source.pendingRequests(), 0);
    source.request({3, 7, 7});
    EXPECT_EQ(source.pendingRequests(), 1);
}

TEST_F(OnlineTilesTest, FollowsRedirectsOnlyWithinTheSameServer) {
    server.setMode(LoopbackTileServer::Mode::RedirectHere);
    auto source = makeSource();
    QSignalSpy arrived(source.get(), &TileSource::tileArrived);
    QSignalSpy unavailable(source.get(), &TileSource::tileUnavailable);
    source->request({4, 3, 5});
    ASSERT_TRUE(waitForSignals(arrived, 1));
    EXPECT_TRUE(showsTile(source->tile({4, 3, 5}), 4, 3, 5));
    EXPECT_EQ(server.paths(), (QStringList{"/tiles/4/3/5.png", "/moved/tiles/4/3/5.png"}));

    // Another port is another server: it hears nothing, not even the User-Agent.
    LoopbackTileServer elsewhere;
    server.setMode(LoopbackTileServer::Mode::RedirectAway);
    server.setRedirectTarget(elsewhere.base());
    source->request({4, 4, 5});
    ASSERT_TRUE(waitForSignals(unavailable, 1));
    EXPECT_TRUE(source->tile({4, 4, 5}).isNull());
    EXPECT_EQ(elsewhere.requests(), 0);
    EXPECT_EQ(unavailable.count(), 1);
    EXPECT_EQ(arrived.count(), 1);
}

TEST_F(OnlineTilesTest, AnEndlessBodyIsCutOffNearTheTileLimit) {
    server.setMode(LoopbackTileServer::Mode::EndlessBody);
    auto source = makeSource();
    QSignalSpy unavailable(source.get(), &TileSource::tileUnavailable);
    source->request({5, 9, 9});
    ASSERT_TRUE(waitForSignals(unavailable, 1));
    // The connection is dropped, not drained: the server stops soon after the limit (what
    // it sent beyond is what the sockets' buffers held).
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.closedConnections() >= 1; }, deadlineMs));
    const qint64 sent = server.endlessBytesSent();
    EXPECT_GT(sent, TileSource::maximumTileBytes);
    EXPECT_LT(sent, 16 * TileSource::maximumTileBytes) << sent;
    EXPECT_EQ(unavailable.count(), 1);
    EXPECT_TRUE(source->tile({5, 9, 9}).isNull());
}

namespace {

struct FailureCase {
    const char* name;
    LoopbackTileServer::Mode mode;
    // The deadline of the failing request; 0 keeps the default.
    int deadlineMs = 0;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class OnlineTilesFailureTest : public ::testing::TestWithParam<FailureCase> {};

} // namespace

TEST_P(OnlineTilesFailureTest, LeavesTheTileAbsentWithoutAskingInALoop) {
    LoopbackTileServer server;
    LoopbackTileServer elsewhere; // where RedirectAway sends the client
    kestrova::test::TempDir cache;
    server.setMode(GetParam().mode);
    server.setRedirectTarget(elsewhere.base());
    OnlineTiles source(*TileUrlTemplate::fromText(server.urlTemplate().toStdString()), QString(),
                       QString::fromStdString(cache.file("tiles")));
    const int usualDeadline = source.transferTimeout();
    if (GetParam().deadlineMs > 0)
        source.setTransferTimeout(GetParam().deadlineMs);
    QSignalSpy arrived(&source, &TileSource::tileArrived);
    QSignalSpy unavailable(&source, &TileSource::tileUnavailable);
    source.request({7, 63, 42});
    ASSERT_TRUE(waitForSignals(unavailable, 1));
    EXPECT_EQ(unavailable.at(0).at(1).toInt(), 63);
    EXPECT_TRUE(source.tile({7, 63, 42}).isNull());
    const int asked = server.requests();
    EXPECT_GE(asked, 1);
    EXPECT_EQ(elsewhere.requests(), 0);
    source.setTransferTimeout(usualDeadline);

    // Every repaint asks again; the server hears nothing of it. The next tile, asked for
    // after them, is the next request the server sees.
    for (int paint = 0; paint < 10; ++paint)
        source.request({7, 63, 42});
    server.setMode(LoopbackTileServer::Mode::Tiles);
    source.request({7, 64, 42});
    ASSERT_TRUE(waitForSignals(arrived, 1));
    EXPECT_EQ(server.requests(), asked + 1);
    EXPECT_EQ(server.paths().last(), QStringLiteral("/tiles/7/64/42.png"));
    EXPECT_EQ(unavailable.count(), 1) << "one failure, announced once";

    // Asked again after the delay, the tile comes from the server, not from a cache that
    // kept the bad answer.
    source.setRetryDelay(0);
    source.request({7, 63, 42});
    ASSERT_TRUE(waitForSignals(arrived, 2));
    EXPECT_TRUE(showsTile(source.tile({7, 63, 42}), 7, 63, 42));
}

INSTANTIATE_TEST_SUITE_P(
    Servers, OnlineTilesFailureTest,
    ::testing::Values(FailureCase{"NotFound", LoopbackTileServer::Mode::NotFound},
                      FailureCase{"NotAnImage", LoopbackTileServer::Mode::NotAnImage},
                      FailureCase{"NotHttp", LoopbackTileServer::Mode::NotHttp},
                      FailureCase{"EndlessBody", LoopbackTileServer::Mode::EndlessBody},
                      FailureCase{"HugeLength", LoopbackTileServer::Mode::HugeLength},
                      // A byte every 50 ms would take many seconds; the deadline is the
                      // request's, however the bytes come.
                      FailureCase{"Trickle", LoopbackTileServer::Mode::Trickle, 300},
                      // 4200 x 4200: more than the whole memory cache once decoded.
                      FailureCase{"HugePicture", LoopbackTileServer::Mode::HugePicture},
                      FailureCase{"RedirectAway", LoopbackTileServer::Mode::RedirectAway}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });
