// The map widget as the user meets it: the points it draws, their colours against the band's
// limit, the legend, the details of a clicked point, following the vehicle and a base map
// read from an MBTiles file.
#include "MapWidget.h"
#include "LoopbackTileServer.h"
#include "MbTilesFixture.h"
#include "SurveyTracks.h"
#include "TempDir.h"
#include "TileGrid.h"
#include "TileSource.h"
#include "WebMercator.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <cmath>

#include <gtest/gtest.h>

namespace kestrova {
namespace {

constexpr double startLatitude = test::driveLatitude;
constexpr double startLongitude = test::driveLongitude;
constexpr double step = test::driveStep;

LoggedTrack drive(const std::vector<float>& wideband) {
    return test::drivenSurvey(wideband);
}

const std::array<float, channelSlots> limits{6.0f, 3.0f, 3.0f, 3.0f};

struct Shown {
    MapWidget map;
    LoggedTrack track;
    explicit Shown(const std::vector<float>& wideband) : track(drive(wideband)) {
        map.resize(800, 640);
        map.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&map));
        map.showTrack(track, limits);
    }
    QImage picture() { return map.canvas()->grab().toImage(); }
    QColor pixelAt(int index) {
        const QPointF at = map.canvas()->screenPosition(index);
        const qreal ratio = map.canvas()->devicePixelRatioF();
        return picture().pixelColor(
            QPoint(int(std::floor(at.x()) * ratio), int(std::floor(at.y()) * ratio)));
    }
};

std::vector<float> ramp(int count) {
    std::vector<float> values;
    for (int i = 0; i < count; ++i)
        values.push_back(0.5f + 0.25f * float(i));
    return values;
}

TEST(MapWidgetTest, DrawsOnePointForEveryRecordTheKmlMapPlaces) {
    Shown shown(ramp(30));
    // Invalid fixes never reach the track; the first fix opens the route and is not a point.
    std::size_t points = 0;
    for (const MeasurementRecord& r : shown.track.records)
        points += r.pauseMarker || r.segmentStart ? 0 : 1;
    ASSERT_EQ(points, 29u);
    EXPECT_EQ(shown.map.canvas()->records().size(), points);
    EXPECT_EQ(shown.map.canvas()->drawnPoints(), int(points));
    for (int i = 0; i < int(points); ++i)
        EXPECT_TRUE(
            shown.map.canvas()->rect().contains(shown.map.canvas()->screenPosition(i).toPoint()))
            << "point " << i << " is out of view after fitting";
}

TEST(MapWidgetTest, ColoursAPointByTheRangeItsValueFallsIn) {
    // Index 0 of the map is the second fix. At the limit a value still belongs to the range
    // below it, as in the KML map; only above the limit is it the top range's red.
    const float limit = limits[0];
    Shown shown({1.0f, std::nextafter(limit, 0.0f), limit, std::nextafter(limit, 100.0f), 0.1f});
    MapCanvas& canvas = *shown.map.canvas();
    const QColor belowLimit(0xFF, 0x45, 0x00); // KML FF0045FF
    const QColor aboveLimit(0xFF, 0x00, 0x00); // KML FF0000FF
    const QColor belowMinimum(0xFF, 0xFF, 0xFF);
    struct Case {
        int index;
        QColor colour;
    } cases[] = {{0, belowLimit}, {1, belowLimit}, {2, aboveLimit}, {3, belowMinimum}};
    for (const Case& c : cases) {
        EXPECT_EQ(canvas.colourOf(canvas.records()[std::size_t(c.index)].values[0]), c.colour)
            << "point " << c.index;
        EXPECT_EQ(shown.pixelAt(c.index), c.colour) << "drawn point " << c.index;
    }
}

// The legend as the KML map names its folders, highest first, between the band's title
// with its limit and the rule for a value equal to the limit.
QStringList expectedLegend(float limit) {
    const QString limitText = QString::number(double(limit), 'g', 6);
    QStringList texts{QStringLiteral("WIDEBAND – limit %1 V/m").arg(limitText)};
    const std::vector<LevelRange> ranges =
        bandLevelRanges(defaultColourLevels(), limit, 0.15f, " V/m", 1);
    for (auto r = ranges.rbegin(); r != ranges.rend(); ++r)
        texts << QString::fromStdString(r->folderName);
    texts << QStringLiteral("A value equal to the limit is in the range below it.");
    return texts;
}

TEST(MapWidgetTest, LegendAndColoursFollowALimitChange) {
    Shown shown({1.0f, 4.0f, 4.0f});
    MapCanvas& canvas = *shown.map.canvas();
    const QStringList before = canvas.legendTexts();
    EXPECT_EQ(before, expectedLegend(limits[0])) << before.join('\n').toStdString();
    // Said plainly at the limit: the top range is above it, the one below ends at it.
    ASSERT_GE(before.size(), 3);
    EXPECT_EQ(before[1], QStringLiteral("[X > 6 V/m]"));
    EXPECT_TRUE(before[2].endsWith(QStringLiteral("≤ 6 V/m]"))) << before[2].toStdString();

    std::array<float, channelSlots> lower = limits;
    lower[0] = 3.0f;
    shown.map.setClassification(shown.track.probeName, VoltPerMetre, lower, 4);
    const QStringList after = canvas.legendTexts();
    EXPECT_EQ(after, expectedLegend(3.0f)) << after.join('\n').toStdString();
    EXPECT_EQ(shown.pixelAt(0), QColor(0xFF, 0x00, 0x00)) << "4 V/m is now above the limit";
}

TEST(MapWidgetTest, BandSelectorOffersTheProbesBandsAndRecolours) {
    Shown shown({10.0f, 10.0f});
    QComboBox& bands = *shown.map.bandSelector();
    ASSERT_EQ(bands.count(), 4);
    EXPECT_EQ(bands.itemText(1), QStringLiteral("UMTS 2140"));
    EXPECT_EQ(shown.pixelAt(0), QColor(0xFF, 0x00, 0x00));
    bands.setCurrentIndex(1); // 1 V/m against 3 V/m
    EXPECT_EQ(shown.map.canvas()->band(), 1);
    EXPECT_NE(shown.pixelAt(0), QColor(0xFF, 0x00, 0x00));
    EXPECT_TRUE(shown.map.canvas()->legendTexts().first().contains(QStringLiteral("UMTS 2140")));

    shown.map.setClassification("EF0391", VoltPerMetre, limits, 2);
    EXPECT_EQ(bands.count(), 2) << "only the probe's bands";
}

TEST(MapWidgetTest, ClickingAPointShowsItsTimePositionAndValues) {
    Shown shown(ramp(6));
    MapCanvas& canvas = *shown.map.canvas();
    QSignalSpy selected(&shown.map, &MapWidget::pointSelected);
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, canvas.screenPosition(2).toPoint());
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 2);
    EXPECT_EQ(canvas.selected(), 2);
    // The map's point 2 is the drive's fourth fix.
    const QString details = shown.map.detailsLine()->text();
    for (const QString& part :
         {QStringLiteral("2026-12-16T09:30:03Z"), QString::number(startLatitude + 3 * step, 'f', 6),
          QString::number(startLongitude + 3 * step, 'f', 6), QStringLiteral("WIDEBAND 1.25 V/m"),
          QStringLiteral("UMTS 2140 0.125 V/m"), QStringLiteral("GSM 940 0.125 V/m")})
        EXPECT_TRUE(details.contains(part))
            << part.toStdString() << " in " << details.toStdString();

    // Far from every point: nothing is selected.
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(5, canvas.height() / 2));
    EXPECT_EQ(canvas.selected(), -1);
    EXPECT_EQ(selected.last().at(0).toInt(), -1);
}

TEST(MapWidgetTest, APointShownFromElsewhereIsBroughtIntoViewWithoutAnnouncingIt) {
    Shown shown(ramp(6));
    MapCanvas& canvas = *shown.map.canvas();
    QSignalSpy selected(&shown.map, &MapWidget::pointSelected);
    canvas.setView({startLongitude + 1.0, startLatitude + 1.0}, canvas.zoom());
    ASSERT_FALSE(canvas.rect().contains(canvas.screenPosition(4).toPoint()));
    shown.map.showPoint(4);
    EXPECT_TRUE(canvas.rect().contains(canvas.screenPosition(4).toPoint()));
    EXPECT_EQ(canvas.selected(), 4);
    EXPECT_TRUE(shown.map.detailsLine()->text().contains(QStringLiteral("09:30:05")));
    EXPECT_EQ(selected.count(), 0);
}

TEST(MapWidgetTest, ADenseViewDrawsEveryPointInItsColour) {
    // More points in view than dots are drawn for: each is a small square of its colour,
    // the highest value on top where they touch.
    MapWidget map;
    map.resize(900, 700);
    map.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
    map.setClassification("EF0391", VoltPerMetre, limits, 4);
    MapCanvas& canvas = *map.canvas();
    const int zoom = 17;
    const LonLat corner{startLongitude, startLatitude};
    const WorldPixel origin = WebMercator::toWorld(corner, zoom);
    std::vector<MapRecord> records;
    const float levels[] = {0.1f, 1.0f, 5.0f, 7.0f};
    for (int row = 0; row < 150; ++row)
        for (int column = 0; column < 180; ++column) {
            // Four pixels apart, so neighbours never share a square.
            const LonLat place =
                WebMercator::toLonLat({origin.x + 4.0 * column, origin.y + 4.0 * row}, zoom);
            MapRecord r;
            r.longitude = place.longitude;
            r.latitude = place.latitude;
            const float v = levels[(row + column) % 4];
            r.values = {v, v, v, v};
            r.segment = row;
            records.push_back(r);
        }
    canvas.setRecords(records);
    canvas.setView(WebMercator::toLonLat({origin.x + 360.0, origin.y + 300.0}, zoom), zoom);
    ASSERT_EQ(canvas.drawnPoints(), 150 * 180);
    const QImage picture = canvas.grab().toImage();
    for (int index : {0, 1, 2, 3, 181 * 40, 150 * 180 - 1}) {
        const QPoint at = canvas.screenPosition(index).toPoint();
        ASSERT_TRUE(canvas.rect().contains(at));
        EXPECT_EQ(picture.pixelColor(at), canvas.colourOf(records[std::size_t(index)].values[0]))
            << "point " << index;
    }
    // The lowest range is white: its squares are ringed in a darker shade, so they show on a
    // white base map; the others are their colour alone.
    for (int index : {0, 4, 181 * 40}) {
        ASSERT_EQ(canvas.colourOf(records[std::size_t(index)].values[0]), QColor(Qt::white));
        const QPointF at = canvas.screenPosition(index);
        const QColor ring = picture.pixelColor(int(at.x()) - 2, int(at.y()));
        EXPECT_EQ(ring, MapCanvas::edgeOf(Qt::white)) << "point " << index;
        EXPECT_LT(ring.lightnessF(), 0.75);
    }
    const QPointF red = canvas.screenPosition(3);
    EXPECT_EQ(picture.pixelColor(int(red.x()) - 2, int(red.y())), QColor(0xEC, 0xEA, 0xE4))
        << "no ring around a colour that shows by itself";

    MapRecord live = records.back();
    live.latitude = WebMercator::toLonLat({origin.x + 2.0, origin.y + 2.0}, zoom).latitude;
    live.longitude = WebMercator::toLonLat({origin.x + 2.0, origin.y + 2.0}, zoom).longitude;
    live.values = {9.0f, 9.0f, 9.0f, 9.0f};
    canvas.setFollow(false);
    canvas.appendRecord(live);
    const QPoint at = canvas.screenPosition(150 * 180).toPoint();
    EXPECT_EQ(canvas.grab().toImage().pixelColor(at), QColor(0xFF, 0x00, 0x00))
        << "a live point is drawn into the dense view too";
}

TEST(MapWidgetTest, OnlyAPaleRangeGetsAnEdge) {
    // Every colour the KML map gives a range, and the grey of a value it cannot place.
    const std::vector<LevelRange> ranges =
        bandLevelRanges(defaultColourLevels(), 6.0f, 0.15f, " V/m", 1);
    ASSERT_EQ(ranges.front().colour, "#ffffffff") << "the lowest range is white";
    for (const LevelRange& range : ranges) {
        const QColor fill(QString::fromStdString(rgbColour(range.colour)));
        const QColor edge = MapCanvas::edgeOf(fill);
        if (&range == &ranges.front()) {
            ASSERT_TRUE(edge.isValid());
            EXPECT_LT(edge.lightnessF(), 0.75) << "a white mark is edged to show on white";
        } else {
            EXPECT_FALSE(edge.isValid()) << range.folderName << " shows by itself";
        }
    }
    EXPECT_FALSE(MapCanvas::edgeOf(QColor(0x9A, 0xA0, 0xA6)).isValid());
    EXPECT_FALSE(MapCanvas::edgeOf(QColor()).isValid());
}

TEST(MapWidgetTest, FollowsTheVehicleUntilTheUserPans) {
    MapWidget map;
    map.resize(600, 500);
    map.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
    map.setClassification("EF0391", VoltPerMetre, limits, 4);
    MapCanvas& canvas = *map.canvas();
    canvas.setVehicleShown(true);
    canvas.setView({startLongitude, startLatitude}, 17);
    const auto live = [&](int i) {
        MapRecord r;
        r.latitude = startLatitude + step * i;
        r.longitude = startLongitude + step * i;
        r.values = {1.0f, 0.1f, 0.1f, 0.1f};
        canvas.appendRecord(r);
    };
    for (int i = 0; i < 200; ++i) {
        live(i);
        ASSERT_TRUE(canvas.rect().contains(canvas.screenPosition(i).toPoint()))
            << "the vehicle left the view at fix " << i;
    }
    EXPECT_EQ(canvas.drawnPoints() > 0, true);
    EXPECT_TRUE(map.followButton()->isChecked());

    const QPoint middle = canvas.rect().center();
    QTest::mousePress(&canvas, Qt::LeftButton, {}, middle);
    for (const QPoint& at : {middle + QPoint(40, 30), middle + QPoint(80, 60)}) {
        QMouseEvent drag(QEvent::MouseMove, QPointF(at), QPointF(canvas.mapToGlobal(at)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&canvas, &drag);
    }
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, middle + QPoint(80, 60));
    EXPECT_FALSE(canvas.follow());
    EXPECT_FALSE(map.followButton()->isChecked());
    const LonLat parked = canvas.centre();
    for (int i = 200; i < 260; ++i)
        live(i);
    EXPECT_DOUBLE_EQ(canvas.centre().latitude, parked.latitude)
        << "the view stays where the user put it";

    map.followButton()->click();
    EXPECT_TRUE(canvas.follow());
    EXPECT_TRUE(canvas.rect().contains(canvas.screenPosition(259).toPoint()));
}

TEST(MapWidgetTest, ZoomButtonsAndWheelKeepTheirBounds) {
    Shown shown(ramp(5));
    MapCanvas& canvas = *shown.map.canvas();
    const int fitted = canvas.zoom();
    shown.map.findChild<QToolButton*>(QStringLiteral("pbMapZoomIn"))->click();
    EXPECT_EQ(canvas.zoom(), fitted + 1);
    for (int i = 0; i < 40; ++i)
        shown.map.findChild<QToolButton*>(QStringLiteral("pbMapZoomOut"))->click();
    EXPECT_EQ(canvas.zoom(), MapCanvas::minimumZoom);
    shown.map.findChild<QToolButton*>(QStringLiteral("pbMapFit"))->click();
    EXPECT_EQ(canvas.zoom(), fitted);
}

TEST(MapWidgetTest, DrawsTilesOfAnMbTilesFileUnderThePoints) {
    test::TempDir folder;
    const QString path = QString::fromStdString((folder.path() / "area.mbtiles").string());
    const int zoom = 3;
    std::vector<TileId> tiles;
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            tiles.push_back({zoom, x, y});
    ASSERT_TRUE(test::writeMbTiles(path, {tiles, {{"minzoom", "3"}, {"maxzoom", "3"}}}));
    MapWidget map;
    map.resize(600, 500);
    map.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
    map.setBaseMap(path);
    EXPECT_TRUE(map.baseMapError().isEmpty()) << map.baseMapError().toStdString();
    MapCanvas& canvas = *map.canvas();
    QSignalSpy arrived(map.baseMap(), &TileSource::tileArrived);
    canvas.setView({startLongitude, startLatitude}, zoom);
    canvas.grab(); // asks for the tiles in view; they arrive through the event loop
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return arrived.count() > 0 && map.baseMap()->pendingRequests() == 0; }, 10000));
    const QImage picture = canvas.grab().toImage();
    const TileId under = TileGrid::tileAt({startLongitude, startLatitude}, zoom);
    const QImage expected = QImage::fromData(test::LoopbackTileServer::png(zoom, under.x, under.y));
    const QPoint middle = canvas.rect().center();
    EXPECT_EQ(picture.pixelColor(middle * canvas.devicePixelRatioF()),
              expected.pixelColor(128, 128));

    map.setBaseMap(QStringLiteral("nowhere.tiles"));
    EXPECT_FALSE(map.baseMapError().isEmpty());
    EXPECT_EQ(map.detailsLine()->text(), map.baseMapError()) << "said where the user looks";
}

TEST(MapWidgetTest, FurtherOutThanAnMbTilesFileGoesItsLowestZoomIsDrawnSmaller) {
    // A file of zoom 3 only, seen at zooms 2 and 1: its tiles at a half and a quarter of
    // their size, the tile under the view's middle where it stands.
    test::TempDir folder;
    const QString path = QString::fromStdString((folder.path() / "town.mbtiles").string());
    constexpr int fileZoom = 3;
    std::vector<TileId> tiles;
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            tiles.push_back({fileZoom, x, y});
    ASSERT_TRUE(test::writeMbTiles(path, {tiles, {{"minzoom", "3"}, {"maxzoom", "3"}}}));
    MapWidget map;
    map.resize(600, 500);
    map.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
    map.setBaseMap(path);
    ASSERT_TRUE(map.baseMapError().isEmpty()) << map.baseMapError().toStdString();
    MapCanvas& canvas = *map.canvas();
    const TileId under = TileGrid::tileAt({startLongitude, startLatitude}, fileZoom);
    for (const int zoom : {2, 1}) {
        canvas.setView({startLongitude, startLatitude}, zoom);
        canvas.grab(); // asks for the tiles in view
        ASSERT_TRUE(QTest::qWaitFor([&] { return map.baseMap()->pendingRequests() == 0; }, 10000));
        const QImage picture = canvas.grab().toImage();
        // The middle of the view is the survey's start; a pixel beside it, clear of the grid.
        const QPoint middle = canvas.rect().center() + QPoint(1, 1);
        EXPECT_EQ(picture.pixelColor(middle * canvas.devicePixelRatioF()).rgb(),
                  test::LoopbackTileServer::colourOf(fileZoom, under.x, under.y))
            << "at zoom " << zoom;
    }
}

TEST(MapWidgetTest, FarOutsideAnMbTilesFilesZoomsNoTileIsAskedFor) {
    // Zoom 1 over a file of zoom 7 and above would take thousands of its tiles: the map shows
    // no base map rather than flood the file with queries.
    test::TempDir folder;
    const QString path = QString::fromStdString((folder.path() / "street.mbtiles").string());
    const TileId under = TileGrid::tileAt({startLongitude, startLatitude}, 7);
    ASSERT_TRUE(test::writeMbTiles(path, {{under}, {{"minzoom", "7"}, {"maxzoom", "9"}}}));
    MapWidget withFile, plain;
    for (MapWidget* map : {&withFile, &plain}) {
        map->resize(600, 500);
        map->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(map));
        map->canvas()->setView({startLongitude, startLatitude}, 1);
    }
    withFile.setBaseMap(path);
    ASSERT_TRUE(withFile.baseMapError().isEmpty()) << withFile.baseMapError().toStdString();
    QSignalSpy arrived(withFile.baseMap(), &TileSource::tileArrived);
    const QImage picture = withFile.canvas()->grab().toImage();
    EXPECT_EQ(withFile.baseMap()->pendingRequests(), 0);
    QApplication::processEvents();
    EXPECT_EQ(arrived.count(), 0);
    EXPECT_EQ(picture, plain.canvas()->grab().toImage());
}

TEST(MapWidgetTest, ALongBaseMapSettingIsRefusedWithoutWideningTheMap) {
    MapWidget map;
    map.resize(420, 500);
    map.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
    const int narrowest = map.minimumSizeHint().width();
    const QString settings[] = {
        "https://tiles.example.net/{z}/{x}/{y}.png?key=" + QString(100'000, QLatin1Char('k')),
        "https://tiles.example.net/{z}/{x}.png?key=" + QString(2'000, QLatin1Char('k')),
        "/maps/" + QString(1'000, QLatin1Char('d')) + "/area.mbtiles"};
    for (const QString& setting : settings) {
        map.setBaseMap(setting);
        EXPECT_FALSE(map.baseMapError().isEmpty());
        // Said on the details line, in a line's length, and the pane keeps its width.
        EXPECT_EQ(map.detailsLine()->text(), map.baseMapError());
        EXPECT_LT(map.baseMapError().size(), 400) << map.baseMapError().toStdString();
        EXPECT_EQ(map.minimumSizeHint().width(), narrowest);
        EXPECT_LE(map.sizeHint().width(), 800);
        // The map goes on without a base map.
        EXPECT_TRUE(map.baseMap());
        EXPECT_TRUE(map.baseMap()->attribution().isEmpty());
    }
}

TEST(MapWidgetTest, ALongCreditIsCutAndLeavesTheScaleBarItsCorner) {
    test::TempDir folder;
    const QString path = QString::fromStdString((folder.path() / "credit.mbtiles").string());
    // No tiles: what is drawn besides the credit is what a map without a base map draws.
    ASSERT_TRUE(test::writeMbTiles(
        path,
        {{},
         {{"minzoom", "0"}, {"maxzoom", "3"}, {"attribution", QString(5000, QLatin1Char('W'))}}}));
    const auto picture = [](MapWidget& map) {
        map.resize(420, 500);
        map.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&map));
        return map.canvas()->grab().toImage();
    };
    MapWidget credited;
    credited.setBaseMap(path);
    ASSERT_TRUE(credited.baseMapError().isEmpty()) << credited.baseMapError().toStdString();
    MapWidget plain;
    const QImage withCredit = picture(credited);
    const QImage without = picture(plain);
    ASSERT_EQ(withCredit.size(), without.size());
    const int bottom = withCredit.height() - 2;
    EXPECT_EQ(withCredit.pixelColor(1, bottom), without.pixelColor(1, bottom));
    EXPECT_NE(withCredit.pixelColor(withCredit.width() - 2, bottom),
              without.pixelColor(without.width() - 2, bottom))
        << "the credit is drawn";
}

} // namespace
} // namespace kestrova
