/*
 * Runs the exporter on sample surveys and on small logs built in the tests, then checks its exit
 * status, its two output streams and the files it leaves. All tests but one go through run or
 * runExporter in a temporary directory, so relative names in the arguments mean files there; the
 * other calls parseExportArguments directly. GPX, KML and the XHTML report are read back with
 * pugixml and queried by XPath, while external programs open the zipped map and the statistics.
 * Tests share only the example files, which they read and don't change. An ASSERT guards a step
 * whose result later lines depend on, and an EXPECT lets the test go on.
 */
#include "ExportCommand.h"
#include "CommandOutput.h"
#include "ExporterProcess.h"
#include "FileBytes.h"
#include "LoggedText.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

using namespace kestrova;
using namespace kestrova::test;
namespace fs = std::filesystem;

namespace {

// The arguments are one piece of shell text, not a list, so a path that may hold spaces has to
// arrive already quoted. The time zone test calls runExporter itself because it also passes a
// setup command.
Outcome run(const TempDir& dir, const std::string& arguments) {
    return runExporter(dir, arguments);
}

// KESTROVA_SOURCE_DIR has to be defined as a string literal, since it is joined to the next
// literal at compile time. The closing slash lets tests append a bare file name.
const std::string examples = KESTROVA_SOURCE_DIR "/examples/";

// The expression has to select nodes, as an XPath that yields a number or a string isn't a node
// set. No match counts as 0, so a test expecting 0 must first make sure that the document loaded.
std::size_t count(const pugi::xml_document& doc, const char* xpath) {
    return doc.select_nodes(xpath).size();
}

// A text of a written report, found by XPath in its XHTML read without the namespace, with
// its spaces normalised.
std::string reportText(const std::string& file, const std::string& xpath) {
    // The report is parsed as XML, so one that isn't well formed fails to load. The text returned
    // then matches no expected value and shows the cause in the failed comparison.
    pugi::xml_document doc;
    if (!doc.load_file(file.c_str()))
        return "(the report cannot be read)";
    // Given several matching nodes, normalize-space takes the first in document order, and with
    // none it gives an empty string. It folds only spaces, tabs and line ends: a no-break space
    // stays, which is why expected texts have to spell it out.
    return pugi::xpath_query(("normalize-space(" + xpath + ")").c_str()).evaluate_string(doc);
}

// A fact of the report's facts table, by its row's class.
std::string reportFact(const std::string& file, const std::string& row) {
    // The class attribute is compared whole, so a row that carried a second class would no longer
    // be found.
    return reportText(file, "//table[@id='facts']//tr[@class='" + row + "']/td");
}

} // namespace

TEST(ExportCommand, HelpAndUsageErrors) {
    TempDir dir;
    Outcome help = run(dir, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("kestrova-export [--dump] INPUT --gpx OUTPUT.gpx"), std::string::npos);

    // Each entry is a full command line, beginning with no arguments at all. The limits cases fix
    // the rule for that option: exactly four numbers, each above zero and none left empty. A name
    // ending in a slash, such as out/, is refused as an output.
    const char* wrong[] = {
        "",
        "in.txt",
        "--gpx a.gpx",
        "in.txt --gpx",
        "in.txt other.txt --kml a.kml",
        "in.txt --kml a.kml --kml b.kml",
        "in.txt --kmz a.kmz --kmz b.kmz",
        "in.txt --kmz",
        "in.txt --kmz out/",
        "in.txt --report r.html --lang fr",
        "in.txt --stats --lang",
        "in.txt --kml a.kml --limits 1,2,3",
        "in.txt --kml a.kml --limits 1,2,3,4,5",
        "in.txt --kml a.kml --limits a,b,c,d",
        "in.txt --kml a.kml --limits -1,2,3,4",
        "in.txt --kml a.kml --limits 0,2,3,4",
        "in.txt --kml a.kml --limits 1,,3,4",
        "in.txt --kml out/",
        "in.txt --kml a.kml --verbose",
    };
    // Usage errors go to standard error with status 2 and leave standard output empty, so a caller
    // that pipes the output never receives the usage text as data.
    for (const char* arguments : wrong) {
        Outcome r = run(dir, arguments);
        EXPECT_EQ(r.status, 2) << arguments;
        EXPECT_NE(r.err.find("Usage:"), std::string::npos) << arguments;
        EXPECT_TRUE(r.out.empty()) << arguments;
    }
}

// Every output format is on the command line: its option parses into an output of its
// format, once only and with a value, and the usage text and the message without an output
// name it.
TEST(ExportCommand, EveryOutputFormatHasItsOptionAndUsage) {
    // Filled once by a call that names an input but no output; the loop then looks for every
    // format's option in this one message.
    std::string noOutput;
    EXPECT_FALSE(parseExportArguments({"in.txt"}, noOutput));
    // Walking the program's own table means that a format added there is tested here too, and
    // fails until the parser, the usage text and the message know it.
    for (const OutputFormatRow& row : outputFormats()) {
        SCOPED_TRACE(row.name);
        const std::string option = row.option;
        const std::string name = std::string("out") + row.suffix;
        std::string error;
        const auto options = parseExportArguments({"in.txt", option, name}, error);
        // The lines below dereference options and index its first output, so the test has to stop
        // here if parsing failed.
        ASSERT_TRUE(options) << error;
        ASSERT_EQ(options->outputs.size(), 1u);
        EXPECT_EQ(options->outputs[0].format, row.format);
        EXPECT_EQ(options->outputs[0].path, name);
        // Compares addresses: output() has to return a pointer to the element held in outputs, not
        // to a copy.
        EXPECT_EQ(options->output(row.format), &options->outputs[0]);

        // The second name gets a "b" in front so that the two differ. Otherwise the command line
        // would also break the rule against two outputs with one name, and the error could be
        // about that instead.
        EXPECT_FALSE(parseExportArguments({"in.txt", option, name, option, "b" + name}, error));
        EXPECT_EQ(error, "give " + option + " once");
        EXPECT_FALSE(parseExportArguments({"in.txt", option}, error));
        EXPECT_EQ(error, option + " needs a value");

        EXPECT_NE(exportUsage.find(row.synopsis), std::string::npos);
        EXPECT_NE(exportUsage.find(row.usageLines), std::string::npos);
        // The leading space and the comma or " or" after the option make this a whole-word match,
        // so an option that is merely the start of a longer one doesn't count as named.
        EXPECT_TRUE(noOutput.find(" " + option + ",") != std::string::npos ||
                    noOutput.find(" " + option + " or") != std::string::npos)
            << noOutput;
    }
}

TEST(ExportCommand, ExportsTheSampleSessionLogToGpxAndKml) {
    TempDir dir;
    // The doubled suffix is deliberate input: out.gpx.gpx has to give out_WIDEBAND.gpx and its
    // siblings, with both suffixes removed before the band is added, and no plain out.gpx.
    Outcome gpx = run(dir, "'" + examples + "survey-session.txt' --gpx out.gpx.gpx");
    ASSERT_EQ(gpx.status, 0) << gpx.err;
    EXPECT_TRUE(gpx.err.empty()) << gpx.err;
    EXPECT_FALSE(fs::exists(dir.file("out.gpx")));
    for (const char* band : {"WIDEBAND", "UMTS 2140", "GSM 1840", "GSM 940"}) {
        const std::string file = dir.file(std::string("out_") + band + ".gpx");
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(file.c_str())) << file;
        EXPECT_GT(count(doc, "/gpx/wpt"), 10u) << file;
        // Every exported point appears twice in a band's file, once as a waypoint and once in the
        // track, so the two counts have to agree.
        EXPECT_EQ(count(doc, "/gpx/wpt"), count(doc, "/gpx/trk/trkseg/trkpt")) << file;
        // Cuts the directory and the slash after it, leaving a name such as "out_GSM 940.gpx",
        // because the summary prints names as relative to the working directory.
        EXPECT_NE(gpx.out.find(file.substr(dir.path().string().size() + 1)), std::string::npos)
            << gpx.out;
    }
    EXPECT_NE(gpx.out.find("4 bands"), std::string::npos) << gpx.out;
    EXPECT_NE(gpx.out.find("EZ-4K-72"), std::string::npos) << gpx.out;

    Outcome kml = run(dir, "'" + examples + "survey-session.txt' --kml map.kml --limits 2,1,1,1");
    ASSERT_EQ(kml.status, 0) << kml.err;
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(dir.file("map.kml").c_str()));
    // Unlike GPX, which takes a file per band, KML holds the four bands as folders of one
    // document. The path is a single placemark beside those folders, not inside one.
    EXPECT_EQ(count(doc, "/kml/Document/Folder"), 4u);
    // In line with the GPX check above: more than 10 points in each of 4 bands is at least 44 in
    // all.
    EXPECT_GT(count(doc, "//Placemark[Point]"), 40u);
    EXPECT_EQ(count(doc, "/kml/Document/Placemark[name='Path']"), 1u);
}

TEST(ExportCommand, ExportsTheSampleMemoryDump) {
    TempDir dir;
    Outcome r = run(dir, "--dump '" + examples + "survey-memory.bin' --kml map.kml");
    ASSERT_EQ(r.status, 0) << r.err;
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(dir.file("map.kml").c_str()));
    // The name has to come out of the dump's own bytes, as nothing on the command line supplies
    // it. The session log's summary is expected to contain the same one.
    EXPECT_EQ(std::string(doc.child("kml").child("Document").child_value("name")), "EZ-4K-72");
    EXPECT_GT(count(doc, "//Placemark[Point]"), 40u);

    // The same bytes read as text hold no probe line: an empty track, still written, and
    // the warning says what the file is.
    Outcome asText = run(dir, "'" + examples + "survey-memory.bin' --kml text.kml");
    // Nothing exported has a status of its own, distinct from success and from a failed write,
    // although the output file exists in this case.
    EXPECT_EQ(asText.status, exitNothingExported) << asText.err;
    EXPECT_NE(asText.err.find("no record had a valid GPS fix"), std::string::npos);
    EXPECT_NE(asText.err.find("looks like an instrument memory dump: read it with --dump"),
              std::string::npos)
        << asText.err;
    EXPECT_TRUE(fs::exists(dir.file("text.kml")));
}

TEST(ExportCommand, ParseErrorNamesLineAndByte) {
    TempDir dir;
    const std::string good = probeAnswer + blockLine(rmcAt("4530.0000", "00915.0000"));
    writeFile(dir.file("bad.txt"),
              good + blockLine(rmcAt("4530.0000", "00915.0000"), "1;2;3;4;V/m;oops") +
                  blockLine(rmcAt("4531.0000", "00915.0000")));
    Outcome r = run(dir, "bad.txt --kml out.kml");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("bad.txt: line 3, byte " + std::to_string(good.size() + 4)),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("oops"), std::string::npos) << r.err;
    // A parse error must leave no output behind, not even one made from the records before the bad
    // line.
    EXPECT_FALSE(fs::exists(dir.file("out.kml")));
}

TEST(ExportCommand, UnreadableInputAndUnwritableOutput) {
    TempDir dir;
    Outcome missing = run(dir, "nothing.txt --kml out.kml");
    EXPECT_EQ(missing.status, 4);
    EXPECT_NE(missing.err.find("cannot read nothing.txt"), std::string::npos) << missing.err;

    // This directory serves twice: as an input it has to give status 4, and further down, as an
    // output name, status 5.
    fs::create_directory(dir.file("folder"));
    Outcome folder = run(dir, "folder --gpx out.gpx");
    EXPECT_EQ(folder.status, 4) << folder.err;

    const std::string log = examples + "survey-session.txt";
    Outcome noDir = run(dir, "'" + log + "' --kml missing/out.kml");
    EXPECT_EQ(noDir.status, 5);
    EXPECT_NE(noDir.err.find("cannot write missing/out.kml"), std::string::npos) << noDir.err;

    // The message names the band file that could not be created, out_GSM 940.gpx, not the out.gpx
    // given on the command line, which is never a file itself.
    Outcome gpxNoDir = run(dir, "'" + log + "' --gpx missing/out.gpx");
    EXPECT_EQ(gpxNoDir.status, 5);
    EXPECT_NE(gpxNoDir.err.find("missing/out_GSM 940.gpx"), std::string::npos) << gpxNoDir.err;

    Outcome isDir = run(dir, "'" + log + "' --kml folder");
    EXPECT_EQ(isDir.status, 5) << isDir.err;

    // The zipped map's name is tried before the input is read, as the map's is.
    Outcome kmzNoDir = run(dir, "nothing.txt --kmz missing/out.kmz");
    EXPECT_EQ(kmzNoDir.status, 5) << kmzNoDir.err;
    EXPECT_NE(kmzNoDir.err.find("cannot write missing/out.kmz: No such file or directory"),
              std::string::npos)
        << kmzNoDir.err;
}

// The zipped map holds the plain map's bytes unchanged, for a session log and for a memory
// dump; Python's zip reader takes the archive apart, GPSBabel reads the map inside and GDAL
// reads it inside the archive.
TEST(ExportCommand, TheZippedMapHoldsTheMapAndOtherReadersOpenIt) {
    // Each entry is the front part of a command line, with only the path in quotes; the output
    // options are appended in the loop.
    const std::string inputs[] = {"'" + examples + "survey-session.txt' --limits 2,1,1,1",
                                  "--dump '" + examples + "survey-memory.bin'"};
    // GTEST_SKIP returns from the test at once, so a missing program is only noted here and
    // reported after both inputs have run with the readers that are present.
    bool skipped = false;
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        TempDir dir;
        const Outcome r = run(dir, input + " --kml map.kml --kmz map.kmz");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(": map.kml, map.kmz\n"), std::string::npos) << r.out;
        const std::string map = readFile(dir.file("map.kml"));
        if (!hasProgram("python3")) {
            skipped = true;
            // The later readers are skipped along with Python, since GPSBabel needs the doc.kml
            // that the script unpacks.
            continue;
        }
        // The script's lines are separated by real newlines, which the shell keeps inside single
        // quotes and Python needs for the with block. It prints the entry names on one line, so an
        // extra entry in the archive would fail the comparison with "doc.kml" below.
        const CommandOutput unzipped =
            runCommand("cd " + shellQuoted(dir.path().string()) +
                       " && python3 -c 'import sys, zipfile\n"
                       "with zipfile.ZipFile(\"map.kmz\") as z:\n"
                       "    print(*z.namelist())\n"
                       "    open(\"doc.kml\", \"wb\").write(z.read(\"doc.kml\"))'");
        ASSERT_EQ(unzipped.exitCode, 0) << unzipped.text;
        EXPECT_EQ(unzipped.text, "doc.kml\n");
        // Comparing inside EXPECT_TRUE keeps a failure from printing two whole maps.
        EXPECT_TRUE(readFile(dir.file("doc.kml")) == map) << "doc.kml differs from map.kml";
        // The archive has to be under a fifth of the map: a map of 500,000 bytes allows fewer than
        // 100,000. An entry stored without compression would fail.
        EXPECT_LT(fs::file_size(dir.file("map.kmz")) * 5, map.size());
        if (hasProgram("gpsbabel")) {
            // The "-F -" sends the GPX to standard output, where the waypoint check finds it. A
            // failure prints at most the first 2000 characters.
            const CommandOutput gpx = runCommand("gpsbabel -i kml -f " +
                                                 shellQuoted(dir.file("doc.kml")) + " -o gpx -F -");
            EXPECT_EQ(gpx.exitCode, 0) << gpx.text.substr(0, 2000);
            EXPECT_NE(gpx.text.find("<wpt "), std::string::npos);
        } else {
            skipped = true;
        }
        if (hasProgram("ogrinfo")) {
            // The /vsizip/ prefix makes GDAL open doc.kml within the archive without unpacking it,
            // so this reader tests the zip as well as the map.
            const CommandOutput ogr = runCommand(
                "ogrinfo -ro -so " + shellQuoted("/vsizip/" + dir.file("map.kmz") + "/doc.kml"));
            EXPECT_EQ(ogr.exitCode, 0) << ogr.text;
            EXPECT_NE(ogr.text.find("WIDEBAND [1]"), std::string::npos) << ogr.text;
        } else {
            skipped = true;
        }
    }
    // Expectations that failed earlier still fail the test, as GoogleTest doesn't let a skip hide
    // them.
    if (skipped)
        GTEST_SKIP() << "python3, gpsbabel or ogrinfo is not installed: not every reader was run";
}

TEST(ExportCommand, EmptyTrackIsWrittenWithAWarning) {
    TempDir dir;
    // Twenty records at one position: nothing moves, so no point is placed.
    std::string log = probeAnswer;
    // The fixes themselves are valid; only the unchanging position keeps them out of the export.
    for (int i = 0; i < 20; ++i)
        log += blockLine(rmcAt("4530.0000", "00915.0000"));
    writeFile(dir.file("still.txt"), log);
    Outcome r = run(dir, "still.txt --gpx still.gpx");
    EXPECT_EQ(r.status, exitNothingExported) << r.err;
    EXPECT_NE(r.err.find("no record had a valid GPS fix at a changing position"),
              std::string::npos);
    EXPECT_NE(r.out.find("exported 0 records"), std::string::npos) << r.out;
    pugi::xml_document doc;
    // The file has to load before its points are counted, because an unreadable document would
    // also count 0.
    ASSERT_TRUE(doc.load_file(dir.file("still_WIDEBAND.gpx").c_str()));
    EXPECT_EQ(count(doc, "/gpx/wpt"), 0u);
}

// All outputs in one run: the input is read once, every file is written, and the
// statistics are the only thing on standard output.
TEST(ExportCommand, EveryOutputAtOnceWithTheStatisticsOnStandardOutput) {
    TempDir dir;
    Outcome r = run(dir, "'" + examples +
                             "survey-session.txt' --limits 2,1,1,1 --gpx g.gpx --kml m.kml "
                             "--geojson p.geojson --csv p.csv --report r.html --stats --lang it");
    ASSERT_EQ(r.status, 0) << r.err;
    // The GPX option yields one file per band, and two of the four stand for them here; the other
    // options yield one file each.
    for (const char* f :
         {"g_WIDEBAND.gpx", "g_GSM 940.gpx", "m.kml", "p.geojson", "p.csv", "r.html"})
        EXPECT_TRUE(fs::is_regular_file(dir.file(f))) << f;
    ASSERT_FALSE(r.out.empty());
    // With --stats standard output belongs to the JSON object, so the summary line, which other
    // runs print there, has to move to standard error.
    EXPECT_EQ(r.out.front(), '{');
    EXPECT_EQ(r.out.find("exported"), std::string::npos) << "the summary goes to stderr";
    EXPECT_NE(r.err.find("exported"), std::string::npos);
    // Python's json module reads it.
    writeFile(dir.file("stats.json"), r.out);
    // A failed assert makes Python exit with a nonzero status, which std::system passes back, so 0
    // means that the text parsed and both conditions held.
    EXPECT_EQ(std::system(("python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
                           "assert d[\"records\"] > 40 and len(d[\"bands\"]) == 4' '" +
                           dir.file("stats.json") + "'")
                              .c_str()),
              0)
        << r.out;
    // The map is the one a run of its own writes.
    Outcome alone = run(dir, "'" + examples + "survey-session.txt' --limits 2,1,1,1 --kml a.kml");
    ASSERT_EQ(alone.status, 0);
    // The limits are the same in both runs, so the maps must match byte for byte; a difference
    // would mean that writing one output affects another.
    EXPECT_EQ(readFile(dir.file("a.kml")), readFile(dir.file("m.kml")));
}

TEST(ExportCommand, OneOutputThatCannotBeWrittenDoesNotStopTheOthers) {
    TempDir dir;
    // The output that fails stands between the two that succeed, so the run has to carry on past a
    // failure to write p.geojson.
    Outcome r = run(dir, "'" + examples +
                             "survey-session.txt' --csv p.csv --report missing/r.html "
                             "--geojson p.geojson");
    EXPECT_EQ(r.status, exitOutputUnwritable);
    // The message counts the failures, gives the system's reason for each, and then lists what was
    // written in full, so a user knows which files can be used.
    EXPECT_NE(r.err.find("cannot write 1 of 3 files:\nmissing/r.html: No such file or directory\n"
                         "kestrova-export: written in full: p.csv, p.geojson\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_regular_file(dir.file("p.csv")));
    EXPECT_TRUE(fs::is_regular_file(dir.file("p.geojson")));

    // Refused as a usage error, since the second output would overwrite the first.
    Outcome twice = run(dir, "'" + examples + "survey-session.txt' --csv same --geojson same");
    EXPECT_EQ(twice.status, exitUsage);
    EXPECT_NE(twice.err.find("two outputs are named same"), std::string::npos) << twice.err;
}

// What the warnings say about a survey that has little or nothing to export, and that
// each says only what is true of it.
TEST(ExportCommand, WarningsNameWhatIsLeftOutAndWhy) {
    struct Case {
        const char* what;
        std::string text;
        // Pieces of text that standard error must contain, and pieces it must not. Listing just
        // "warning" in notSaid demands a run with no warning at all.
        std::vector<std::string> said, notSaid;
    };
    const std::string east = "01131.0000";
    // Latitude in degrees and minutes: 4807.0000 to 4807.0100 is 0.01 minute, about 18.5 m, so the
    // position changes and there is something to export.
    const std::string twoFixes =
        blockLine(rmcAt("4807.0000", east)) + blockLine(rmcAt("4807.0100", east));
    // The record ";;;;V/m;3.95V" leaves all four band values empty. After an unknown probe that
    // means no band can be told, and after a known one only that the first record is empty, so
    // each case forbids the other's warning. The positions off the Earth are a latitude of
    // 9959.9999, almost 100 degrees, and a longitude of 25559.9999, almost 256, past the limits of
    // 90 and 180.
    const Case cases[] = {
        {"a known probe's log without records",
         probeAnswer,
         {"no record had a valid GPS fix"},
         {"gives no known band", "first record fills no band"}},
        {"an unknown probe whose first record fills no band",
         "#BM PRB=XZ-9K-01:15/03/20;V/m*\r\n" +
             blockLine(rmcAt("4807.0000", east), ";;;;V/m;3.95V") + twoFixes,
         {"the probe \"XZ-9K-01\" gives no known band"},
         {"first record fills no band"}},
        {"an unknown probe whose first record fills its bands",
         "#BM PRB=XZ-9K-01:15/03/20;V/m*\r\n" + twoFixes,
         {},
         {"warning"}},
        {"a known probe whose first record fills no band",
         probeAnswer + blockLine(rmcAt("4807.0000", east), ";;;;V/m;3.95V") + twoFixes,
         {"the first record fills no band value"},
         {"gives no known band"}},
        {"positions off the Earth",
         probeAnswer + twoFixes + blockLine(rmcAt("9959.9999", east)) +
             blockLine(rmcAt("4807.0200", "25559.9999")),
         {"2 records have a position off the Earth"},
         {"gives no known band"}},
        {"a valid survey", probeAnswer + twoFixes, {}, {"warning"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        { std::ofstream(dir.file("in.txt"), std::ios::binary) << c.text; }
        const Outcome r = run(dir, "in.txt --csv out.csv --stats");
        for (const std::string& s : c.said)
            EXPECT_NE(r.err.find(s), std::string::npos) << s << "\n" << r.err;
        for (const std::string& s : c.notSaid)
            EXPECT_EQ(r.err.find(s), std::string::npos) << s << "\n" << r.err;
        // The table is written in every case, including the one without a single record.
        EXPECT_TRUE(fs::exists(dir.file("out.csv")));
    }
}

// --sample-distance takes what the sample-distance dialog takes, a positive number a float
// holds, and only with the report that states it.
TEST(ExportCommand, SampleDistanceErrorsNameTheOptionAndTheRange) {
    // Ends inside an open quotation, so each case adds the rejected value and closes it: range
    // plus 0") reads (got "0").
    const std::string range = "--sample-distance takes a number of metres above 0 and at most "
                              "3.40282e+38, such as 5 or 7.5 (got \"";
    const std::string needsReport =
        "--sample-distance is stated in the report: give it with --report";
    // 1e39 is a valid number but above the largest float, and nan and inf are refused although
    // number parsers commonly accept them. 7,5 fails because only a point marks decimals. The last
    // case names no output at all, yet the message about the report has to come first.
    const struct {
        const char* arguments;
        std::string message;
    } cases[] = {
        {"in.txt --report r.html --sample-distance", "--sample-distance needs a value"},
        {"in.txt --report r.html --sample-distance 0", range + "0\")"},
        {"in.txt --report r.html --sample-distance -5", range + "-5\")"},
        {"in.txt --report r.html --sample-distance five", range + "five\")"},
        {"in.txt --report r.html --sample-distance 7,5", range + "7,5\")"},
        {"in.txt --report r.html --sample-distance 5m", range + "5m\")"},
        {"in.txt --report r.html --sample-distance nan", range + "nan\")"},
        {"in.txt --report r.html --sample-distance inf", range + "inf\")"},
        {"in.txt --report r.html --sample-distance 1e39", range + "1e39\")"},
        {"in.txt --kml m.kml --csv p.csv --sample-distance 5", needsReport},
        {"in.txt --stats --sample-distance 5", needsReport},
        {"in.txt --sample-distance 5", needsReport},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const Outcome r = run(dir, c.arguments);
        EXPECT_EQ(r.status, exitUsage) << c.arguments;
        // Searching backwards from position 0 can match only at the start, so the message must
        // open standard error and be followed directly by the usage text.
        EXPECT_EQ(r.err.rfind("kestrova-export: " + c.message + "\n\nUsage:\n", 0), 0u)
            << c.arguments << "\n"
            << r.err;
        EXPECT_TRUE(r.out.empty()) << c.arguments;
    }
    // All cases share one directory, so a single check shows that none of the rejected runs
    // created the report.
    EXPECT_FALSE(fs::exists(dir.file("r.html")));
}

// The report states the method with the sample distance given, as the windows' reports do
// with the one in the settings, and says so when none is given.
TEST(ExportCommand, TheReportStatesTheSampleDistanceGiven) {
    // The literal is split because a hex escape takes every hex digit that follows: written
    // together, the 6 of 6.1 would become part of \xA7. The two bytes are the section sign in
    // UTF-8.
    const std::string method = "Drive test (ITU-T K.113 \xC2\xA7"
                               "6.1)";
    // The no-break space in UTF-8, which reportText leaves as it is, so the expected text has to
    // contain it between number and unit.
    const std::string nbsp = "\xC2\xA0";
    // A whole distance is printed without decimals and any other with two, so 5 stays 5 and 7.5
    // becomes 7.50. An empty option stands for a run without a sample distance.
    const struct {
        const char* option;
        std::string stated;
    } cases[] = {
        {"--sample-distance 5",
         method + ": one record every 5" + nbsp + "m driven, the sample distance."},
        {"--sample-distance 7.5",
         method + ": one record every 7.50" + nbsp + "m driven, the sample distance."},
        {"", method + "; the sample distance in use is not known."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        TempDir dir;
        const Outcome r =
            run(dir, "'" + examples + "survey-session.txt' --report r.html " + c.option);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(reportFact(dir.file("r.html"), "method"), c.stated);
    }
}

// The report's times are in the local time of the zone TZ names, beside UTC and each named
// by its own instant's zone; where local time is UTC they stay in UTC alone.
TEST(ExportCommand, TheReportShowsLocalTimesInTheZoneTzNames) {
    // A survey across the start of summer time in Central Europe (2020-03-29 01:00 UTC).
    std::string acrossSummerTime = probeAnswer;
    // Times of day in UTC as hhmmss: 30 seconds before the change, the change itself and 30
    // seconds after. Local clocks in Rome jump from 02:00 to 03:00, so the one-minute survey reads
    // 01:59:30 CET to 03:00:30 CEST.
    const char* times[] = {"005930.00", "010000.00", "010030.00"};
    // Each record gets its own latitude, 4530 to 4532, because records that don't move would not
    // be exported.
    for (int i = 0; i < 3; ++i)
        acrossSummerTime += blockLine(
            rmcAt("453" + std::to_string(i) + ".0000", "00915.0000", "A", times[i], "290320"));
    const std::string sample = "'" + examples + "survey-session.txt'";
    const std::string dash = " \xE2\x80\x93 ";
    // The heading follows the period: it says "Time (UTC)" when UTC is the only time shown, and
    // plain "Time" when local times stand beside it.
    const struct {
        const char* zone;
        std::string input;
        std::string period;
        const char* timeHeading;
    } cases[] = {
        {"UTC", sample, "2020-03-05 09:07:03" + dash + "2020-03-05 09:07:54 UTC", "Time (UTC)"},
        {"Europe/Rome", sample,
         "2020-03-05 10:07:03 CET (09:07:03 UTC)" + dash + "2020-03-05 10:07:54 CET (09:07:54 UTC)",
         "Time"},
        {"Europe/Rome", "in.txt",
         "2020-03-29 01:59:30 CET (00:59:30 UTC)" + dash +
             "2020-03-29 03:00:30 CEST (01:00:30 UTC)",
         "Time"},
        {"America/New_York", sample,
         "2020-03-05 04:07:03 EST (09:07:03 UTC)" + dash + "2020-03-05 04:07:54 EST (09:07:54 UTC)",
         "Time"},
        // In winter London's time is UTC.
        {"Europe/London", sample, "2020-03-05 09:07:03" + dash + "2020-03-05 09:07:54 UTC",
         "Time (UTC)"},
    };
    std::vector<std::string> skipped;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.input);
        // Without the zone's data the C library would commonly fall back to UTC, and the case
        // would fail for a reason unrelated to the report. UTC needs no data, so that case always
        // runs.
        if (std::string(c.zone) != "UTC" &&
            !fs::exists("/usr/share/zoneinfo/" + std::string(c.zone))) {
            skipped.push_back(c.zone);
            continue;
        }
        TempDir dir;
        writeFile(dir.file("in.txt"), acrossSummerTime);
        // The zone is exported in the shell that starts the exporter, so it doesn't alter the time
        // zone of the test process or of later cases.
        const Outcome r =
            runExporter(dir, c.input + " --report r.html", "export TZ=" + shellQuoted(c.zone));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(reportFact(dir.file("r.html"), "period"), c.period);
        EXPECT_EQ(reportText(dir.file("r.html"), "//table[@id='highest']//th[2]"), c.timeHeading);
    }
    // Reported only after the loop, so zones that are installed have still been checked.
    if (!skipped.empty())
        GTEST_SKIP() << "no time zone data in /usr/share/zoneinfo (Debian's tzdata): the local "
                        "times of "
                     << skipped.size() << " zones were not checked";
}
