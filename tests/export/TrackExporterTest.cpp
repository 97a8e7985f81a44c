// A track saved in each export format into a temporary folder, the save dialog and the
// message boxes answered by the test; the files parsed back where a wrong wiring shows.

#include "TrackExporter.h"

#include "FileBytes.h"
#include "FileDialogs.h"
#include "LoggedText.h"
#include "LoggedTextParser.h"
#include "RecordedBoxes.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QString>
#include <QUrl>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace kestrova;
using namespace kestrova::test;

namespace {

struct Asked {
    QString caption, folder, filter;
};

// Answers save dialogs from a queue; an empty answer is a cancelled dialog.
class SaveAnswers : public FileDialogs {
public:
    SaveAnswers(std::deque<QString>* answers, std::vector<Asked>* asked)
        : answers_(answers), asked_(asked) {}
    QString getOpenFileName(QWidget*, const QString& c, const QString&, const QString&) override {
        ADD_FAILURE() << "unexpected open dialog " << c.toStdString();
        return {};
    }
    QString getSaveFileName(QWidget*, const QString& c, const QString& d,
                            const QString& f) override {
        asked_->push_back({c, d, f});
        if (answers_->empty()) {
            ADD_FAILURE() << "unexpected save dialog";
            return {};
        }
        QString a = answers_->front();
        answers_->pop_front();
        return a;
    }

private:
    std::deque<QString>* answers_;
    std::vector<Asked>* asked_;
};

class TrackExporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = setFileDialogs(std::make_unique<SaveAnswers>(&answers, &asked));
        writeFile(dir.file("survey.txt"), log);
        track = fromText(log);
    }
    void TearDown() override { setFileDialogs(std::move(previous)); }

    QString folder() const { return QString::fromStdString(dir.path().string()); }
    QString path(const std::string& name) const { return QString::fromStdString(dir.file(name)); }
    TrackExporter exporter(const QString& language = QStringLiteral("en")) {
        return TrackExporter(nullptr, folder(), {6.0f, 3.0f, 2.0f, 1.0f}, language,
                             [this](const QUrl& url) {
                                 opened.push_back(url);
                                 return true;
                             });
    }

    const std::string log = probeAnswer + blockLine(rmcAt("4530.0000", "00915.0000")) +
                            blockLine(rmcAt("4530.1000", "00915.1000"));
    TempDir dir;
    LoggedTrack track;
    RecordedBoxes recorded;
    std::vector<ShownBox>& boxes = recorded.shown;
    std::deque<QString> answers;
    std::vector<Asked> asked;
    std::vector<QUrl> opened;
    std::unique_ptr<FileDialogs> previous;
};

} // namespace

// Each format asks for its kind of file in the data folder, writes it, says "Done!" with
// the files written and offers their folder (a report also to the browser). The limits
// reach the map's ranges and the language the report.
TEST_F(TrackExporterTest, WritesEveryFormat) {
    const struct {
        OutputFormat format;
        const char* chosen;
        const char* filter;
        std::vector<std::string> files;
        std::vector<std::string> actions;
    } cases[] = {
        {OutputFormat::Gpx,
         "track.gpx",
         "GPX files (*.gpx)",
         {"track_WIDEBAND.gpx", "track_UMTS 2140.gpx", "track_GSM 1840.gpx", "track_GSM 940.gpx"},
         {"Open folder"}},
        {OutputFormat::Kml, "map.kml", "KML files (*.kml)", {"map.kml"}, {"Open folder"}},
        {OutputFormat::Kmz, "map.kmz", "KMZ files (*.kmz)", {"map.kmz"}, {"Open folder"}},
        {OutputFormat::GeoJson,
         "points.geojson",
         "GeoJSON files (*.geojson)",
         {"points.geojson"},
         {"Open folder"}},
        {OutputFormat::Csv, "rows.csv", "CSV files (*.csv)", {"rows.csv"}, {"Open folder"}},
        {OutputFormat::Report,
         "report.html",
         "HTML reports (*.html)",
         {"report.html"},
         {"Open folder", "Open report"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        boxes.clear();
        asked.clear();
        answers = {path(c.chosen)};
        EXPECT_TRUE(exporter(QStringLiteral("it")).save(track, c.format, path("survey.txt")));
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].caption, "Save File");
        EXPECT_EQ(asked[0].folder, folder());
        EXPECT_EQ(asked[0].filter, c.filter);
        std::string done = "Done!";
        for (const std::string& f : c.files) {
            EXPECT_TRUE(std::filesystem::is_regular_file(dir.file(f))) << f;
            done += "\n" + dir.file(f);
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, "offer");
        EXPECT_EQ(boxes[0].title, "Kestrova");
        EXPECT_EQ(boxes[0].text, done);
        EXPECT_EQ(boxes[0].actions, c.actions);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("track.gpx")));

    pugi::xml_document gpx;
    ASSERT_TRUE(gpx.load_file(dir.file("track_GSM 940.gpx").c_str()));
    EXPECT_EQ(gpx.child("gpx").child("trk").child("trkseg").select_nodes("trkpt").size(), 2u);
    pugi::xml_document kml;
    ASSERT_TRUE(kml.load_file(dir.file("map.kml").c_str()));
    std::vector<std::string> lastRanges;
    for (pugi::xml_node band : kml.child("kml").child("Document").children("Folder"))
        lastRanges.push_back(band.last_child().child_value("name"));
    EXPECT_EQ(lastRanges, (std::vector<std::string>{"[X > 6 V/m]", "[X > 3 V/m]", "[X > 2 V/m]",
                                                    "[X > 1 V/m]"}));
    // The zipped map starts as every zip archive does, with the map's name in its first
    // entry (the KMZ writer's own tests unpack it).
    const std::string kmz = readFile(dir.file("map.kmz"));
    EXPECT_EQ(kmz.rfind("PK\x03\x04", 0), 0u);
    EXPECT_EQ(kmz.find("doc.kml"), 30u);
    EXPECT_EQ(readFile(dir.file("points.geojson")).rfind("{\"type\":\"FeatureCollection\"", 0), 0u);
    EXPECT_EQ(readFile(dir.file("rows.csv")).rfind("time,latitude,longitude,WIDEBAND,", 0), 0u);
    const std::string report = readFile(dir.file("report.html"));
    EXPECT_EQ(report.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(report.find("lang=\"it\""), std::string::npos);
    EXPECT_TRUE(opened.empty()) << "OK opens nothing";
}

// What "Done!" offers opens the folder of the files, or the report itself.
TEST_F(TrackExporterTest, DoneOpensTheFolderOrTheReport) {
    std::filesystem::create_directory(dir.file("out"));
    const struct {
        int action;
        OutputFormat format;
        const char* chosen;
        QString url;
    } cases[] = {
        {0, OutputFormat::Gpx, "out/t.gpx", path("out")},
        {0, OutputFormat::Report, "out/r.html", path("out")},
        {1, OutputFormat::Report, "out/r.html", path("out/r.html")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen + std::to_string(c.action));
        opened.clear();
        recorded.chosenAction = c.action;
        answers = {path(c.chosen)};
        exporter().save(track, c.format, QString());
        EXPECT_EQ(opened, std::vector<QUrl>{QUrl::fromLocalFile(c.url)});
    }
}

// The file the track came from is never an output: refused before anything is written,
// itself, through a link, or as one of the band files of a GPX name.
TEST_F(TrackExporterTest, RefusesTheInputFile) {
    writeFile(dir.file("t_GSM 1840.gpx"), log);
    std::filesystem::create_symlink(dir.file("survey.txt"), dir.file("link.csv"));
    const struct {
        OutputFormat format;
        const char *input, *chosen, *refused;
    } cases[] = {
        {OutputFormat::Kml, "survey.txt", "survey.txt", "survey.txt"},
        {OutputFormat::Csv, "survey.txt", "link.csv", "link.csv"},
        {OutputFormat::Report, "survey.txt", "survey.txt", "survey.txt"},
        {OutputFormat::Gpx, "t_GSM 1840.gpx", "t.gpx", "t_GSM 1840.gpx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        boxes.clear();
        const std::string input = readFile(dir.file(c.input));
        answers = {path(c.chosen)};
        EXPECT_FALSE(exporter().save(track, c.format, path(c.input)));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, "warning");
        EXPECT_EQ(boxes[0].text, dir.file(c.refused) +
                                     " is the file the data comes from: it would be replaced. "
                                     "Nothing was written; choose another name.");
        EXPECT_EQ(readFile(dir.file(c.input)), input);
        EXPECT_FALSE(std::filesystem::exists(dir.file("t_WIDEBAND.gpx")));
    }
    // Without an input file any name may be used.
    boxes.clear();
    answers = {path("survey.txt")};
    EXPECT_TRUE(exporter().save(track, OutputFormat::Kml, QString()));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, "offer");
}

// A cancelled dialog ends the save quietly; a file that cannot be written is listed with
// the system's reason, the rest are written.
TEST_F(TrackExporterTest, CancelledAndUnwritableSaves) {
    answers = {QString()};
    EXPECT_TRUE(exporter().save(track, OutputFormat::Kml, path("survey.txt")));
    EXPECT_TRUE(boxes.empty());

    std::filesystem::create_directory(dir.file("p_UMTS 2140.gpx"));
    answers = {path("p.gpx")};
    EXPECT_TRUE(exporter().save(track, OutputFormat::Gpx, path("survey.txt")));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, "warning");
    EXPECT_EQ(boxes[0].text, "Could not write:\n" + dir.file("p_UMTS 2140.gpx") +
                                 ": Is a directory\n"
                                 "A file of the same name that was there is left as it was.");
    for (const char* written : {"WIDEBAND", "GSM 1840", "GSM 940"})
        EXPECT_TRUE(
            std::filesystem::is_regular_file(dir.file(std::string("p_") + written + ".gpx")));
}
