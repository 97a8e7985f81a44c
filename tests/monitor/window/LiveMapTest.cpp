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
    void TearDown() override {
        MapSettings::setMapShown(false);
        MapSettings::setBaseMap(QStringLiteral("none"));
        AcquisitionFixture::TearDown();
    }
};

TEST_F(LiveMapPane, ShownOnAFirstStartBesideValuesOfUnchangedSize) {
    const auto measure = [&](bool shown) {
        MapSettings::setMapShown(shown);
        auto w = connected();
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
    EXPECT_TRUE(w->ui()->menuView->actions().value(0) == entry) << "first in the View menu";
    entry->trigger();
    EXPECT_FALSE(w->liveMap()->pane()->isVisible());
    EXPECT_FALSE(MapSettings::mapShown());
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
    steps.then(
        "eight blocks logged", [&] { return count(logText(*w), "$GPRMC") >= 8; },
        [&] { EXPECT_TRUE(canvas.follow()); });
    betweenBlocks(steps, *w, [&] { w->ui()->pbStop->click(); });
    steps.start();
    w->ui()->pbStart->click();
    ASSERT_TRUE(steps.finished()) << "left at: " << steps.waitingFor();

    const std::string log = readFile(runLog.toStdString()); // Stop opened a new one
    const std::regex validFix("GPRMC,[^,]*,A,");
    const auto valid = std::size_t(std::distance(
        std::sregex_iterator(log.begin(), log.end(), validFix), std::sregex_iterator()));
    ASSERT_GE(valid, 4u);
    EXPECT_EQ(canvas.records().size(), valid);
    EXPECT_EQ(w->liveMap()->map()->bandSelector()->count(), w->bandCount());
    EXPECT_FALSE(canvas.legendTexts().isEmpty()) << "classified by the probe's limits";
}

TEST_F(LiveMapPane, BaseMapFromPreferencesIsKeptAndFromTheCommandLineIsNot) {
    auto w = connected();
    w->ui()->actionMapOnline->trigger();
    EXPECT_EQ(MapSettings::baseMap(), OnlineTiles::defaultTemplate());
    EXPECT_TRUE(w->ui()->actionMapOnline->isChecked());
    w->ui()->actionMapNone->trigger();
    EXPECT_EQ(MapSettings::baseMap(), QStringLiteral("none"));

    QString error;
    auto o = LinkOptions::parse({"--map-tiles", "http://127.0.0.1:9/{z}/{x}/{y}.png"}, error);
    ViewerUi once(*o, QString::fromStdString(dir.path().string()));
    EXPECT_TRUE(once.ui()->actionMapOnline->isChecked());
    EXPECT_EQ(MapSettings::baseMap(), QStringLiteral("none")) << "for the run only";

    auto bad = LinkOptions::parse({"--map-tiles", "missing.mbtiles"}, error);
    ViewerUi unusable(*bad, QString::fromStdString(dir.path().string()));
    EXPECT_TRUE(unusable.ui()->actionMapNone->isChecked());
    EXPECT_FALSE(unusable.statusBar()->currentMessage().isEmpty()) << "said, not boxed";
    EXPECT_TRUE(recorded.texts().empty());
}

} // namespace
} // namespace kestrova::test
