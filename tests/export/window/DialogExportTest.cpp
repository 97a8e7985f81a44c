// The export dialog with real files in a temporary folder, the writers' output parsed back,
// and downloads from the simulated instrument through its D2XX-compatible library. File
// dialogs and message boxes are answered by the test.

#include "DialogExport.h"
#include "CommandExchange.h"
#include "FileBytes.h"
#include "FileDialogs.h"
#include "FtdiPort.h"
#include "InstrumentSession.h"
#include "LoggedText.h"
#include "QtPrinters.h"
#include "RecordedBoxes.h"
#include "SimulatedTime.h"
#include "TempDir.h"
#include "frmPBar.h"
#include "ui_DialogExport.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <deque>
#include <filesystem>
#include <sstream>

using namespace kestrova;
using kestrova::test::readFile;
using kestrova::test::TempDir;
using kestrova::test::TestClock;
using kestrova::test::windowClock;
using kestrova::test::writeFile;

namespace {

// One asked file dialog: what the program showed, and whether the wait cursor was on.
struct Asked {
    QString kind, caption, folder, filter;
    bool waitCursor = false;
};

// Answers the file dialogs from a queue; an empty answer is a cancelled dialog.
class Files : public FileDialogs {
public:
    Files(std::deque<QString>* answers, std::vector<Asked>* asked)
        : answers_(answers), asked_(asked) {}
    QString getOpenFileName(QWidget*, const QString& c, const QString& d,
                            const QString& f) override {
        return answer("open", c, d, f);
    }
    QString getSaveFileName(QWidget*, const QString& c, const QString& d,
                            const QString& f) override {
        return answer("save", c, d, f);
    }

private:
    QString answer(const char* kind, const QString& c, const QString& d, const QString& f) {
        asked_->push_back({kind, c, d, f, QApplication::overrideCursor() != nullptr});
        if (answers_->empty()) {
            ADD_FAILURE() << "unexpected " << kind << " dialog " << c.toStdString();
            return {};
        }
        QString a = answers_->front();
        answers_->pop_front();
        return a;
    }
    std::deque<QString>* answers_;
    std::vector<Asked>* asked_;
};

struct Point {
    double lat = 0, lon = 0;
};

std::vector<Point> gpxTrack(const std::string& path, std::vector<std::string>* names = nullptr) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(path.c_str())) << path;
    std::vector<Point> points;
    for (pugi::xml_node p : doc.child("gpx").child("trk").child("trkseg").children("trkpt"))
        points.push_back({p.attribute("lat").as_double(), p.attribute("lon").as_double()});
    if (names)
        for (pugi::xml_node w : doc.child("gpx").children("wpt"))
            names->push_back(w.child_value("name"));
    return points;
}

// The route's points, all line strings in order ("lon,lat,alt " a line).
std::vector<Point> kmlRoute(const pugi::xml_document& doc) {
    std::vector<Point> points;
    for (pugi::xml_node p : doc.child("kml").child("Document").children("Placemark")) {
        if (std::string(p.child_value("name")) != "Path")
            continue;
        for (pugi::xml_node line : p.child("MultiGeometry").children("LineString")) {
            std::istringstream in(line.child_value("coordinates"));
            std::string item;
            while (in >> item) {
                Point q;
                char comma;
                std::istringstream(item) >> q.lon >> comma >> q.lat;
                points.push_back(q);
            }
        }
    }
    return points;
}

pugi::xml_node kmlBand(const pugi::xml_document& doc, const std::string& name) {
    for (pugi::xml_node folder : doc.child("kml").child("Document").children("Folder"))
        if (name == folder.child_value("name"))
            return folder;
    return {};
}

std::size_t placemarkCount(pugi::xml_node band) {
    std::size_t n = 0;
    for (pugi::xml_node range : band.children("Folder"))
        for (pugi::xml_node p = range.child("Placemark"); p; p = p.next_sibling("Placemark"))
            ++n;
    return n;
}

// The text parser keeps minutes with float precision (about 1e-7 degrees); one step of the
// logged positions, 0.0001 minute, is 1.7e-6 degrees.
void expectSamePoints(const std::vector<Point>& actual, const std::vector<Point>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].lat, expected[i].lat, 5e-7) << "point " << i;
        EXPECT_NEAR(actual[i].lon, expected[i].lon, 5e-7) << "point " << i;
    }
}

// ddmm.mmmm or dddmm.mmmm with its hemisphere letter, to signed decimal degrees.
double degreesOf(const std::string& field, const std::string& hemisphere) {
    const std::size_t dot = field.find('.');
    const double degrees = std::stod(field.substr(0, dot - 2));
    const double minutes = std::stod(field.substr(dot - 2));
    const double value = degrees + minutes / 60.0;
    return hemisphere == "S" || hemisphere == "W" ? -value : value;
}

std::vector<std::string> splitFields(const std::string& text, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, separator))
        fields.push_back(field);
    return fields;
}

const char* const bands[] = {"WIDEBAND", "UMTS 2140", "GSM 1840", "GSM 940"};

// The monitoring window's part that a download does not reach.
struct SilentHost : SessionHost {
    void showStatus(const QString&, int) override {}
    void showWarning(const QString& text) override { ADD_FAILURE() << text.toStdString(); }
    void showInformation(const QString& text) override { ADD_FAILURE() << text.toStdString(); }
    void showCritical(const QString& text) override { ADD_FAILURE() << text.toStdString(); }
    void endProgram(bool) override { ADD_FAILURE() << "end of the program asked for"; }
};

class ExportDialog : public ::testing::Test {
protected:
    void SetUp() override {
        previousFiles = setFileDialogs(std::make_unique<Files>(&answers, &asked));
        limits.wbLimit = 6.0f;
        limits.e2Limit = 3.0f;
        limits.e3Limit = 2.0f;
        limits.e4Limit = 1.0f;
    }
    void TearDown() override {
        setFileDialogs(std::move(previousFiles));
        for (const char* n : names)
            qunsetenv(n);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "wait cursor left on";
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
    void set(const char* name, const std::string& value) {
        qputenv(name, QByteArray::fromStdString(value));
        names.push_back(name);
    }
    QString folder() const { return QString::fromStdString(dir.path().string()); }
    QString path(const std::string& name) const { return QString::fromStdString(dir.file(name)); }

    std::unique_ptr<DialogExport> dialog(InstrumentSession* with = nullptr,
                                         bool connected = false) {
        auto d = std::make_unique<DialogExport>(with, connected, folder(), limits);
        d->show();
        return d;
    }
    // A session without a port, on the test clock: an instrument that never answers.
    InstrumentSession* portlessSession() {
        instrument = std::make_unique<InstrumentSession>(host, folder());
        instrument->useClock(clock);
        return instrument.get();
    }
    // A session whose port is on a fresh simulated converter, opened as the monitoring
    // window opens it.
    InstrumentSession* simulatedSession() {
        static int serial = 0;
        set("KESTROVA_SIM_DEVICES", "FT232R USB UART=EX" + std::to_string(++serial));
        commands = dir.file("commands" + std::to_string(serial) + ".txt");
        set("KESTROVA_SIM_COMMAND_LOG", commands);
        LinkDriver driver;
        driver.libraryPath = QStringLiteral(KESTROVA_SIM_D2XX);
        portlessSession()->createPort(driver);
        EXPECT_TRUE(instrument->openPort());
        return instrument.get();
    }
    // A session on a simulated instrument that has recorded a second and a half of blocks
    // into its memory (one every 100 ms), started and stopped as the monitoring window does.
    InstrumentSession* recordingSession() {
        set("KESTROVA_SIM_PERIOD", "100");
        FtdiPort* port = simulatedSession()->port();
        port->writeText("#BMSMBSv*");
        clock.pauseWithEvents(1500);
        port->writeText("#BM?MES*");
        clock.pauseWithEvents(500);
        return instrument.get();
    }
    TestClock& clock = windowClock();
    std::string session(const std::string& blocks) const { return test::probeAnswer + blocks; }
    // Two positions: a track whose position never changes is empty.
    std::string shortDrive() const {
        return session(test::blockLine(test::rmcAt("4530.0000", "00915.0000")) +
                       test::blockLine(test::rmcAt("4530.1000", "00915.1000")));
    }

    TempDir dir;
    AlarmLimits limits;
    kestrova::test::RecordedBoxes recorded;
    std::vector<kestrova::test::ShownBox>& boxes = recorded.shown;
    std::deque<QString> answers;
    std::vector<Asked> asked;
    std::string commands;
    std::vector<const char*> names;
    std::unique_ptr<FileDialogs> previousFiles;
    SilentHost host;
    std::unique_ptr<InstrumentSession> instrument;
};

} // namespace

TEST_F(ExportDialog, WithoutInstrumentOnlyTheTextFileCanBeChosen) {
    auto d = dialog(nullptr, false);
    EXPECT_FALSE(d->ui()->rdFromQ470->isEnabled());
    EXPECT_TRUE(d->ui()->rdFromPC->isChecked());
    EXPECT_TRUE(d->ui()->rdToKLM->isChecked());
    EXPECT_FALSE(d->windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_FALSE(d->exportProgressWindow->isVisible());
    EXPECT_EQ(d->exportProgressWindow->parent(), d.get());
    EXPECT_EQ(d->exportProgressWindow->windowTitle(), "Kestrova - Please wait....");
    EXPECT_EQ(d->exportProgressTimer->parent(), nullptr);
    EXPECT_EQ(d->exportProgressTimer->interval(), 500);

    auto connected = dialog(nullptr, true);
    EXPECT_TRUE(connected->ui()->rdFromQ470->isEnabled());
    EXPECT_TRUE(connected->ui()->rdFromQ470->isChecked());
}

TEST_F(ExportDialog, EveryWayOfClosingEmitsDiagClosed) {
    const std::function<void(DialogExport&)> ways[] = {
        [](DialogExport& d) { d.ui()->pbCancel->click(); },
        [](DialogExport& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](DialogExport& d) { d.close(); },
    };
    for (const auto& closeIt : ways) {
        auto d = dialog();
        QSignalSpy closed(d.get(), &DialogExport::diagClosed);
        closeIt(*d);
        EXPECT_EQ(closed.count(), 1);
        EXPECT_FALSE(d->isVisible());
    }
}

// "Open survey..." stands at the left of the button row. It closes the dialog first, so
// the owner has its window back, then asks the owner to open a survey. Enter still
// exports.
TEST_F(ExportDialog, OpenSurveyClosesTheDialogAndAsksTheOwner) {
    auto d = dialog();
    QPushButton* open = d->findChild<QPushButton*>("pbOpenSurvey");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), QString::fromUtf8("Open survey\u2026"));
    EXPECT_TRUE(open->isVisible());
    EXPECT_LT(open->geometry().right(), d->ui()->pbExport->geometry().left());
    EXPECT_LT(d->ui()->pbExport->geometry().right(), d->ui()->pbCancel->geometry().left());

    QSignalSpy requested(d.get(), &DialogExport::openSurveyRequested);
    answers = {QString()};
    QTest::keyClick(d.get(), Qt::Key_Return);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "Open file to export");
    EXPECT_EQ(requested.count(), 0);
    EXPECT_TRUE(d->isVisible());

    std::vector<std::string> heard;
    QObject::connect(d.get(), &DialogExport::diagClosed, [&] { heard.push_back("closed"); });
    QObject::connect(d.get(), &DialogExport::openSurveyRequested,
                     [&] { heard.push_back("open survey"); });
    open->click();
    EXPECT_EQ(heard, (std::vector<std::string>{"closed", "open survey"}));
    EXPECT_EQ(requested.count(), 1);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(asked.size(), 1u) << "no file dialog of its own";
}

TEST_F(ExportDialog, ProgressBarStartsAgainAtOneAfterItsMaximum) {
    auto d = dialog();
    d->exportProgressWindow->setMaximum(100);
    d->exportProgressWindow->setValue(99);
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        d->slotUpdatePB();
        seen.push_back(d->exportProgressWindow->value());
    }
    EXPECT_EQ(seen, (std::vector<int>{100, 1, 2}));
}

// A session log exported to both outputs: positions by hand from the logged texts, the
// limits in band order in the KML range folders.
TEST_F(ExportDialog, SessionLogExportsToTheLoggedPositions) {
    using test::blockLine;
    using test::rmcAt;
    const std::string log = session(blockLine(rmcAt("4530.0000", "00915.0000")) +
                                    blockLine(rmcAt("4531.5000", "00916.2000", "A", "090704.00")) +
                                    blockLine(rmcAt("4533.0000", "00918.0000", "A", "090705.00")));
    writeFile(dir.file("survey.txt"), log);
    const std::vector<Point> logged{{45.5, 9.25}, {45.525, 9.27}, {45.55, 9.3}};

    {
        auto d = dialog();
        QSignalSpy closed(d.get(), &DialogExport::diagClosed);
        d->ui()->rdToKLM->setChecked(true);
        answers = {path("survey.txt"), path("map.kml")};
        d->ui()->pbExport->click();
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[0].kind, "open");
        EXPECT_EQ(asked[0].caption, "Open file to export");
        EXPECT_EQ(asked[0].folder, folder());
        EXPECT_EQ(asked[0].filter, "Files (*.txt)");
        EXPECT_EQ(asked[1].caption, "Save File");
        EXPECT_EQ(asked[1].folder, folder());
        EXPECT_EQ(asked[1].filter, "KML files (*.kml)");
        EXPECT_FALSE(asked[1].waitCursor);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind + boxes[0].title + boxes[0].text,
                  "offerKestrovaDone!\n" + dir.file("map.kml"));
        EXPECT_EQ(closed.count(), 0) << "the dialog stays open for another format";
        EXPECT_TRUE(d->isVisible());

        pugi::xml_document kml;
        ASSERT_TRUE(kml.load_file(dir.file("map.kml").c_str()));
        // The first record opens the track: no placemark, no route point.
        expectSamePoints(kmlRoute(kml), {logged[1], logged[2]});
        const char* lastRange[] = {"[X > 6 V/m]", "[X > 3 V/m]", "[X > 2 V/m]", "[X > 1 V/m]"};
        for (int b = 0; b < 4; ++b) {
            SCOPED_TRACE(bands[b]);
            pugi::xml_node band =
                kmlBand(kml, std::string(bands[b]) + " [" + std::to_string(b + 1) + "]");
            ASSERT_TRUE(band);
            EXPECT_EQ(placemarkCount(band), 2u);
            EXPECT_EQ(std::string(band.last_child().child_value("name")), lastRange[b]);
        }
    }
    {
        boxes.clear();
        asked.clear();
        auto d = dialog();
        d->ui()->rdToGPX->setChecked(true);
        answers = {path("survey.txt"), path("track.gpx")};
        d->ui()->pbExport->click();
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[1].filter, "GPX files (*.gpx)");
        for (const char* band : bands) {
            SCOPED_TRACE(band);
            std::vector<std::string> names;
            expectSamePoints(gpxTrack(dir.file(std::string("track_") + band + ".gpx"), &names),
                             logged);
            EXPECT_EQ(names.size(), 3u);
        }
        EXPECT_FALSE(std::filesystem::exists(dir.file("track.gpx")));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Done!\n" + dir.file("track_WIDEBAND.gpx") + "\n" +
                                     dir.file("track_UMTS 2140.gpx") + "\n" +
                                     dir.file("track_GSM 1840.gpx") + "\n" +
                                     dir.file("track_GSM 940.gpx"));
    }
}

// The stem of the chosen GPX name: every ".gpx" goes, case-sensitively.
TEST_F(ExportDialog, GpxFilesAreNamedAfterTheChosenStem) {
    writeFile(dir.file("survey.txt"), shortDrive());
    const struct {
        const char* chosen;
        const char* stem;
    } cases[] = {{"a.gpx.gpx", "a"},
                 {"route.gpx", "route"},
                 {"plain", "plain"},
                 {"up.GPX", "up.GPX"},
                 {"x.gpxy.gpx", "xy"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        auto d = dialog();
        d->ui()->rdToGPX->setChecked(true);
        answers = {path("survey.txt"), path(c.chosen)};
        d->ui()->pbExport->click();
        for (const char* band : bands)
            EXPECT_TRUE(
                std::filesystem::exists(dir.file(std::string(c.stem) + "_" + band + ".gpx")))
                << band;
        EXPECT_FALSE(std::filesystem::exists(dir.file(c.chosen)));
    }
}

// Inputs that end the export with a warning; the dialog stays open for another try.
TEST_F(ExportDialog, UnusableTextFilesLeaveTheDialogOpen) {
    using test::blockLine;
    using test::rmcAt;
    writeFile(dir.file("empty.txt"), session("#BM MES=0.38;0.18;0.10;0.08;V/m;3.98V*\r\n"));
    const std::string good = session(blockLine(rmcAt("4530.0000", "00915.0000")));
    writeFile(dir.file("bad.txt"), good + blockLine(rmcAt("4530.0000", "00915.0000", "A", "0907")));
    writeFile(dir.file("notes.txt"), "shopping list\n");
    const std::string badOffset = std::to_string(good.size() + 4);

    const struct {
        const char* what;
        QString chosen;
        std::string title, text;
        bool exact;
    } cases[] = {
        {"cancelled", QString(), "ERROR", "No valid data in ", true},
        {"no records", path("empty.txt"), "ERROR", "No valid data in " + dir.file("empty.txt"),
         true},
        {"missing file", path("gone.txt"), "ERROR", "No valid data in " + dir.file("gone.txt"),
         true},
        {"no survey at all", path("notes.txt"), "ERROR",
         "No valid data in " + dir.file("notes.txt"), true},
        {"malformed record", path("bad.txt"), "Kestrova", dir.file("bad.txt"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        asked.clear();
        auto d = dialog();
        QSignalSpy closed(d.get(), &DialogExport::diagClosed);
        answers = {c.chosen};
        d->ui()->pbExport->click();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, "warning");
        EXPECT_EQ(boxes[0].title, c.title);
        if (c.exact) {
            EXPECT_EQ(boxes[0].text, c.text);
        } else {
            EXPECT_NE(boxes[0].text.find(c.text), std::string::npos) << boxes[0].text;
            EXPECT_NE(boxes[0].text.find("RMC time too short"), std::string::npos) << boxes[0].text;
            EXPECT_NE(boxes[0].text.find(badOffset), std::string::npos) << boxes[0].text;
        }
        EXPECT_EQ(asked.size(), 1u) << "no save dialog";
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(closed.count(), 0);
    }
}

TEST_F(ExportDialog, CancelledSaveDialogWritesNothingAndShowsNoMessage) {
    writeFile(dir.file("survey.txt"), shortDrive());
    for (bool gpx : {false, true}) {
        auto d = dialog();
        QSignalSpy closed(d.get(), &DialogExport::diagClosed);
        d->ui()->rdToGPX->setChecked(gpx);
        answers = {path("survey.txt"), QString()};
        d->ui()->pbExport->click();
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(closed.count(), 0);
        EXPECT_TRUE(d->isVisible());
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1)
        << "only the input file";
}

// A writer that cannot save: a warning naming what is missing instead of "Done!".
TEST_F(ExportDialog, UnwritableOutputIsReportedNotDone) {
    writeFile(dir.file("survey.txt"), shortDrive());
    const std::string missing = dir.file("no-such-folder");
    for (bool gpx : {false, true}) {
        SCOPED_TRACE(gpx ? "GPX" : "KML");
        boxes.clear();
        auto d = dialog();
        QSignalSpy closed(d.get(), &DialogExport::diagClosed);
        d->ui()->rdToGPX->setChecked(gpx);
        answers = {path("survey.txt"),
                   QString::fromStdString(missing + (gpx ? "/t.gpx" : "/map.kml"))};
        d->ui()->pbExport->click();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, "warning");
        EXPECT_EQ(boxes[0].title, "Kestrova");
        if (gpx) {
            for (const char* band : bands)
                EXPECT_NE(boxes[0].text.find(missing + "/t_" + band + ".gpx"), std::string::npos)
                    << boxes[0].text;
        } else {
            EXPECT_NE(boxes[0].text.find(missing + "/map.kml"), std::string::npos);
        }
        EXPECT_EQ(closed.count(), 0) << "the dialog stays open for another try";
    }
}

// The analysis outputs: each asks for its own kind of file and names it in "Done!"; the
// report is offered to the browser, in the program's language.
TEST_F(ExportDialog, GeoJsonCsvAndReportOutputs) {
    writeFile(dir.file("survey.txt"), shortDrive());
    struct Case {
        QRadioButton* (*button)(DialogExport&);
        const char* name;
        const char* filter;
        const char* start; // of the file
    } cases[] = {
        {[](DialogExport& d) { return d.ui()->rdToGeoJSON; }, "p.geojson",
         "GeoJSON files (*.geojson)", "{\"type\":\"FeatureCollection\""},
        {[](DialogExport& d) { return d.ui()->rdToCSV; }, "p.csv", "CSV files (*.csv)",
         "time,latitude,longitude,WIDEBAND,"},
        {[](DialogExport& d) { return d.ui()->rdToReport; }, "r.html", "HTML reports (*.html)",
         "<!DOCTYPE html>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        asked.clear();
        auto d = dialog();
        d->setReportLanguage("it");
        std::vector<QUrl> opened;
        d->openUrl = [&opened](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        c.button(*d)->setChecked(true);
        answers = {path("survey.txt"), path(c.name)};
        const bool report = std::string(c.name) == "r.html";
        recorded.chosenAction = report ? 1 : -1; // "Open report", or OK
        d->ui()->pbExport->click();
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[1].filter, c.filter);
        const std::string text = readFile(dir.file(c.name));
        EXPECT_EQ(text.rfind(c.start, 0), 0u) << text.substr(0, 80);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Done!\n" + dir.file(c.name));
        std::vector<std::string> offered{"Open folder"};
        if (report)
            offered.push_back("Open report");
        EXPECT_EQ(boxes[0].actions, offered);
        // "Open report" sends the report to the browser.
        if (report) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], QUrl::fromLocalFile(path(c.name)));
            EXPECT_NE(text.find("lang=\"it\""), std::string::npos);
        } else {
            EXPECT_TRUE(opened.empty()) << "OK opens nothing";
        }
    }
}

// Every output format is a choice of the dialog, the form's radio button for it: chosen, it
// asks for the format's files with its filter and writes them.
TEST_F(ExportDialog, EveryOutputFormatIsAChoice) {
    writeFile(dir.file("survey.txt"), shortDrive());
    for (const OutputFormatRow& row : outputFormats()) {
        SCOPED_TRACE(row.name);
        boxes.clear();
        asked.clear();
        auto d = dialog();
        auto* choice = d->findChild<QRadioButton*>(QLatin1String(row.dialogChoice));
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->text(), QCoreApplication::translate("DialogExport", row.label));
        EXPECT_EQ(
            d->findChildren<QRadioButton*>(QRegularExpression(QStringLiteral("^rdTo"))).size(),
            int(outputFormats().size()));
        choice->setChecked(true);
        const std::string name = std::string("out") + row.suffix;
        answers = {path("survey.txt"), path(name)};
        recorded.chosenAction = -1;
        d->ui()->pbExport->click();
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[1].filter, QCoreApplication::translate("DialogExport", row.filter));
        ASSERT_EQ(boxes.size(), 1u);
        const QStringList lines = QString::fromStdString(boxes[0].text).split(QLatin1Char('\n'));
        ASSERT_GE(lines.size(), 2) << boxes[0].text;
        EXPECT_EQ(lines[0], "Done!");
        for (const QString& file : lines.mid(1)) {
            EXPECT_TRUE(file.endsWith(QLatin1String(row.suffix))) << file.toStdString();
            EXPECT_FALSE(readFile(file.toStdString()).empty()) << file.toStdString();
        }
    }
}

// "Open folder" opens the folder the files went to, for the several files of a GPX too.
TEST_F(ExportDialog, DoneOffersTheFolderOfTheFilesWritten) {
    writeFile(dir.file("survey.txt"), shortDrive());
    std::filesystem::create_directories(dir.file("out"));
    recorded.chosenAction = 0;
    auto d = dialog();
    std::vector<QUrl> opened;
    d->openUrl = [&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    d->ui()->rdToGPX->setChecked(true);
    answers = {path("survey.txt"), path("out/track.gpx")};
    d->ui()->pbExport->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, "offer");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(path("out")));
}

// A name that is the input file, itself or through a link, or a band file named like it:
// refused with a warning before anything is written, and the dialog stays open.
TEST_F(ExportDialog, AnOutputThatIsTheInputIsRefused) {
    writeFile(dir.file("survey.txt"), shortDrive());
    writeFile(dir.file("t_WIDEBAND.gpx"), shortDrive());
    std::filesystem::create_symlink(dir.file("survey.txt"), dir.file("link.kml"));
    struct Case {
        const char *input, *output;
        bool gpx;
    } cases[] = {
        {"survey.txt", "survey.txt", false},
        {"survey.txt", "link.kml", false},
        {"t_WIDEBAND.gpx", "t.gpx", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        boxes.clear();
        const std::string before = readFile(dir.file(c.input));
        auto d = dialog();
        QSignalSpy closed(d.get(), &DialogExport::diagClosed);
        d->ui()->rdToGPX->setChecked(c.gpx);
        answers = {path(c.input), path(c.output)};
        d->ui()->pbExport->click();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, "warning");
        EXPECT_NE(boxes[0].text.find("is the file the data comes from"), std::string::npos)
            << boxes[0].text;
        EXPECT_EQ(readFile(dir.file(c.input)), before);
        EXPECT_EQ(closed.count(), 0) << "the dialog stays open for another name";
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(std::filesystem::exists(dir.file("t_UMTS 2140.gpx")));
    }
}

// Only the band files that could not be written are listed, each with the reason; the
// others are written.
TEST_F(ExportDialog, OnlyTheFilesThatFailedAreListed) {
    writeFile(dir.file("survey.txt"), shortDrive());
    std::filesystem::create_directory(dir.file("p_GSM 940.gpx"));
    auto d = dialog();
    d->ui()->rdToGPX->setChecked(true);
    answers = {path("survey.txt"), path("p.gpx")};
    d->ui()->pbExport->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, "warning");
    EXPECT_NE(
        boxes[0].text.find("Could not write:\n" + dir.file("p_GSM 940.gpx") + ": Is a directory\n"),
        std::string::npos)
        << boxes[0].text;
    for (const char* written : {"WIDEBAND", "UMTS 2140", "GSM 1840"}) {
        EXPECT_EQ(boxes[0].text.find(written), std::string::npos) << boxes[0].text;
        EXPECT_TRUE(
            std::filesystem::is_regular_file(dir.file(std::string("p_") + written + ".gpx")));
    }
}

// A drive recorded by the simulated instrument, then downloaded from its memory: the
// exported points are the positions of the blocks it streamed while it logged them.
TEST_F(ExportDialog, DownloadExportsWhatTheInstrumentLogged) {
    set("KESTROVA_SIM_PERIOD", "100");
    FtdiPort* port = simulatedSession()->port();
    port->writeText("#BMSMBSv*");
    std::string stream;
    auto gatherUntil = [&](const std::function<bool()>& done) {
        for (int polls = 0; polls < 1000 && !done(); ++polls) {
            clock.pauseWithEvents(20);
            stream += port->readBytes(port->rxQueueLength()).toStdString();
        }
        return done();
    };
    auto blockCount = [&] {
        std::size_t n = 0;
        for (std::size_t at = stream.find("$GPRMC"); at != std::string::npos;
             at = stream.find("$GPRMC", at + 1))
            ++n;
        return n;
    };
    ASSERT_TRUE(gatherUntil([&] { return blockCount() >= 12; }));
    // The stop answer comes behind every block already logged.
    port->writeText("#BM?MES*");
    ASSERT_TRUE(gatherUntil([&] {
        const std::size_t at = stream.find("#BM MES=");
        return at != std::string::npos && stream.find("*\r\n", at) != std::string::npos;
    }));
    stream.resize(stream.find("#BM MES="));

    std::vector<Point> logged;
    std::vector<std::string> wideband;
    for (const std::string& line : splitFields(stream, '\n')) {
        if (line.rfind("MES=", 0) == 0)
            wideband.push_back(splitFields(line.substr(4), ';').at(0) + " V/m");
        if (line.rfind("$GPRMC", 0) == 0) {
            const std::vector<std::string> f = splitFields(line, ',');
            ASSERT_EQ(f.at(2), "A");
            logged.push_back({degreesOf(f.at(3), f.at(4)), degreesOf(f.at(5), f.at(6))});
        }
    }
    ASSERT_GE(logged.size(), 12u);
    ASSERT_EQ(wideband.size(), logged.size());
    for (std::size_t i = 1; i < logged.size(); ++i)
        ASSERT_TRUE(logged[i].lat != logged[i - 1].lat || logged[i].lon != logged[i - 1].lon)
            << "the vehicle moves between blocks, so no points are spread";

    auto d = dialog(instrument.get(), true);
    instrument->timings.downloadDeadlineMs = 1000;
    instrument->timings.downloadPollMs = 100;
    d->ui()->rdToGPX->setChecked(true);
    answers = {path("drive.gpx")};
    d->ui()->pbExport->click();

    EXPECT_NE(readFile(commands).find("#BM?MES*\n#BM?MBR*\n"), std::string::npos);
    EXPECT_EQ(readFile(dir.file("Q470Data.bin")).size(), 1024 + 64 * logged.size());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].filter, "GPX files (*.gpx)");
    EXPECT_TRUE(asked[0].waitCursor) << "the wait cursor stays through the output step";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("Done!\n", 0), 0u) << boxes[0].text;
    for (const char* band : bands) {
        SCOPED_TRACE(band);
        std::vector<std::string> names;
        expectSamePoints(gpxTrack(dir.file(std::string("drive_") + band + ".gpx"), &names), logged);
        if (std::string(band) == "WIDEBAND") {
            EXPECT_EQ(names, wideband);
        }
    }

    // The memory is kept: a second download gives the same points as a map.
    auto k = dialog(instrument.get(), true);
    instrument->timings.downloadDeadlineMs = 1000;
    instrument->timings.downloadPollMs = 100;
    answers = {path("drive.kml")};
    k->ui()->pbExport->click();
    pugi::xml_document kml;
    ASSERT_TRUE(kml.load_file(dir.file("drive.kml").c_str()));
    expectSamePoints(kmlRoute(kml), std::vector<Point>(logged.begin() + 1, logged.end()));
    EXPECT_EQ(placemarkCount(kmlBand(kml, "WIDEBAND [1]")), logged.size() - 1);
}

// The memory is downloaded once per dialog: every format chosen afterwards is written from
// that download, and a text file exported between them does not drop it. Only pressing
// "Download from Q470" again asks the instrument again. Counted in the memory reads the
// simulated instrument received.
TEST_F(ExportDialog, DownloadsOnceForEveryFormatUntilAskedAgain) {
    recordingSession();
    const auto memoryReads = [&] {
        const std::string sent = readFile(commands);
        std::size_t n = 0;
        for (std::size_t at = sent.find("#BM?MBR*"); at != std::string::npos;
             at = sent.find("#BM?MBR*", at + 1))
            ++n;
        return n;
    };
    writeFile(dir.file("survey.txt"), shortDrive());

    auto d = dialog(instrument.get(), true);
    instrument->timings.downloadDeadlineMs = 1000;
    instrument->timings.downloadPollMs = 100;
    QSignalSpy closed(d.get(), &DialogExport::diagClosed);
    const struct {
        QRadioButton* button;
        const char* name;
        const char* file; // the first written
    } outputs[] = {
        {d->ui()->rdToKLM, "m.kml", "m.kml"},
        {d->ui()->rdToKMZ, "m.kmz", "m.kmz"},
        {d->ui()->rdToGPX, "t.gpx", "t_WIDEBAND.gpx"},
        {d->ui()->rdToCSV, "p.csv", "p.csv"},
    };
    for (const auto& o : outputs) {
        SCOPED_TRACE(o.name);
        boxes.clear();
        asked.clear();
        o.button->setChecked(true);
        answers = {path(o.name)};
        d->ui()->pbExport->click();
        EXPECT_EQ(memoryReads(), 1u);
        ASSERT_EQ(asked.size(), 1u) << "only the save dialog";
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.rfind("Done!\n" + dir.file(o.file), 0), 0u) << boxes[0].text;
        EXPECT_TRUE(d->isVisible());
    }
    const std::string map = readFile(dir.file("m.kml"));
    pugi::xml_document kml;
    ASSERT_TRUE(kml.load_string(map.c_str()));
    EXPECT_GT(placemarkCount(kmlBand(kml, "WIDEBAND [1]")), 5u) << "the drive was downloaded";
    EXPECT_EQ(readFile(dir.file("m.kmz")).rfind("PK\x03\x04", 0), 0u);

    // A text file in between: read, written, and the download still kept.
    d->ui()->rdFromPC->click();
    answers = {path("survey.txt"), path("text.csv")};
    d->ui()->pbExport->click();
    EXPECT_TRUE(std::filesystem::exists(dir.file("text.csv")));
    EXPECT_EQ(memoryReads(), 1u);

    // Pressed again: the next export downloads anew, and gives the same map.
    d->ui()->rdFromQ470->click();
    d->ui()->rdToKLM->setChecked(true);
    answers = {path("again.kml")};
    d->ui()->pbExport->click();
    EXPECT_EQ(memoryReads(), 2u);
    EXPECT_EQ(readFile(dir.file("again.kml")), map);
    d->ui()->rdToCSV->setChecked(true);
    answers = {path("again.csv")};
    d->ui()->pbExport->click();
    EXPECT_EQ(memoryReads(), 2u);
    EXPECT_EQ(readFile(dir.file("again.csv")), readFile(dir.file("p.csv")));
    EXPECT_EQ(closed.count(), 0);
}

// A report of the instrument's memory states the serial number and the probe's calibration
// date the instrument gave at connection; the date only when the memory was written with
// the probe that is connected.
TEST_F(ExportDialog, ADownloadsReportStatesTheConnectedInstrument) {
    const struct {
        const char* connectedProbe;
        const char* calibration; // in the report
    } cases[] = {
        {"EZ-4K-72", "12/11/19"},
        {"EZ-1K-73", "not recorded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.connectedProbe);
        recordingSession();
        auto d = dialog(instrument.get(), true);
        instrument->timings.downloadDeadlineMs = 1000;
        instrument->timings.downloadPollMs = 100;
        d->setInstrumentFacts("241Q0417", c.connectedProbe, "12/11/19");
        d->openUrl = [](const QUrl&) { return true; };
        d->ui()->rdToReport->setChecked(true);
        answers = {path("memory.html")};
        boxes.clear();
        d->ui()->pbExport->click();
        ASSERT_EQ(boxes.size(), 1u);
        const std::string report = readFile(dir.file("memory.html"));
        EXPECT_NE(report.find(
                      "<tr class=\"serial-number\"><th scope=\"row\">Instrument serial number</th>"
                      "<td>241Q0417</td>"),
                  std::string::npos);
        EXPECT_NE(report.find(std::string("<tr class=\"calibration-date\"><th scope=\"row\">"
                                          "Probe calibration date</th><td>") +
                              c.calibration + "</td>"),
                  std::string::npos)
            << report.substr(report.find("calibration-date"), 160);
    }
}

// An instrument that sends nothing: the download waits out its deadline, stores an empty
// dump and still goes on to the save dialog.
TEST_F(ExportDialog, SilentInstrumentGivesAnEmptyDumpAfterTheDeadline) {
    set("KESTROVA_SIM_SILENT_AFTER", "0");
    simulatedSession();
    writeFile(dir.file("Q470Data.bin"), "an older download");
    auto d = dialog(instrument.get(), true);
    instrument->timings.downloadDeadlineMs = 2000;
    instrument->timings.downloadPollMs = 100;
    QSignalSpy closed(d.get(), &DialogExport::diagClosed);

    // Looked at when the progress timer first steps the bar (this slot is connected after
    // the dialog's own), whenever that comes on a busy machine.
    bool sawDownload = false;
    QObject::connect(d->exportProgressTimer, &QTimer::timeout, d.get(), [&] {
        if (sawDownload)
            return;
        sawDownload = true;
        EXPECT_TRUE(d->exportProgressWindow->isVisible());
        EXPECT_EQ(d->exportProgressWindow->windowTitle(),
                  "Kestrova - Please wait, data downloading....");
        EXPECT_EQ(d->exportProgressWindow->maximum(), 100);
        EXPECT_GE(d->exportProgressWindow->value(), 1) << "the timer steps the bar";
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
        // Above the dialog whose Export was just clicked, and centred on it.
        EXPECT_TRUE(d->exportProgressWindow->isActiveWindow());
        ASSERT_NE(d->exportProgressWindow->windowHandle(), nullptr);
        EXPECT_EQ(d->exportProgressWindow->windowHandle()->transientParent(), d->windowHandle());
        EXPECT_LE((d->exportProgressWindow->frameGeometry().center() - d->frameGeometry().center())
                      .manhattanLength(),
                  4); // up to the frame, known once shown
        // The download's own code is on the stack: no way of closing the dialog now.
        d->ui()->pbCancel->click();
        d->close();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(closed.count(), 0);
        // Nor a second export inside the first.
        d->ui()->pbExport->click();
    });
    // The progress timer is a real one, while the download runs on the test clock and takes
    // no real time: its first event pass waits for the timer's first step.
    const int hook = clock.onEvents([&] {
        if (!sawDownload && d->exportProgressTimer->isActive())
            QSignalSpy(d->exportProgressTimer, &QTimer::timeout).wait(60000); // against a hang
    });
    answers = {path("empty.kml")};
    const qint64 began = clock.monotonicMs();
    d->ui()->pbExport->click();
    clock.removeHook(hook);

    EXPECT_TRUE(sawDownload);
    // The deadline waited out, and not a poll longer: a download that ended at the third
    // empty poll would not have waited for it.
    EXPECT_EQ(clock.monotonicMs() - began, instrument->timings.downloadDeadlineMs);
    EXPECT_EQ(d->emptyPollsAtEnd(),
              instrument->timings.downloadDeadlineMs / instrument->timings.downloadPollMs);
    EXPECT_NE(readFile(commands).find("#BM?MBR*"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir.file("Q470Data.bin")));
    EXPECT_EQ(std::filesystem::file_size(dir.file("Q470Data.bin")), 0u);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "Save File");
    pugi::xml_document kml;
    EXPECT_TRUE(kml.load_file(dir.file("empty.kml").c_str()));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Done!\n" + dir.file("empty.kml"));
    EXPECT_FALSE(d->exportProgressWindow->isVisible());
    EXPECT_FALSE(d->exportProgressTimer->isActive());
    EXPECT_EQ(d->exportProgressWindow->windowTitle(), "Kestrova - Please wait....");
    EXPECT_EQ(closed.count(), 0);
}

TEST_F(ExportDialog, DumpFileThatCannotBeCreatedStopsBeforeTheCommand) {
    std::filesystem::create_directory(dir.file("Q470Data.bin"));
    simulatedSession();
    auto d = dialog(instrument.get(), true);
    QSignalSpy closed(d.get(), &DialogExport::diagClosed);
    d->ui()->pbExport->click();

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, "information");
    EXPECT_EQ(boxes[0].title, "Kestrova");
    EXPECT_EQ(boxes[0].text, "Open file error!");
    EXPECT_FALSE(d->exportProgressWindow->isVisible());
    EXPECT_FALSE(d->exportProgressTimer->isActive());
    EXPECT_EQ(d->exportProgressWindow->windowTitle(), "Kestrova - Please wait....");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(readFile(commands).find("#BM?MBR*"), std::string::npos);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(closed.count(), 0);
}

// The stored dump is replaced by a folder while the download runs: it cannot be read back.
TEST_F(ExportDialog, DumpThatCannotBeReadBackIsReported) {
    auto d = dialog(portlessSession(), true);
    instrument->timings.downloadDeadlineMs = 300;
    instrument->timings.downloadPollMs = 50;
    QSignalSpy closed(d.get(), &DialogExport::diagClosed);
    const std::string dump = dir.file("Q470Data.bin");
    const qint64 began = clock.monotonicMs();
    const int hook = clock.onEvents([&] {
        if (clock.monotonicMs() - began >= 50 && !std::filesystem::is_directory(dump)) {
            std::filesystem::remove(dump);
            std::filesystem::create_directory(dump);
        }
    });
    d->ui()->pbExport->click();
    clock.removeHook(hook);

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, "warning");
    EXPECT_EQ(boxes[0].title, "Kestrova");
    EXPECT_NE(boxes[0].text.find(dump), std::string::npos) << boxes[0].text;
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(d->exportProgressWindow->isVisible());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(closed.count(), 0);
}
