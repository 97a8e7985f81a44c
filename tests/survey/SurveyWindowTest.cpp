// The survey window on a small drive: its statistics, the chart and the map showing the same
// points, a point chosen in one shown in the other, the band followed by both, the limits a
// survey is read against, and an export from the window.
#include "SurveyWindow.h"
#include "FileBytes.h"
#include "FileDialogs.h"
#include "LevelChart.h"
#include "MapWidget.h"
#include "RecordedBoxes.h"
#include "SurveyTracks.h"
#include "TempDir.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrova::test {
namespace {

const std::array<float, channelSlots> limits{6.0f, 3.0f, 3.0f, 3.0f};

class SaveTo : public FileDialogs {
public:
    explicit SaveTo(QString path) : path_(std::move(path)) {}
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return path_;
    }

private:
    QString path_;
};

struct Opened {
    TempDir dir;
    QString source = QString::fromStdString(dir.file("drive.txt"));
    SurveyWindow window;
    explicit Opened(const std::vector<float>& wideband)
        : window(drivenSurvey(wideband), source, limits,
                 QString::fromStdString(dir.path().string()), QStringLiteral("en")) {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

TEST(SurveyWindowTest, ShowsTheSameDriveInMapChartAndStatistics) {
    Opened o({1.0f, 2.0f, 7.0f, 3.0f, 8.0f, 1.0f});
    const std::size_t points = o.window.map()->canvas()->records().size();
    EXPECT_EQ(points, 5u) << "the first fix opens the route";
    EXPECT_EQ(o.window.distances().size(), points);
    EXPECT_DOUBLE_EQ(o.window.distances().front(), 0.0);
    EXPECT_GT(o.window.distances().back(), 0.08) << "four legs of about 27 m";
    EXPECT_LT(o.window.distances().back(), 0.12);

    // A column per band, a row per figure.
    QTableWidget& table = *o.window.statisticsTable();
    ASSERT_EQ(table.columnCount(), 4);
    EXPECT_EQ(table.horizontalHeaderItem(0)->text(), QStringLiteral("WIDEBAND"));
    EXPECT_EQ(table.verticalHeaderItem(1)->text(), QStringLiteral("Points"));
    EXPECT_EQ(table.item(1, 0)->text(), QStringLiteral("6"))
        << "every record, as the statistics count";
    EXPECT_EQ(table.item(3, 0)->text(), QStringLiteral("8")) << "the highest wideband value";
    EXPECT_EQ(table.item(6, 0)->text(), QStringLiteral("2")) << "7 and 8 reach 6";
    EXPECT_TRUE(o.window.summary()->text().contains(QStringLiteral("6 records")));
    EXPECT_TRUE(o.window.windowTitle().contains(QStringLiteral("drive.txt")));
}

TEST(SurveyWindowTest, APointChosenInTheChartIsChosenOnTheMapAndTheOtherWayRound) {
    Opened o({1.0f, 2.0f, 7.0f, 3.0f, 8.0f, 1.0f});
    MapCanvas& canvas = *o.window.map()->canvas();
    LevelChart& chart = *o.window.chart();

    chart.setFocus();
    QTest::keyClick(&chart, Qt::Key_Right); // nothing chosen: the first point
    QTest::keyClick(&chart, Qt::Key_Right);
    EXPECT_EQ(chart.selected(), 1);
    EXPECT_EQ(canvas.selected(), 1);
    EXPECT_TRUE(o.window.map()->detailsLine()->text().contains(QStringLiteral("09:30:02")))
        << o.window.map()->detailsLine()->text().toStdString();

    QTest::mouseClick(&canvas, Qt::LeftButton, {}, canvas.screenPosition(3).toPoint());
    EXPECT_EQ(canvas.selected(), 3);
    EXPECT_EQ(chart.selected(), 3);
}

TEST(SurveyWindowTest, TheBandChosenOnTheMapIsTheChartsAndTheTablesToo) {
    Opened o({1.0f, 2.0f, 7.0f});
    o.window.map()->bandSelector()->setCurrentIndex(2);
    EXPECT_EQ(o.window.map()->canvas()->band(), 2);
    EXPECT_EQ(o.window.statisticsTable()->currentColumn(), 2);
}

TEST(SurveyWindowTest, ExportsFromTheWindowWithoutReplacingTheSurvey) {
    Opened o({1.0f, 2.0f, 7.0f});
    RecordedBoxes boxes;
    const std::string csv = o.dir.file("drive.csv");
    auto previous = setFileDialogs(std::make_unique<SaveTo>(QString::fromStdString(csv)));
    o.window.findChild<QPushButton*>(QStringLiteral("pbExportCsv"))->click();
    EXPECT_FALSE(readFile(csv).empty());
    ASSERT_FALSE(boxes.texts().empty());
    EXPECT_EQ(boxes.texts().back().rfind("Done!", 0), 0u) << boxes.texts().back();

    // The survey's own file is refused as an output.
    setFileDialogs(std::make_unique<SaveTo>(o.source));
    writeFile(o.source.toStdString(), "kept");
    o.window.exportAs(TrackFormat::Kml);
    EXPECT_EQ(readFile(o.source.toStdString()), "kept");
    setFileDialogs(std::move(previous));
}

TEST(SurveyWindowTest, ASurveyIsReadAgainstItsProbesLimits) {
    TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    const std::array<float, channelSlots> own{1.0f, 2.0f, 3.0f, 4.0f};
    LoggedTrack unknown = drivenSurvey({1.0f, 2.0f});
    EXPECT_EQ(SurveyWindow::limitsFor(unknown, folder, own), own) << "a probe not known here";

    LoggedTrack known = drivenSurvey({1.0f, 2.0f});
    known.probeName = "EZ-4K-72";
    const auto defaults = SurveyWindow::limitsFor(known, folder, own);
    EXPECT_NE(defaults, own);
    EXPECT_GT(defaults[0], 0.0f);
    EXPECT_FALSE(QFileInfo::exists(folder + "/EZ-4K-72_limits.dat"))
        << "looking writes no settings";
}

} // namespace
} // namespace kestrova::test
