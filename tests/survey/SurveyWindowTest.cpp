// The survey window on a small drive: its statistics, the chart and the map showing the same
// points, a point chosen in one shown in the other, the band followed by both, the limits a
// survey is read against, and an export from the window.
#include "SurveyWindow.h"
#include "FileBytes.h"
#include "FileDialogs.h"
#include "LaptopScreen.h"
#include "LevelChart.h"
#include "MapWidget.h"
#include "ProbeIdentification.h"
#include "ProbeLimitsFile.h"
#include "RecordedBoxes.h"
#include "SurveyTracks.h"
#include "TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

namespace kestrova::test {
namespace {

const std::array<float, channelSlots> limits{6.0f, 3.0f, 3.0f, 3.0f};

class SaveTo : public FileDialogs {
public:
    explicit SaveTo(QString path, QString* filter = nullptr)
        : path_(std::move(path)), filter_(filter) {}
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString getSaveFileName(QWidget*, const QString&, const QString&,
                            const QString& filter) override {
        if (filter_)
            *filter_ = filter;
        return path_;
    }

private:
    QString path_;
    QString* filter_;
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
    const SurveyStatistics statistics = surveyStatistics(o.window.track(), limits);
    ASSERT_EQ(statistics.records, 6u);
    ASSERT_EQ(statistics.segments, 1u);
    // One rule gives both numbers: the statistics count the value of every record (6), the
    // map and the chart draw every record that does not open a line of the route (5; the
    // first fix opens it), and the statistics' ranges count those same records.
    const std::vector<MeasurementRecord>& records = o.window.track().records;
    const std::size_t opening =
        std::size_t(std::count_if(records.begin(), records.end(),
                                  [](const MeasurementRecord& r) { return startsSegment(r); }));
    ASSERT_EQ(opening, 1u);
    EXPECT_EQ(statistics.bands[0].count, records.size());
    const std::size_t points = o.window.map()->canvas()->records().size();
    EXPECT_EQ(points, records.size() - opening);
    std::size_t ranged = 0;
    for (const RangeCount& range : statistics.bands[0].ranges)
        ranged += range.count;
    EXPECT_EQ(ranged, points);
    EXPECT_EQ(o.window.distances().size(), points);
    // Along the route from its start: the first point one leg of about 27 m on, the last
    // where the distance driven in the header ends, and so does the chart's axis.
    EXPECT_GT(o.window.distances().front(), 0.02);
    EXPECT_LT(o.window.distances().front(), 0.035);
    EXPECT_DOUBLE_EQ(o.window.distances().back() * 1000.0, statistics.distanceM);
    EXPECT_EQ(o.window.chart()->fullSpan(), std::make_pair(0.0, o.window.distances().back()));
    EXPECT_TRUE(o.window.summary()->text().contains(
        QString::number(statistics.distanceM / 1000.0, 'f', 2) + QStringLiteral(" km driven")))
        << o.window.summary()->text().toStdString();

    // A column per band, a row per figure.
    QTableWidget& table = *o.window.statisticsTable();
    ASSERT_EQ(table.columnCount(), 4);
    EXPECT_EQ(table.horizontalHeaderItem(0)->text(), QStringLiteral("WIDEBAND"));
    EXPECT_EQ(table.verticalHeaderItem(1)->text(), QStringLiteral("Values"));
    EXPECT_EQ(table.item(1, 0)->text(), QStringLiteral("6"))
        << "every record's value, as the statistics count them and the header the records";
    EXPECT_EQ(table.item(3, 0)->text(), QStringLiteral("8")) << "the highest wideband value";
    EXPECT_EQ(table.item(6, 0)->text(), QStringLiteral("2")) << "7 and 8 reach 6";
    EXPECT_TRUE(o.window.summary()->text().contains(QStringLiteral("6 records")));
    EXPECT_TRUE(o.window.windowTitle().contains(QStringLiteral("drive.txt")));
}

TEST(SurveyWindowTest, TheGapOverAPauseIsNotDrawnAsDriven) {
    // Two segments far apart (records at 1 to 3 and at 4 and 5 degrees north and east): the
    // chart runs on from the first segment's end to the second's first leg, as the
    // statistics add the distance, and ends where the header's distance does.
    TempDir dir;
    const QString source = QString::fromStdString(dir.file("paused.txt"));
    SurveyWindow window(segmentedSurvey({3, 2}), source, limits,
                        QString::fromStdString(dir.path().string()), QStringLiteral("en"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const SurveyStatistics statistics = surveyStatistics(window.track(), limits);
    const auto legKm = [](int from, int to) {
        return greatCircleMetres(from, from, to, to) / 1000.0;
    };
    const std::vector<double>& at = window.distances();
    ASSERT_EQ(at.size(), 3u) << "records 2, 3 and 5; 1 and 4 open their lines";
    EXPECT_NEAR(at[0], legKm(1, 2), 1e-6);
    EXPECT_NEAR(at[1], legKm(1, 2) + legKm(2, 3), 1e-6);
    EXPECT_NEAR(at[2], legKm(1, 2) + legKm(2, 3) + legKm(4, 5), 1e-6);
    EXPECT_DOUBLE_EQ(at[2] * 1000.0, statistics.distanceM);
    EXPECT_DOUBLE_EQ(window.chart()->fullSpan().second, at[2]);
    EXPECT_TRUE(window.summary()->text().contains(
        QString::number(statistics.distanceM / 1000.0, 'f', 2) + QStringLiteral(" km driven")));
}

TEST(SurveyWindowTest, FitsALaptopScreenWithItsExportButtonsInSight) {
    const QFont savedFont = QApplication::font();
    // The toolkit's default font on a Debian desktop.
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
    for (const QString& code : {QStringLiteral("en"), QStringLiteral("it")}) {
        SCOPED_TRACE(code.toStdString());
        QTranslator translator;
        if (code == QStringLiteral("it")) {
            ASSERT_TRUE(translator.load(QStringLiteral(":lang/Lang/Q470Roamscope_it.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        {
            Opened o({1.0f, 2.0f, 7.0f, 3.0f, 8.0f, 1.0f});
            QApplication::processEvents();
            const QSize shown = o.window.frameGeometry().size();
            EXPECT_LE(shown.width(), laptopFrameRoom.width());
            EXPECT_LE(shown.height(), laptopFrameRoom.height());
            const QSize least = o.window.minimumSizeHint();
            EXPECT_LE(least.width(), laptopFrameRoom.width());
            EXPECT_LE(least.height(), laptopFrameRoom.height());
            const QList<QPushButton*> buttons = o.window.findChildren<QPushButton*>();
            ASSERT_EQ(buttons.size(), 7) << "open and six exports";
            for (const QPushButton* button : buttons) {
                const QRect place(button->mapTo(&o.window, QPoint(0, 0)), button->size());
                EXPECT_TRUE(button->isVisible()) << button->objectName().toStdString();
                EXPECT_TRUE(o.window.rect().contains(place))
                    << button->objectName().toStdString() << " at " << place.y() << " of "
                    << o.window.height();
                EXPECT_GE(button->width(), button->sizeHint().width())
                    << button->text().toStdString() << " is cut";
            }
            if (code == QStringLiteral("it")) {
                EXPECT_NE(o.window.findChild<QPushButton*>(QStringLiteral("pbOpenSurvey"))->text(),
                          QStringLiteral("Open survey…"))
                    << "the Italian texts are in place";
            }
            EXPECT_EQ(o.window.findChild<QPushButton*>(QStringLiteral("pbExportKmz"))->text(),
                      QStringLiteral("KMZ…"));
        }
        QCoreApplication::removeTranslator(&translator);
    }
    QApplication::setFont(savedFont);
}

TEST(SurveyWindowTest, APointChosenOnTheMapIsBroughtIntoTheChartsZoomedSpan) {
    Opened o({1.0f, 2.0f, 7.0f, 3.0f, 8.0f, 1.0f});
    LevelChart& chart = *o.window.chart();
    const std::vector<double>& at = o.window.distances();
    // Zoomed to the route's first points.
    chart.setVisibleSpan(0.0, (at[0] + at[1]) / 2.0);
    const auto zoomed = chart.visibleSpan();
    ASSERT_LT(zoomed.second, at[4]);
    MapCanvas& canvas = *o.window.map()->canvas();
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, canvas.screenPosition(4).toPoint());
    ASSERT_EQ(chart.selected(), 4);
    EXPECT_LE(chart.visibleSpan().first, at[4]);
    EXPECT_GE(chart.visibleSpan().second, at[4]);
    EXPECT_NEAR(chart.visibleSpan().second - chart.visibleSpan().first,
                zoomed.second - zoomed.first, 1e-9);

    // Another band keeps the part of the route shown, and the point chosen.
    const auto shown = chart.visibleSpan();
    o.window.map()->bandSelector()->setCurrentIndex(1);
    EXPECT_EQ(chart.visibleSpan(), shown);
    EXPECT_EQ(chart.selected(), 4);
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
    o.window.exportAs(OutputFormat::Kml);
    EXPECT_EQ(readFile(o.source.toStdString()), "kept");
    setFileDialogs(std::move(previous));
}

// One export button per output format, captioned as the format's row says, each saving the
// survey in its format.
TEST(SurveyWindowTest, OneExportButtonPerOutputFormat) {
    Opened o({1.0f, 2.0f, 7.0f});
    RecordedBoxes boxes;
    EXPECT_EQ(
        o.window.findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^pbExport"))).size(),
        int(outputFormats().size()));
    for (const OutputFormatRow& row : outputFormats()) {
        SCOPED_TRACE(row.name);
        auto* button =
            o.window.findChild<QPushButton*>(QStringLiteral("pbExport") + QLatin1String(row.name));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->text(), QCoreApplication::translate("SurveyWindow", row.buttonCaption));
        const std::string name = o.dir.file(std::string("drive") + row.suffix);
        QString filter;
        auto previous =
            setFileDialogs(std::make_unique<SaveTo>(QString::fromStdString(name), &filter));
        button->click();
        setFileDialogs(std::move(previous));
        EXPECT_EQ(filter, QCoreApplication::translate("DialogExport", row.filter));
        for (const std::string& file : outputFiles(row, name, o.window.track()))
            EXPECT_FALSE(readFile(file).empty()) << file;
    }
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

    // The limits the monitoring window keeps for that probe, in the file it keeps them in.
    AlarmLimits kept = defaultLimits(4, 4, "V/m");
    kept.wbLimit = 1.5f;
    kept.e4Limit = 2.5f;
    ProbeLimitsFile(folder, matchProbe(known.probeName).index).write(kept);
    ASSERT_TRUE(QFileInfo::exists(folder + "/EZ-4K-72_limits.dat"));
    const auto read = SurveyWindow::limitsFor(known, folder, own);
    EXPECT_EQ(read[0], 1.5f);
    EXPECT_EQ(read[3], 2.5f);
}

} // namespace
} // namespace kestrova::test
