#include "CommandOutput.h"
#include "ExportCommand.h"
#include "ExporterProcess.h"
#include "FileBytes.h"
#include "LoggedText.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace kestrova;
using namespace kestrova::test;
namespace fs = std::filesystem;

// kestrova-export --campaign: many surveys on one grid, run as a user would run it.

namespace {

const std::string examples = KESTROVA_SOURCE_DIR "/examples/";
const std::string sessionLog = "'" + examples + "survey-session.txt'";
const std::string memoryDump = "'" + examples + "survey-memory.bin'";

// A short log of three records in a unit of the given values ("1;2;3;4;A/m;3.95V").
std::string shortLog(const std::string& values) {
    return probeAnswer + blockLine(rmcAt("4530.0000", "00915.0000"), values) +
           blockLine(rmcAt("4530.0100", "00915.0000"), values) +
           blockLine(rmcAt("4530.0200", "00915.0000"), values);
}

// Values of the statistics' JSON, read back with Python's json module: one line per
// expression.
std::string jsonValues(const TempDir& dir, const std::string& json,
                       const std::vector<std::string>& expressions) {
    writeFile(dir.file("stats.json"), json);
    std::string script = "import json,sys; d=json.load(open(sys.argv[1]))";
    for (const std::string& e : expressions)
        script += "; print(" + e + ")";
    return runCommand("python3 -c " + shellQuoted(script) + " " +
                      shellQuoted(dir.file("stats.json")))
        .text;
}

} // namespace

TEST(ExportCampaign, UsageErrors) {
    TempDir dir;
    writeFile(dir.file("a.txt"), shortLog(defaultValues));
    fs::create_directory(dir.file("folder"));
    struct Case {
        std::string arguments;
        std::string said;
    };
    const Case cases[] = {
        {"--campaign --stats", "no survey: --campaign takes the survey files"},
        {"--campaign a.txt", "no output: give --stats, --cells-geojson or --cells-kml"},
        {"--campaign a.txt --stats --grid 4.99", "--grid takes the cells' side in metres"},
        {"--campaign a.txt --stats --grid 5000.5", "--grid takes"},
        {"--campaign a.txt --stats --grid fifty", "--grid takes"},
        {"--campaign a.txt --stats --grid nan", "--grid takes"},
        {"--campaign a.txt --stats --grid ''", "--grid takes"},
        {"--campaign a.txt --stats --grid", "--grid needs a value"},
        {"--campaign a.txt --stats --colour-by mean", "--colour-by takes max or rms"},
        {"--campaign a.txt --stats --gpx out.gpx", "--gpx is for one survey, not a campaign"},
        {"--campaign a.txt --stats --dump", "--dump is for one survey"},
        {"--campaign a.txt - --stats", "a campaign reads its surveys from files"},
        {"a.txt --grid 50 --stats", "--grid is for campaigns: give it with --campaign"},
        {"a.txt --stats --skip-unreadable", "--skip-unreadable is for campaigns"},
        {"a.txt --colour-by rms --kml m.kml", "--colour-by is for campaigns"},
        {"--campaign a.txt --cells-kml a.txt", "the output a.txt is the survey a.txt"},
        {"--campaign a.txt --cells-geojson c --cells-kml ./c", "--cells-geojson and --cells-kml name one file ./c"},
        {"--campaign a.txt --cells-kml c.kml --cells-kml d.kml", "give --cells-kml once"},
        {"--campaign a.txt --cells-geojson", "--cells-geojson needs a value"},
        {"a.txt --cells-geojson c.geojson", "--cells-geojson is for campaigns"},
        // Without --campaign, two inputs are still one too many.
        {"a.txt a.txt --stats", "more than one input file (a.txt, a.txt)"},
    };
    for (const Case& c : cases) {
        const Outcome r = runExporter(dir, c.arguments);
        EXPECT_EQ(r.status, exitUsage) << c.arguments << "\n" << r.err;
        EXPECT_NE(r.err.find("kestrova-export: " + c.said), std::string::npos)
            << c.arguments << "\n"
            << r.err;
        EXPECT_EQ(r.out, "") << c.arguments;
    }
    // The edges of the cell size are taken, and a survey after "--" is a file.
    for (const char* arguments :
         {"--campaign --stats --grid 5 a.txt", "--campaign --grid 5000 --stats -- a.txt",
          "--colour-by rms --stats --campaign a.txt"}) {
        const Outcome r = runExporter(dir, arguments);
        EXPECT_EQ(r.status, exitOk) << arguments << "\n" << r.err;
    }
}

TEST(ExportCampaign, UsageTextKeepsTheSingleSurveyTextAndAddsTheCampaign) {
    const std::size_t campaign = exportUsage.find("\nCampaigns:\n");
    ASSERT_NE(campaign, std::string::npos);
    // The single survey's text comes first, whole, ending with its exit statuses.
    EXPECT_LT(exportUsage.find("143 terminated (SIGTERM)\n"), campaign);
    EXPECT_NE(exportUsage.find("kestrova-export --campaign SURVEY... [--grid METRES]", campaign),
              std::string::npos);
    for (const char* option : {"--grid METRES", "--colour-by", "--skip-unreadable"})
        EXPECT_NE(exportUsage.find(option, campaign), std::string::npos) << option;
    std::istringstream lines(exportUsage);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 90u) << line;
}

// A survey that cannot be read or is refused stops the run, named with its reason, and
// nothing is printed on standard output; with --skip-unreadable it is named and left out.
TEST(ExportCampaign, SurveysThatStopTheRunOrAreLeftOut) {
    TempDir dir;
    writeFile(dir.file("volts.txt"), shortLog(defaultValues));
    writeFile(dir.file("copy.txt"), readFile(dir.file("volts.txt")));
    writeFile(dir.file("amperes.txt"), shortLog("1.20;0.50;0.30;0.20;A/m;3.95V"));
    writeFile(dir.file("bad.txt"),
              probeAnswer + blockLine(rmcAt("4530.0000", "00915.0000"), "1;2;3;4;V/m;oops"));
    writeFile(dir.file("empty.txt"), "");
    fs::create_directory(dir.file("folder"));
    struct Case {
        std::string surveys;
        int status;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"volts.txt missing.txt",
         exitInputUnreadable,
         {"cannot read missing.txt: No such file or directory"}},
        {"volts.txt folder", exitInputUnreadable, {"cannot read folder: it is a folder"}},
        {"volts.txt bad.txt", exitParseError, {"bad.txt: line 2, byte", "oops"}},
        {"volts.txt copy.txt", exitParseError, {"refused copy.txt: the same survey as volts.txt"}},
        {"volts.txt amperes.txt",
         exitParseError,
         {"refused amperes.txt: its values are in A/m, the campaign's in V/m"}},
        {"empty.txt volts.txt", exitParseError, {"refused empty.txt: no record"}},
    };
    for (const Case& c : cases) {
        const Outcome stopped = runExporter(dir, "--campaign " + c.surveys + " --stats");
        EXPECT_EQ(stopped.status, c.status) << c.surveys << "\n" << stopped.err;
        EXPECT_EQ(stopped.out, "") << c.surveys;
        EXPECT_NE(stopped.err.find("kestrova-export: " + c.said.front()), std::string::npos)
            << c.surveys << "\n"
            << stopped.err;
        for (const std::string& s : c.said)
            EXPECT_NE(stopped.err.find(s), std::string::npos) << c.surveys << "\n" << stopped.err;
        EXPECT_NE(stopped.err.find("; nothing was written\n"), std::string::npos) << stopped.err;

        const Outcome skipped =
            runExporter(dir, "--campaign " + c.surveys + " --stats --skip-unreadable");
        EXPECT_EQ(skipped.status, exitOk) << c.surveys << "\n" << skipped.err;
        EXPECT_NE(skipped.err.find("kestrova-export: warning: " + c.said.front()),
                  std::string::npos)
            << c.surveys << "\n"
            << skipped.err;
        EXPECT_NE(skipped.err.find("; left out of the campaign\n"), std::string::npos);
        EXPECT_NE(skipped.err.find("campaign of 1 survey, 3 records"), std::string::npos)
            << skipped.err;
        EXPECT_EQ(jsonValues(dir, skipped.out, {"d['surveys']", "d['records']"}), "1\n3\n");
    }

    // Nothing left to put on the grid.
    const Outcome none =
        runExporter(dir, "--campaign missing.txt bad.txt --stats --skip-unreadable");
    EXPECT_EQ(none.status, exitNothingExported) << none.err;
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("no survey left to put on the grid; nothing was written"),
              std::string::npos)
        << none.err;
}

// The campaign of a session log and a memory dump (read by their content) against the
// statistics of each survey on its own: the records and the values add up.
TEST(ExportCampaign, StatisticsAsJsonAgreeWithEachSurveysOwn) {
    TempDir dir;
    const Outcome log = runExporter(dir, sessionLog + " --stats --limits 1,0.5,0.5,0.5");
    const Outcome dump =
        runExporter(dir, "--dump " + memoryDump + " --stats --limits 1,0.5,0.5,0.5");
    ASSERT_EQ(log.status, exitOk) << log.err;
    ASSERT_EQ(dump.status, exitOk) << dump.err;
    const std::string logFigures = jsonValues(dir, log.out,
                                              {"d['records']", "d['bands'][0]['at_or_above_limit']",
                                               "d['bands'][0]['max']", "d['bands'][0]['count']"});
    const std::string dumpFigures =
        jsonValues(dir, dump.out,
                   {"d['records']", "d['bands'][0]['at_or_above_limit']", "d['bands'][0]['max']",
                    "d['bands'][0]['count']"});
    std::istringstream a(logFigures), b(dumpFigures);
    long records1 = 0, records2 = 0, above1 = 0, above2 = 0, count1 = 0, count2 = 0;
    double max1 = 0, max2 = 0;
    a >> records1 >> above1 >> max1 >> count1;
    b >> records2 >> above2 >> max2 >> count2;
    ASSERT_GT(records1, 0) << logFigures;
    ASSERT_GT(records2, 0) << dumpFigures;

    const Outcome r = runExporter(dir, "--campaign " + memoryDump + " " + sessionLog +
                                           " --stats --grid 25 --limits 1,0.5,0.5,0.5");
    ASSERT_EQ(r.status, exitOk) << r.err;
    EXPECT_EQ(r.out.find("campaign of"), std::string::npos) << "the summary goes to stderr";
    EXPECT_NE(
        r.err.find("campaign of 2 surveys, " + std::to_string(records1 + records2) + " records, "),
        std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(" cells of 25 m in UTM zone 32 north (EPSG:32632)\n"), std::string::npos)
        << r.err;
    std::ostringstream expected;
    expected << "2\n"
             << records1 + records2 << "\n25\n32\nnorth\nmax\n4\nWIDEBAND\n1.0\n"
             << count1 + count2 << "\n"
             << above1 + above2 << "\n"
             << std::max(max1, max2) << "\nTrue\nTrue\n";
    EXPECT_EQ(jsonValues(dir, r.out,
                         {"d['surveys']", "d['records']", "d['grid']['size']", "d['grid']['zone']",
                          "d['grid']['hemisphere']", "d['colour_by']", "len(d['bands'])",
                          "d['bands'][0]['name']", "float(d['bands'][0]['limit'])",
                          "d['bands'][0]['count']", "d['bands'][0]['at_or_above_limit']",
                          "d['bands'][0]['max']",
                          "0 < d['bands'][0]['cells_at_or_above_limit'] <= "
                          "d['bands'][0]['cells'] <= d['cells']",
                          "d['bands'][0]['mean'] <= d['bands'][0]['rms'] <= "
                          "d['bands'][0]['max']"}),
              expected.str())
        << r.out;

    // The same surveys in the other order give the same campaign; by the root mean square
    // fewer cells reach the limit than by the maximum.
    const Outcome swapped = runExporter(dir, "--campaign " + sessionLog + " " + memoryDump +
                                                 " --stats --grid 25 --limits 1,0.5,0.5,0.5");
    ASSERT_EQ(swapped.status, exitOk) << swapped.err;
    EXPECT_EQ(swapped.out, r.out);
    const Outcome byRms =
        runExporter(dir, "--campaign " + sessionLog + " " + memoryDump +
                             " --stats --grid 25 --limits 1,0.5,0.5,0.5 --colour-by rms");
    ASSERT_EQ(byRms.status, exitOk) << byRms.err;
    const std::string maxCells =
        jsonValues(dir, r.out, {"[b['cells_at_or_above_limit'] for b in d['bands']]"});
    const std::string rmsCells = jsonValues(
        dir, byRms.out, {"d['colour_by']", "[b['cells_at_or_above_limit'] for b in d['bands']]"});
    EXPECT_EQ(rmsCells.substr(0, 4), "rms\n");
    EXPECT_NE(rmsCells.substr(4), maxCells) << "by max: " << maxCells << "by rms: " << rmsCells;
}

TEST(ExportCampaign, WritesTheCellsAsGeoJsonAndAsAKmlMap) {
    TempDir dir;
    const std::string surveys = "--campaign " + memoryDump + " " + sessionLog;
    const Outcome stats = runExporter(dir, surveys + " --stats --grid 25");
    ASSERT_EQ(stats.status, exitOk) << stats.err;
    const std::string cells = jsonValues(dir, stats.out, {"d['cells']"});

    const Outcome r =
        runExporter(dir, surveys + " --grid 25 --cells-geojson c.geojson --cells-kml c.kml");
    ASSERT_EQ(r.status, exitOk) << r.err;
    EXPECT_NE(r.out.find("campaign of 2 surveys"), std::string::npos) << r.out;
    // As many polygons and squares as the statistics count cells.
    EXPECT_EQ(jsonValues(dir, readFile(dir.file("c.geojson")),
                         {"len(d['features'])", "d['grid']['size']",
                          "sorted(d['features'][0]['properties'])[:3]"}),
              cells + "25\n['GSM 1840_at_or_above', 'GSM 1840_max', 'GSM 1840_mean']\n");
    const std::string kml = readFile(dir.file("c.kml"));
    std::size_t placemarks = 0;
    for (std::size_t at = kml.find("<Placemark"); at != std::string::npos;
         at = kml.find("<Placemark", at + 1))
        ++placemarks;
    EXPECT_EQ(std::to_string(placemarks) + "\n", cells);

    // A folder that is not there: the run says which file, with exit 5.
    const Outcome unwritable =
        runExporter(dir, surveys + " --cells-geojson no/such/folder/c.geojson");
    EXPECT_EQ(unwritable.status, exitOutputUnwritable);
    EXPECT_NE(unwritable.err.find("cannot write no/such/folder/c.geojson"), std::string::npos)
        << unwritable.err;
}
