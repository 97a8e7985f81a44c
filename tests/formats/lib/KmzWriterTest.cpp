// The zipped map read back by other programs than ours: Python's zip reader takes the
// archive apart (one entry "doc.kml", deflated, the KML writer's bytes unchanged), and
// GPSBabel and GDAL read the map inside.

#include "KmzWriter.h"
#include "CommandOutput.h"
#include "FileBytes.h"
#include "KmlWriter.h"
#include "LevelRanges.h"
#include "TempDir.h"
#include "TrackFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace kestrova;
using kestrova::test::CommandOutput;
using kestrova::test::goldenTrack;
using kestrova::test::mixedTrack;
using kestrova::test::readFile;
using kestrova::test::TempDir;
using kestrova::test::writeFile;

namespace {

const std::array<float, channelSlots> limits{6.0f, 3.0f, 2.0f, 1.0f};

// Lists the archive's entries ("name method size" a line) and copies the first one out.
const char* const unpacker = R"(import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    if archive.testzip() is not None:
        sys.exit("damaged entry")
    for entry in archive.infolist():
        print(entry.filename, entry.compress_type, entry.file_size)
    with open(sys.argv[2], "wb") as out:
        out.write(archive.read(archive.infolist()[0]))
)";

// The archive's listing, with its first entry unpacked to "unpacked.kml"; empty when python3
// is not here.
std::string unpack(const TempDir& dir, const std::string& kmz) {
    if (!test::hasProgram("python3"))
        return {};
    writeFile(dir.file("unpack.py"), unpacker);
    const CommandOutput out = test::runCommand(
        "python3 " + test::shellQuoted(dir.file("unpack.py")) + " " + test::shellQuoted(kmz) + " " +
        test::shellQuoted(dir.file("unpacked.kml")));
    EXPECT_EQ(out.exitCode, 0) << out.text;
    return out.text;
}

} // namespace

// The same survey as a map and as a zipped map: the archive holds exactly the map's bytes,
// deflated under the name globe viewers open, and the other readers take it.
TEST(KmzWriter, HoldsTheMapUnchangedAndOtherReadersOpenIt) {
    const struct {
        const char* what;
        LoggedTrack track;
    } cases[] = {
        {"a drive with pauses and segments", mixedTrack(600, "EZ-4K-72")},
        {"the golden track", goldenTrack()},
        {"no record", LoggedTrack{}},
    };
    bool skipped = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string kml = dir.file("map.kml"), kmz = dir.file("map.kmz");
        ASSERT_TRUE(exportKml(kml, c.track, defaultColourLevels(), limits));
        ASSERT_TRUE(exportKmz(kmz, c.track, defaultColourLevels(), limits));
        const std::string map = readFile(kml);

        const std::string listing = unpack(dir, kmz);
        if (listing.empty()) {
            skipped = true;
            continue;
        }
        // 8: deflated.
        EXPECT_EQ(listing, "doc.kml 8 " + std::to_string(map.size()) + "\n");
        EXPECT_TRUE(readFile(dir.file("unpacked.kml")) == map) << "doc.kml differs from the map";
        if (map.size() > 100000) {
            EXPECT_LT(std::filesystem::file_size(kmz) * 5, map.size()) << "hardly packed";
        }

        if (test::hasProgram("gpsbabel") && !c.track.records.empty()) {
            const CommandOutput gpx =
                test::runCommand("gpsbabel -i kml -f " +
                                 test::shellQuoted(dir.file("unpacked.kml")) + " -o gpx -F -");
            EXPECT_EQ(gpx.exitCode, 0) << gpx.text.substr(0, 2000);
            EXPECT_NE(gpx.text.find("<wpt "), std::string::npos) << gpx.text.substr(0, 2000);
        } else {
            skipped = skipped || !test::hasProgram("gpsbabel");
        }
        if (test::hasProgram("ogrinfo")) {
            // GDAL reads the map inside the archive itself, as a globe viewer does.
            const CommandOutput ogr = test::runCommand(
                "ogrinfo -ro -so " + test::shellQuoted("/vsizip/" + kmz + "/doc.kml"));
            EXPECT_EQ(ogr.exitCode, 0) << ogr.text;
            EXPECT_NE(ogr.text.find("successful"), std::string::npos) << ogr.text;
        } else {
            skipped = true;
        }
    }
    if (skipped)
        GTEST_SKIP() << "python3, gpsbabel or ogrinfo is not installed: not every reader was run";
}

// The same survey gives the same archive bytes, whenever it is written: nothing in it
// follows the clock.
TEST(KmzWriter, TheSameSurveyGivesTheSameBytes) {
    const LoggedTrack track = mixedTrack(200, "EZ-4K-72");
    TempDir dir;
    ASSERT_TRUE(exportKmz(dir.file("a.kmz"), track, defaultColourLevels(), limits));
    std::filesystem::remove(dir.file("b.kmz"));
    ASSERT_TRUE(exportKmz(dir.file("b.kmz"), track, defaultColourLevels(), limits));
    EXPECT_TRUE(readFile(dir.file("a.kmz")) == readFile(dir.file("b.kmz")));
}

// A name that cannot be written: the outcome names it with the system's reason, and a
// previous file of that name stays as it was.
TEST(KmzWriter, AnUnwritableNameIsReportedAndAnOldFileKept) {
    const LoggedTrack track = goldenTrack();
    TempDir dir;
    const WriteOutcome missing =
        exportKmz(dir.file("no-such-folder/map.kmz"), track, defaultColourLevels(), limits);
    ASSERT_EQ(missing.failures.size(), 1u);
    EXPECT_EQ(missing.failures[0].path, dir.file("no-such-folder/map.kmz"));
    EXPECT_EQ(missing.failures[0].error, ENOENT);

    std::filesystem::create_directory(dir.file("folder.kmz"));
    const WriteOutcome folder =
        exportKmz(dir.file("folder.kmz"), track, defaultColourLevels(), limits);
    ASSERT_EQ(folder.failures.size(), 1u);
    EXPECT_NE(folder.failures[0].error, 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder.kmz")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file left";
}
