#include "TileSourceFactory.h"
#include "MbTilesFile.h"
#include "MbTilesFixture.h"
#include "NoTiles.h"
#include "OnlineTiles.h"
#include "TempDir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace kestrova;

namespace {

enum class Kind { None, Online, MbTiles };

struct SettingCase {
    const char* name;
    QString setting; // %1: the test's folder
    Kind kind;
    const char* error; // what the sentence says; empty when the setting is used
};

void PrintTo(const SettingCase& c, std::ostream* os) {
    *os << c.name;
}

class TileSourceFactoryTest : public ::testing::TestWithParam<SettingCase> {};

Kind kindOf(TileSource* source) {
    if (qobject_cast<OnlineTiles*>(source))
        return Kind::Online;
    if (qobject_cast<MbTilesFile*>(source))
        return Kind::MbTiles;
    return qobject_cast<NoTiles*>(source) ? Kind::None : Kind(-1);
}

} // namespace

TEST_P(TileSourceFactoryTest, MakesTheSourceTheSettingNames) {
    const SettingCase& c = GetParam();
    kestrova::test::TempDir folder;
    const QString here = QString::fromStdString(folder.path().string());
    ASSERT_TRUE(kestrova::test::writeMbTiles(here + "/area.mbtiles", {{{1, 0, 0}}, {}}));
    const QString setting =
        c.setting.contains(QLatin1String("%1")) ? c.setting.arg(here) : c.setting;

    TileSourceFactory::Made made = TileSourceFactory::fromSetting(setting, here + "/cache");
    ASSERT_TRUE(made.source);
    EXPECT_EQ(kindOf(made.source.get()), c.kind);
    // A message quotes the setting, but never more of it than a line holds.
    EXPECT_LT(made.error.size(), 400) << made.error.left(400).toStdString();
    if (*c.error) {
        EXPECT_TRUE(made.error.contains(QLatin1String(c.error))) << made.error.toStdString();
    } else {
        EXPECT_TRUE(made.error.isEmpty()) << made.error.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, TileSourceFactoryTest,
    ::testing::Values(
        SettingCase{"None", "none", Kind::None, ""},
        SettingCase{"NoneSpacedAndCapitals", "  None ", Kind::None, ""},
        SettingCase{"Nothing", "", Kind::None, ""},
        SettingCase{"DefaultServer", "https://tile.openstreetmap.org/{z}/{x}/{y}.png", Kind::Online,
                    ""},
        SettingCase{"ServerLetters", "https://{s}.tiles.example.net/{z}/{x}/{-y}.png", Kind::Online,
                    ""},
        SettingCase{"TemplateWithoutRow", "https://tiles.example.net/{z}/{x}.png", Kind::None,
                    "https://tiles.example.net/{z}/{x}.png"},
        SettingCase{"MbTilesFile", "%1/area.mbtiles", Kind::MbTiles, ""},
        SettingCase{"MissingMbTilesFile", "%1/elsewhere.MBTILES", Kind::None, "does not exist"},
        SettingCase{"SomethingElse", "%1/map.png", Kind::None, "map.png"},
        // Refused before anything is made of it, with the length in the words.
        SettingCase{"TooLongTemplate",
                    "https://tiles.example.net/{z}/{x}/{y}.png?" +
                        QString(100'000, QLatin1Char('k')),
                    Kind::None, "is 100042 characters long"},
        SettingCase{"TooLongFile", "%1/" + QString(3000, QLatin1Char('f')) + ".mbtiles", Kind::None,
                    "may have at most 2048"}),
    [](const ::testing::TestParamInfo<SettingCase>& info) { return std::string(info.param.name); });

TEST(TileSourceFactoryCreditTest, CreditsOpenStreetMapForItsServerAndOthersByName) {
    kestrova::test::TempDir folder;
    const QString cache = QString::fromStdString(folder.file("cache"));
    const TileSourceFactory::Made osm =
        TileSourceFactory::fromSetting(OnlineTiles::defaultTemplate(), cache);
    EXPECT_EQ(osm.source->attribution(), OnlineTiles::openStreetMapAttribution());
    EXPECT_EQ(osm.source->maximumZoom(), 19);
    const TileSourceFactory::Made other =
        TileSourceFactory::fromSetting("https://{s}.tiles.example.net/{z}/{x}/{y}.png", cache);
    EXPECT_EQ(other.source->attribution(), QStringLiteral("a.tiles.example.net"));
}

TEST(NoTilesTest, HasNoTilesAndNeverAnswers) {
    NoTiles none;
    QSignalSpy arrived(&none, &TileSource::tileArrived);
    QSignalSpy unavailable(&none, &TileSource::tileUnavailable);
    none.request({3, 1, 1});
    EXPECT_TRUE(none.tile({3, 1, 1}).isNull());
    EXPECT_EQ(none.pendingRequests(), 0);
    EXPECT_TRUE(none.attribution().isEmpty());
    EXPECT_EQ(none.minimumZoom(), 0);
    EXPECT_EQ(none.maximumZoom(), 20);
    QCoreApplication::processEvents();
    EXPECT_EQ(arrived.count() + unavailable.count(), 0);
}
