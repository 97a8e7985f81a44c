// The monitoring window's map pane: beside the values without taking their room, fed by
// every block with a valid fix, shown and hidden from the View menu and remembered, and
// its base map chosen in Preferences or for one run on the command line.
#include "LiveMap.h"
#include "AcquisitionFixture.h"
#include "MapSettings.h"
#include "MapWidget.h"
#include "OnlineTiles.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QMenu>
#include <QStatusBar>

#include <regex>

namespace kestrova::test {
namespace {

class LiveMapPane : public AcquisitionFixture {
protected:
    // The pane's visibility and the base map are kept in settings that outlive a window, so they
    // are put back to hidden and "none"; a later test's window would otherwise start from this
    // one's choice.
    void TearDown() override {
        MapSettings::setMapShown(false);
        MapSettings::setBaseMap(QStringLiteral("none"));
        AcquisitionFixture::TearDown();
    }
};

TEST_F(LiveMapPane, ShownOnAFirstStartBesideValuesOfUnchangedSize) {
    // The setting is written before the window is built, because the window reads it at its start.
    // The window dies when the lambda returns, so the size and font are handed out as copies.
    const auto measure = [&](bool shown) {
        MapSettings::setMapShown(shown);
        auto w = connected();
        // Several passes, since handling one event can post another, such as a layout request, and
        // the sizes below must be the settled ones.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(w->liveMap()->pane()->isVisible(), shown);
        EXPECT_EQ(w->liveMap()->paneAction()->isChecked(), shown);
        return std::make_pair(w->ui()->gbWBand->size(), w->ui()->lbWband->font().pointSize());
    };
    const auto without = measure(false);
    const auto with = measure(true);
    EXPECT_EQ(with.first, without.first) << "the values' boxes keep their size";
    EXPECT_EQ(with.second, without.second) << "and their font";
}

TEST_F(LiveMapPane, TheViewMenuShowsAndHidesThePaneForTheNextStartToo) {
    MapSettings::setMapShown(true);
    auto w = connected();
    QAction* entry = w->liveMap()->paneAction();
    // value(0) gives null for an empty menu, so the check fails instead of reading past the end.
    EXPECT_TRUE(w->ui()->menuView->actions().value(0) == entry) << "first in the View menu";
    entry->trigger();
    EXPECT_FALSE(w->liveMap()->pane()->isVisible());
    EXPECT_FALSE(MapSettings::mapShown());
    // The first window is still open here: the setting must have been stored by the trigger
    // itself, not when a window closes.
    auto again = connected();
    EXPECT_FALSE(again->liveMap()->pane()->isVisible());
    again->liveMap()->paneAction()->trigger();
    EXPECT_TRUE(MapSettings::mapShown());
}

TEST_F(LiveMapPane, EveryBlockWithAValidFixAddsItsPoint) {
    MapSettings::setMapShown(true);
    auto w = connected();
    ASSERT_TRUE(w->instrumentConnected());
    MapCanvas& canvas = *w->liveMap()->map()->canvas();
    const QString runLog = w->sessionLog().fileName();
    Steps steps(*w, clock);
    // This counts sentences with or without a valid fix; the valid ones are counted from the log
    // afterwards.
    steps.then(
        "eight blocks logged", [&] { return count(logText(*w), "$GPRMC") >= 8; },
        [&] { EXPECT_TRUE(canvas.follow()); });
    betweenBlocks(steps, *w, [&] { w->ui()->pbStop->click(); });
    // The steps must be started before the click: the line after it already expects them finished,
    // so they run while the click is being handled.
    steps.start();
    w->ui()->pbStart->click();
    ASSERT_TRUE(steps.finished()) << "left at: " << steps.waitingFor();

    const std::string log = readFile(runLog.toStdString()); // Stop opened a new one
    // The field after the sentence name may hold anything, even nothing; the next one must be A.
    // "GPRMC,123519.00,A," counts, "GPRMC,,V," does not.
    const std::regex validFix("GPRMC,[^,]*,A,");
    const auto valid = std::size_t(std::distance(
        std::sregex_iterator(log.begin(), log.end(), validFix), std::sregex_iterator()));
    // Without this floor a log with no fix and an empty map would agree, 0 with 0.
    ASSERT_GE(valid, 4u);
    EXPECT_EQ(canvas.records().size(), valid);
    EXPECT_EQ(w->liveMap()->map()->bandSelector()->count(), w->bandCount());
    EXPECT_FALSE(canvas.legendTexts().isEmpty()) << "classified by the probe's limits";
}

// One block, read once by the session, puts the same fix in the window and on the map; a
// void fix and a valid fix with garbage for a position show their values but add no point.
TEST_F(LiveMapPane, TheWindowAndTheMapShowTheSameFixOfABlock) {
    auto w = connected();
    ASSERT_TRUE(w->instrumentConnected());
    MapCanvas& canvas = *w->liveMap()->map()->canvas();
    // Builds a whole block around one GPS sentence and hands it to the window with its reading,
    // without starting a survey, so a test decides exactly which fix arrives.
    const auto arrive = [&](const QString& gps) {
        const QString text = "MES=1.2;0.5;0.3;0.2;V/m;3.95V;" + gps +
                             ";;1;2;3;4;5-->05/03/20 09:07:03*;";
        w->onBlockArrived(ArrivedBlock{text, w->session().read(text)});
    };
    arrive("$GPRMC,123519.00,A,4530.1234,S,00912.3456,W,10.0,45.0,050320,,,A*00");
    ASSERT_EQ(canvas.records().size(), 1u);
    const MapRecord& point = canvas.records().front();
    EXPECT_EQ(w->ui()->lbLat->text(), QString::fromUtf8("45\u00b0 30.1234 S"));
    EXPECT_EQ(w->ui()->lbLong->text(), QString::fromUtf8("009\u00b0 12.3456 W"));
    // The sentence packs degrees and minutes together: 4530.1234 is 45 degrees and 30.1234
    // minutes, or 45.50206 degrees. South and west turn negative on the map, while the window
    // keeps the letter.
    EXPECT_DOUBLE_EQ(point.latitude, -(45.0 + 30.1234 / 60.0));
    EXPECT_DOUBLE_EQ(point.longitude, -(9.0 + 12.3456 / 60.0));
    // The block's own stamp reads 09:07:03, so 12:35 shows that the point's time comes from the
    // sentence's 123519.00.
    EXPECT_EQ(point.time.hour, 12);
    EXPECT_EQ(point.time.minute, 35);
    EXPECT_EQ(point.time.day, 5);
    EXPECT_FLOAT_EQ(point.values[0], 1.2f);
    EXPECT_EQ(w->ui()->lbWband->text(), "1.2");
    EXPECT_EQ(w->gpsState(), GpsClass::FixSentence);

    arrive("$GPRMC,,V,,,,,,,,,,N*53");
    EXPECT_EQ(w->gpsState(), GpsClass::NoFix) << "a void fix lights the lamp red";
    // The status is A, but X and Q are no hemispheres and the numbers are too short, so the status
    // alone must not be enough for a point.
    arrive("$GPRMC,1,A,4,X,0091,Q,zz,45.0,05,,,A*00");
    EXPECT_EQ(canvas.records().size(), 1u) << "neither places a point";
    EXPECT_EQ(w->ui()->lbLat->text(), "4\u00b0 4 X") << "the window shows the fix as it came";
}

TEST_F(LiveMapPane, BaseMapFromPreferencesIsKeptAndFromTheCommandLineIsNot) {
    auto w = connected();
    w->ui()->actionMapOnline->trigger();
    // The setting holds the tile template itself rather than a mere "online" flag; "none" stands
    // for no base map.
    EXPECT_EQ(MapSettings::baseMap(), OnlineTiles::defaultTemplate());
    EXPECT_TRUE(w->ui()->actionMapOnline->isChecked());
    w->ui()->actionMapNone->trigger();
    EXPECT_EQ(MapSettings::baseMap(), QStringLiteral("none"));

    QString error;
    // The stored choice is "none" at this point, so a checked online entry can only come from the
    // option.
    auto o = LinkOptions::parse({"--map-tiles", "http://127.0.0.1:9/{z}/{x}/{y}.png"}, error);
    ViewerUi once(*o, QString::fromStdString(dir.path().string()));
    EXPECT_TRUE(once.ui()->actionMapOnline->isChecked());
    EXPECT_EQ(MapSettings::baseMap(), QStringLiteral("none")) << "for the run only";

    // Parsing still yields options for a file that does not exist; the window finds out, falls
    // back to no base map and reports it in the status bar.
    auto bad = LinkOptions::parse({"--map-tiles", "missing.mbtiles"}, error);
    ViewerUi unusable(*bad, QString::fromStdString(dir.path().string()));
    EXPECT_TRUE(unusable.ui()->actionMapNone->isChecked());
    EXPECT_FALSE(unusable.statusBar()->currentMessage().isEmpty()) << "said, not boxed";
    EXPECT_TRUE(recorded.texts().empty());
}

} // namespace
} // namespace kestrova::test
