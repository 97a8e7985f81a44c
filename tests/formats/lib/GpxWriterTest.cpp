/*
 * Checks the GPX export, which writes one XML file per channel, down to the byte. exportGpx runs
 * into a temporary folder, and its files are compared with hand-written golden files, with a
 * document that wholeDocument builds in memory through the same element builders, or with the
 * records after parsing them back. The text tests call pointName and pointDescription directly, so
 * a wrong label shows up apart from file handling. The failure tests block a target path and check
 * both the returned bool and what is left in the folder.
 */
#include "GpxWriter.h"
#include "FileBytes.h"
#include "TrackFixtures.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kestrova {
namespace {

using test::coordinate;
using test::goldenTrack;
using test::mixedTrack;
using test::readFile;
using test::record;
using test::recordTime;
using test::sameBytes;
using test::TempDir;

// Holds &, <, > and quotes, which need escaping in XML. The name ends up inside the creator
// attribute, so an unescaped quote would end the attribute early.
const std::string gpxProbe = "EZ-4K-72 <&> \"test\"";

// Overloads the imported test::record for tests that look at the first two channels. The other two
// slots get 9.99, a value no expected text contains, so reading a wrong channel index makes a
// check fail.
MeasurementRecord record(float wideband, float band2, FieldUnit unit = VoltPerMetre) {
    return test::record({wideband, band2, 9.99f, 9.99f}, unit);
}

// The document of one channel built whole with the same element builders and saved in
// one go: what the writer's piecewise output must equal.
std::string wholeDocument(const LoggedTrack& track, int channel) {
    pugi::xml_document document;
    const std::string& band = track.bandNames[channel];
    pugi::xml_node gpx = addGpx(document, track.probeName + " - " + band);
    pugi::xml_node segment = addTrack(gpx);
    for (const MeasurementRecord& r : track.records) {
        // A pause marker gives neither a track point nor a waypoint, and it does not open a new
        // segment either.
        if (r.pauseMarker)
            continue;
        // One loop fills two places: the track point goes into the segment inside trk, the
        // waypoint goes under gpx behind trk. In the saved text the track points therefore come
        // before the first waypoint, an order the writer has to reproduce.
        addTrackPoint(segment, r);
        addWaypoint(gpx, r, pointName(r, channel), pointDescription(r, band, channel));
    }
    std::ostringstream text;
    // Tab indent and the missing XML declaration are part of the compared bytes. Changing these
    // flags here without the same change in the writer breaks the streaming test.
    document.save(text, "\t", pugi::format_indent | pugi::format_no_declaration,
                  pugi::encoding_utf8);
    return text.str();
}

// The golden files are an independent reference: wholeDocument shares its builders with the
// writer, so a mistake in a builder would pass there and is caught here.
TEST(GpxWriterGolden, MatchesHandWrittenFilesByteForByte) {
    TempDir dir;
    ASSERT_TRUE(exportGpx(dir.path().string() + "/", "track", goldenTrack()));
    for (const char* name : {"track_WIDEBAND.gpx", "track_UMTS 2140.gpx"}) {
        SCOPED_TRACE(name);
        std::string expected = readFile(std::string(KESTROVA_TEST_DATA) + "/golden/" + name);
        // Without this check an empty golden text would match an empty export and the test would
        // pass for nothing.
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(sameBytes(readFile(dir.file(name)), expected));
    }
    // Values of the channels above channelCount are not exported.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
}

TEST(GpxWriterStreaming, EqualsSavingTheWholeDocument) {
    // Enough points for the scratch document to be renewed a few times.
    // Band names with markup: their points take the library's own printing, not the direct one.
    LoggedTrack markup = mixedTrack(300, gpxProbe);
    // The third name is split into two literals because a hex escape takes in as many hex digits
    // as follow: written in one piece, \x0140 would be read as a single character instead of \x01
    // followed by 40.
    markup.bandNames = {"W&B", "<2140>",
                        "18\x01"
                        "40",
                        "940"};
    // The default LoggedTrack covers a track with no records, the 2500 records cover a long run,
    // and markup covers names that need escaping.
    const LoggedTrack tracks[] = {goldenTrack(), mixedTrack(2500, gpxProbe), LoggedTrack{}, markup};
    for (const LoggedTrack& base : tracks) {
        LoggedTrack track = base;
        // Forces four channels on each track, so the golden track also compares the channels its
        // own test leaves out, and the empty track yields files at all.
        track.channelCount = 4;
        TempDir dir;
        ASSERT_TRUE(exportGpx(dir.path().string() + "/", "t", track));
        // The names come back in channel order, so the index used for the file also selects the
        // band in wholeDocument.
        std::vector<std::string> names = gpxFileNames(dir.path().string() + "/", "t", track);
        ASSERT_EQ(names.size(), 4u);
        for (int channel = 0; channel < 4; ++channel) {
            SCOPED_TRACE(names[channel]);
            EXPECT_TRUE(sameBytes(readFile(names[channel]), wholeDocument(track, channel)));
        }
    }
}

// Base a is written twice and base b once. If the second export appended to the old file or left a
// tail of it behind, a would differ from b.
TEST(GpxWriterStreaming, WritingTwiceGivesTheSameBytes) {
    TempDir dir;
    LoggedTrack track = mixedTrack(300, gpxProbe);
    ASSERT_TRUE(exportGpx(dir.path().string() + "/", "a", track));
    ASSERT_TRUE(exportGpx(dir.path().string() + "/", "a", track)); // replaces the files
    ASSERT_TRUE(exportGpx(dir.path().string() + "/", "b", track));
    for (const std::string& band : track.bandNames)
        EXPECT_TRUE(sameBytes(readFile(dir.file("a_" + band + ".gpx")),
                              readFile(dir.file("b_" + band + ".gpx"))));
}

TEST(GpxWriterFiles, ParsedBackHoldsOnePointPerRecordAndEscapedText) {
    TempDir dir;
    LoggedTrack track = mixedTrack(400, gpxProbe);
    std::size_t points = 0;
    // Expected count: each record that is not a pause marker gives one track point and one
    // waypoint in each band file.
    for (const MeasurementRecord& r : track.records)
        points += r.pauseMarker ? 0 : 1;
    ASSERT_TRUE(exportGpx(dir.path().string() + "/", "p", track));

    pugi::xml_document document;
    // GSM 940 is the last of the four bands, hence index 3 in the pointName and pointDescription
    // calls below.
    ASSERT_TRUE(document.load_file(dir.file("p_GSM 940.gpx").c_str()));
    pugi::xml_node gpx = document.child("gpx");
    EXPECT_STREQ(gpx.attribute("creator").value(), "EZ-4K-72 <&> \"test\" - GSM 940");
    EXPECT_STREQ(gpx.attribute("version").value(), "1.1");
    EXPECT_FALSE(gpx.attribute("xmlns"));
    // The track stands before the waypoints as the first child of gpx.
    EXPECT_EQ(gpx.first_child(), gpx.child("trk"));
    std::size_t trackPoints = 0;
    for (pugi::xml_node p : gpx.child("trk").child("trkseg").children("trkpt")) {
        (void)p;
        ++trackPoints;
    }
    EXPECT_EQ(trackPoints, points);
    EXPECT_EQ(std::distance(gpx.child("trk").children("trkseg").begin(),
                            gpx.child("trk").children("trkseg").end()),
              1); // pauses do not split the track

    std::size_t waypoints = 0;
    auto it = track.records.begin();
    for (pugi::xml_node w : gpx.children("wpt")) {
        // Waypoints follow the order of the records, so skipping pause markers brings the iterator
        // to the record this waypoint was made from.
        while (it->pauseMarker)
            ++it;
        // 17 significant digits give back the very same double.
        EXPECT_EQ(w.attribute("lat").as_double(), toDecimalDegrees(it->latitude));
        EXPECT_EQ(w.attribute("lon").as_double(), toDecimalDegrees(it->longitude));
        EXPECT_EQ(w.child_value("name"), pointName(*it, 3));
        EXPECT_EQ(w.child_value("desc"), pointDescription(*it, "GSM 940", 3));
        ++it;
        ++waypoints;
    }
    EXPECT_EQ(waypoints, points);
}

// Follows one position from degrees and minutes to text: 45 degrees 30 minutes South is -45.5, and
// 9 degrees 30.6 minutes West is -(9 + 0.51) = -9.51, which prints with 17 significant digits as
// -9.5099999999999998.
TEST(GpxWriterFiles, PositionsKeepSeventeenDigitsAndTheirSign) {
    LoggedTrack track;
    track.channelCount = 1;
    MeasurementRecord r = record(1.0f, 0.0f);
    r.latitude = coordinate(45, 30, South);
    r.longitude = coordinate(9, 30.6, West); // 9.51 has no exact binary form
    track.records = {r};
    TempDir dir;
    ASSERT_TRUE(exportGpx(dir.path().string() + "/", "s", track));
    std::string text = readFile(dir.file("s_WIDEBAND.gpx"));
    // The track point has no children and closes itself, while the waypoint on the next check ends
    // in a plain bracket because name and desc follow inside it.
    EXPECT_NE(text.find("<trkpt lat=\"-45.5\" lon=\"-9.5099999999999998\" />"), std::string::npos)
        << text;
    EXPECT_NE(text.find("<wpt lat=\"-45.5\" lon=\"-9.5099999999999998\">"), std::string::npos);
}

TEST(GpxWriterFiles, ChannelCountSelectsTheFiles) {
    TempDir dir;
    LoggedTrack track = goldenTrack();
    track.channelCount = 0;
    // With zero channels there is nothing to write, which counts as success and leaves the folder
    // empty.
    EXPECT_TRUE(exportGpx(dir.path().string() + "/", "none", track));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    track.channelCount = 1; // the records still carry values in the other channels
    EXPECT_TRUE(exportGpx(dir.path().string() + "/", "one", track));
    EXPECT_TRUE(std::filesystem::exists(dir.file("one_WIDEBAND.gpx")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

// The rule the command line and the windows name the band files by.
TEST(GpxWriterFiles, OutputNameGivesTheFolderAndBaseOfTheBandFiles) {
    // The cases show that .gpx is removed wherever it occurs in the file name, so x.gpxy.gpx
    // becomes xy, while the folder dir.gpx/ keeps it. The match is case-sensitive: t.GPX stays
    // whole. A name without a folder gets ./ so that folder plus base is still a usable path.
    struct Case {
        std::string output, folder, base;
    } cases[] = {
        {"track.gpx", "./", "track"}, {"/data/run/track.gpx", "/data/run/", "track"},
        {"a.gpx.gpx", "./", "a"},     {"dir.gpx/x.gpxy.gpx", "dir.gpx/", "xy"},
        {"route", "./", "route"},     {"/t.GPX", "/", "t.GPX"},
    };
    for (const Case& c : cases) {
        std::string folder, base;
        splitGpxOutput(c.output, folder, base);
        EXPECT_EQ(folder, c.folder) << c.output;
        EXPECT_EQ(base, c.base) << c.output;
    }
}

// A track with no records and one with just pause markers must give the same bytes. The creator
// starts with a space and a dash because a default LoggedTrack has an empty probe name.
TEST(GpxWriterFiles, TrackWithoutPointsHasAnEmptySegmentAndNoWaypoints) {
    const std::string expected =
        "<gpx version=\"1.1\" creator=\" - WIDEBAND\">\n"
        "\t<trk>\n"
        "\t\t<trkseg />\n"
        "\t\t<extensions>\n"
        "\t\t\t<line xmlns=\"http://www.topografix.com/GPX/gpx_style/0/2\">\n"
        "\t\t\t\t<color>ff0000</color>\n"
        "\t\t\t\t<width>3</width>\n"
        "\t\t\t</line>\n"
        "\t\t</extensions>\n"
        "\t</trk>\n"
        "</gpx>\n";
    LoggedTrack empty;
    empty.channelCount = 1;
    LoggedTrack pausesOnly = empty;
    pausesOnly.records = {MeasurementRecord::makePauseMarker(),
                          MeasurementRecord::makePauseMarker()};
    for (const LoggedTrack& track : {empty, pausesOnly}) {
        TempDir dir;
        ASSERT_TRUE(exportGpx(dir.path().string() + "/", "e", track));
        EXPECT_EQ(readFile(dir.file("e_WIDEBAND.gpx")), expected);
    }
}

// The two texts differ in spacing: the point name puts a space between number and unit, the
// description line does not, except in Low V/m, which is the same in both.
struct NameCase {
    float value;
    FieldUnit unit;
    const char* name;
    const char* firstLine;
};

TEST(GpxWriterPointText, NameAndFirstDescriptionLine) {
    // Low applies to V/m values up to and including 0.15. The raw value is tested, not the rounded
    // text: 0.150001 prints as 0.15 and is still not Low. Other units print small values as
    // numbers. The float nearest to 1.235 lies slightly above it, so two decimals give 1.24.
    const NameCase cases[] = {
        {0.15f, VoltPerMetre, "Low V/m", "Value WIDEBAND: Low V/m"},
        {0.0f, VoltPerMetre, "Low V/m", "Value WIDEBAND: Low V/m"},
        {-1.0f, VoltPerMetre, "Low V/m", "Value WIDEBAND: Low V/m"},
        {0.16f, VoltPerMetre, "0.16 V/m", "Value WIDEBAND: 0.16V/m"},
        {0.150001f, VoltPerMetre, "0.15 V/m", "Value WIDEBAND: 0.15V/m"},
        {0.01f, AmperePerMetre, "0.01 A/m", "Value WIDEBAND: 0.01A/m"},
        {0.15f, KiloVoltPerMetre, "0.15 kV/m", "Value WIDEBAND: 0.15kV/m"},
        {0.5f, UnknownUnit, "0.50 Unknown unit", "Value WIDEBAND: 0.50Unknown unit"},
        {1.235f, MicroTesla, "1.24 uT", "Value WIDEBAND: 1.24uT"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        MeasurementRecord r = record(c.value, 0.0f, c.unit);
        EXPECT_EQ(pointName(r, 0), c.name);
        std::string description = pointDescription(r, "WIDEBAND", 0);
        EXPECT_EQ(description.substr(0, description.find('\n')), c.firstLine);
    }
    // The channel picks the value.
    MeasurementRecord r = record(0.1f, 2.5f);
    EXPECT_EQ(pointName(r, 1), "2.50 V/m");
    // 24 is the length of the expected text, so the comparison stops just before the line break.
    EXPECT_EQ(pointDescription(r, "UMTS 2140", 1).substr(0, 24), "Value UMTS 2140: 2.50V/m");
}

TEST(GpxWriterPointText, DescriptionHasNineLinesWithTruncatedIntegers) {
    MeasurementRecord r = record(1.0f, 0.0f);
    r.temperature = -3.7f;
    r.relativeHumidity = 45.98f;
    r.batteryVoltage = 7.5f;
    r.speedKnots = 10.0f; // 18.52 km/h
    r.acceleration = {0.004f, -0.006f, 12.345f};
    r.instrumentTime = recordTime(23, 59, 59.99f);
    EXPECT_EQ(pointDescription(r, "GSM 940", 0), "Value GSM 940: 1.00V/m\n"
                                                 "Date and time: 05/03/20 23:59:59\n"
                                                 "Temperature: -3 C\xC2\xB0\n"
                                                 "Relative humidity: 45 %\n"
                                                 "Battery: 7.50 V\n"
                                                 "Speed: 18 km/h\n"
                                                 "Acceleration x: 0.00 g\n"
                                                 "Acceleration y: -0.01 g\n"
                                                 "Acceleration z: 12.35 g\n");
}

// The writer does not create a missing folder; it reports failure and leaves the parent folder as
// it was.
TEST(GpxWriterFailure, MissingFolderGivesFalseAndNoFile) {
    TempDir dir;
    EXPECT_FALSE(exportGpx(dir.path().string() + "/absent/", "t", goldenTrack()));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(GpxWriterFailure, OtherChannelsAreWrittenWhenOneFileCannotBe) {
    TempDir dir;
    // A folder where the wideband file should go: that file cannot be created.
    std::filesystem::create_directory(dir.file("t_WIDEBAND.gpx"));
    LoggedTrack track = goldenTrack();
    // One failed channel makes the whole result false, yet the remaining channel must still come
    // out complete, which the golden comparison below confirms.
    EXPECT_FALSE(exportGpx(dir.path().string() + "/", "t", track));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("t_WIDEBAND.gpx")));
    EXPECT_EQ(readFile(dir.file("t_UMTS 2140.gpx")),
              readFile(std::string(KESTROVA_TEST_DATA) + "/golden/track_UMTS 2140.gpx"));
}

// On Linux /dev/full can be opened but rejects writes with a no-space error, so the failure
// appears while writing or flushing. A writer that checked just the opening of the file would
// return true here.
TEST(GpxWriterFailure, FullDeviceIsReported) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    // folder + base + "_WIDEBAND.gpx" cannot name /dev/full, so write through a link.
    TempDir dir;
    std::filesystem::create_symlink("/dev/full", dir.file("f_WIDEBAND.gpx"));
    EXPECT_FALSE(exportGpx(dir.path().string() + "/", "f", goldenTrack()));
    EXPECT_TRUE(std::filesystem::exists(dir.file("f_UMTS 2140.gpx")));
}

} // namespace
} // namespace kestrova
