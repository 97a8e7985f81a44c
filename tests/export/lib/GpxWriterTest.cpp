/*
 * Checks the GPX export of a track, which gives one file per channel, named from a folder, a base
 * name and the band. Small builders make records that feed a hand-checked track and a
 * pseudo-random one. The files written from them are compared with golden files, with a document
 * built in memory, or with the records after parsing back. Other tests pin the text of a point,
 * the effect of the channel count, and the result when a file cannot be written. The tests that
 * write files do so in a temporary folder of their own.
 */
#include "GpxWriter.h"
#include "FileBytes.h"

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

using test::readFile;
using test::sameBytes;
using test::TempDir;

// Degrees are narrowed to eight bits, so they must stay within 0 to 255. They carry no sign: a
// southern or western position is told by the hemisphere alone, as 45 degrees 30 minutes South is
// -45.5.
Coordinate coordinate(int degrees, double minutes, Hemisphere hemisphere) {
    Coordinate c;
    c.degrees = static_cast<std::uint8_t>(degrees);
    c.minutes = minutes;
    c.hemisphere = hemisphere;
    return c;
}

// Gives a valid record at 45.5, 9.25. The last two channels hold 9.99 so that a track of two
// channels still carries values that must not be exported. Fields not set here keep the defaults
// of MeasurementRecord, and callers overwrite what they need.
MeasurementRecord record(float wideband, float band2, FieldUnit unit = VoltPerMetre) {
    MeasurementRecord r;
    r.fixValid = true;
    r.values = {wideband, band2, 9.99f, 9.99f};
    r.unit = unit;
    r.latitude = coordinate(45, 30, North);
    r.longitude = coordinate(9, 15, East);
    return r;
}

// The date is fixed at 5 March of the two-digit year 20, which a point's description shows as
// 05/03/20.
RecordTime time(int hour, int minute, float second) {
    RecordTime t;
    t.day = 5;
    t.month = 3;
    t.year = 20;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

// Three records and a pause, two channels of an electric-field probe: the track of
// the hand-written files in tests/data/golden.
LoggedTrack goldenTrack() {
    LoggedTrack track;
    track.probeName = "EZ-4K-72";
    track.channelCount = 2;

    MeasurementRecord r0 = record(0.57f, 0.16f);
    r0.segmentStart = true;
    r0.temperature = 21.6f;
    r0.relativeHumidity = 45.98f;
    r0.batteryVoltage = 7.5f;
    r0.speedKnots = 10.0f;
    r0.acceleration = {0.02f, -0.98f, 0.1f};
    r0.instrumentTime = time(9, 7, 3.8f);

    // 0.15 V/m is the highest value still named "Low V/m". The minutes are chosen to give exact
    // binary fractions, 45.625 and 9.375, so that seventeen digits print as short numbers in the
    // golden files.
    MeasurementRecord r1 = record(0.15f, 5.0f);
    r1.latitude = coordinate(45, 37.5, North);
    r1.longitude = coordinate(9, 22.5, East);
    r1.temperature = -3.7f;
    r1.relativeHumidity = 50.0f;
    r1.batteryVoltage = 7.25f;
    r1.acceleration = {0.0f, 0.0f, 1.0f};
    r1.instrumentTime = time(9, 7, 4.0f);

    MeasurementRecord r2 = record(3.0f, 0.2f);
    r2.latitude = coordinate(45, 45, North);
    // West makes this -9.0625, the one negative position of the track.
    r2.longitude = coordinate(9, 3.75, West);
    r2.temperature = -0.4f;
    r2.relativeHumidity = 49.5f;
    r2.batteryVoltage = 3.95f;
    r2.speedKnots = 5.4f;
    r2.acceleration = {-0.5f, 0.25f, 0.75f};
    r2.instrumentTime = time(9, 7, 10.0f);

    track.records = {r0, r1, MeasurementRecord::makePauseMarker(), r2};
    return track;
}

// The document of one channel built whole with the same element builders and saved in
// one go: what the writer's piecewise output must equal.
std::string wholeDocument(const LoggedTrack& track, int channel) {
    // The channel count is not looked at, so a caller may ask for a channel the track does not
    // export. Pause markers give neither a track point nor a waypoint.
    pugi::xml_document document;
    const std::string& band = track.bandNames[channel];
    pugi::xml_node gpx = addGpx(document, track.probeName + " - " + band);
    // The track element is added before the loop. Track points then go inside its segment and
    // waypoints after it, so one pass over the records still gives the whole track first and all
    // waypoints behind it.
    pugi::xml_node segment = addTrack(gpx);
    for (const MeasurementRecord& r : track.records) {
        if (r.pauseMarker)
            continue;
        addTrackPoint(segment, r);
        addWaypoint(gpx, r, pointName(r, channel), pointDescription(r, band, channel));
    }
    std::ostringstream text;
    // Tabs for indenting and no XML declaration: the text begins directly with the gpx element, as
    // the exported files do.
    document.save(text, "\t", pugi::format_indent | pugi::format_no_declaration,
                  pugi::encoding_utf8);
    return text.str();
}

TEST(GpxWriterGolden, MatchesHandWrittenFilesByteForByte) {
    TempDir dir;
    ASSERT_TRUE(exportGpx(dir.path().string() + "/", "track", goldenTrack()));
    for (const char* name : {"track_WIDEBAND.gpx", "track_UMTS 2140.gpx"}) {
        SCOPED_TRACE(name);
        std::string expected = readFile(std::string(KESTROVA_TEST_DATA) + "/golden/" + name);
        // An empty expected text would equal an empty output, so it is ruled out before comparing.
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(sameBytes(readFile(dir.file(name)), expected));
    }
    // Values of the channels above channelCount are not exported.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
}

// A pseudo-random track with pauses, runs of markers, both hemispheres and mixed units.
LoggedTrack mixedTrack(std::size_t count) {
    LoggedTrack track;
    track.probeName = "EZ-4K-72 <&> \"test\"";
    track.channelCount = 4;
    // The fixed seed makes each run draw the same sequence.
    std::uint32_t state = 12345;
    auto next = [&state] {
        // The 32-bit product wraps around, which is well defined for unsigned numbers. The result
        // is taken from bits 8 to 23, so each draw lies between 0 and 65535; the divisors below
        // scale that range.
        state = state * 1103515245u + 12345u;
        return (state >> 8) & 0xffff;
    };
    for (std::size_t i = 0; i < count; ++i) {
        // About one draw in seventeen gives a pause. It uses up a turn of the loop, so count is
        // the number of entries with the pauses included, not the number of points.
        if (next() % 17 == 0) {
            track.records.push_back(MeasurementRecord::makePauseMarker());
            continue;
        }
        // The compiler chooses the order in which these arguments draw, so the values may differ
        // between builds. Tests on this track must therefore compare with results computed from
        // the same track, never with fixed numbers.
        MeasurementRecord r = record(next() / 4096.0f, next() / 60000.0f,
                                     next() % 5 == 0 ? AmperePerMetre : VoltPerMetre);
        // About a third of the values are exactly 0.15, the limit at which a value in V/m is still
        // named low.
        r.values[2] = next() % 3 == 0 ? 0.15f : next() / 1000.0f;
        // Zero or below, down to -655.35, so negative values pass through the export too.
        r.values[3] = -static_cast<float>(next()) / 100.0f;
        r.segmentStart = next() % 11 == 0;
        // Degrees stay below 90 here and below 180 for the longitude, and minutes run from 0 to
        // 60: the largest draw gives 65535 / 1092.25 = 60.
        r.latitude = coordinate(next() % 90, next() / 1092.25, next() % 2 ? North : South);
        r.longitude = coordinate(next() % 180, next() / 1092.25, next() % 2 ? East : West);
        r.temperature = next() / 1000.0f - 30.0f;
        r.relativeHumidity = next() / 655.36f;
        r.batteryVoltage = next() / 6553.6f;
        r.speedKnots = next() / 500.0f;
        r.acceleration = {next() / 30000.0f - 1, next() / 30000.0f - 1, next() / 30000.0f - 1};
        r.instrumentTime =
            time(static_cast<int>(next() % 24), static_cast<int>(next() % 60), next() / 1100.0f);
        track.records.push_back(r);
    }
    return track;
}

TEST(GpxWriterStreaming, EqualsSavingTheWholeDocument) {
    // Enough points for the scratch document to be renewed a few times.
    const LoggedTrack tracks[] = {goldenTrack(), mixedTrack(2500), LoggedTrack{}};
    for (const LoggedTrack& base : tracks) {
        LoggedTrack track = base;
        // Four channels are forced on each track, so the hand-made one exports its 9.99 values as
        // well and the empty one still gives four files.
        track.channelCount = 4;
        TempDir dir;
        ASSERT_TRUE(exportGpx(dir.path().string() + "/", "t", track));
        // The names come in channel order, which lets the index below serve both the file and the
        // expected document.
        std::vector<std::string> names = gpxFileNames(dir.path().string() + "/", "t", track);
        ASSERT_EQ(names.size(), 4u);
        for (int channel = 0; channel < 4; ++channel) {
            SCOPED_TRACE(names[channel]);
            EXPECT_TRUE(sameBytes(readFile(names[channel]), wholeDocument(track, channel)));
        }
    }
}

// The second export must replace the first file and not append to it. The third can be compared
// with it because the document holds the probe and band names but not the base name of the file.
TEST(GpxWriterStreaming, WritingTwiceGivesTheSameBytes) {
    TempDir dir;
    LoggedTrack track = mixedTrack(300);
    ASSERT_TRUE(exportGpx(dir.path().string() + "/", "a", track));
    ASSERT_TRUE(exportGpx(dir.path().string() + "/", "a", track)); // replaces the files
    ASSERT_TRUE(exportGpx(dir.path().string() + "/", "b", track));
    for (const std::string& band : track.bandNames)
        EXPECT_TRUE(sameBytes(readFile(dir.file("a_" + band + ".gpx")),
                              readFile(dir.file("b_" + band + ".gpx"))));
}

TEST(GpxWriterFiles, ParsedBackHoldsOnePointPerRecordAndEscapedText) {
    TempDir dir;
    LoggedTrack track = mixedTrack(400);
    std::size_t points = 0;
    for (const MeasurementRecord& r : track.records)
        points += r.pauseMarker ? 0 : 1;
    ASSERT_TRUE(exportGpx(dir.path().string() + "/", "p", track));

    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(dir.file("p_GSM 940.gpx").c_str()));
    pugi::xml_node gpx = document.child("gpx");
    // The parser has turned the entities back into characters, so the special characters of the
    // probe name must come out as they went in.
    EXPECT_STREQ(gpx.attribute("creator").value(), "EZ-4K-72 <&> \"test\" - GSM 940");
    EXPECT_STREQ(gpx.attribute("version").value(), "1.1");
    EXPECT_FALSE(gpx.attribute("xmlns"));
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

    // Waypoints are matched with the records in order, pauses skipped: the n-th waypoint belongs
    // to the n-th record that is not a pause. The count at the end catches waypoints missing from
    // the tail.
    std::size_t waypoints = 0;
    auto it = track.records.begin();
    for (pugi::xml_node w : gpx.children("wpt")) {
        while (it->pauseMarker)
            ++it;
        // 17 significant digits give back the very same double.
        EXPECT_EQ(w.attribute("lat").as_double(), toDecimalDegrees(it->latitude));
        EXPECT_EQ(w.attribute("lon").as_double(), toDecimalDegrees(it->longitude));
        // Channel 3 is the GSM 940 band of the file loaded above.
        EXPECT_EQ(w.child_value("name"), pointName(*it, 3));
        EXPECT_EQ(w.child_value("desc"), pointDescription(*it, "GSM 940", 3));
        ++it;
        ++waypoints;
    }
    EXPECT_EQ(waypoints, points);
}

TEST(GpxWriterFiles, PositionsKeepSeventeenDigitsAndTheirSign) {
    LoggedTrack track;
    track.channelCount = 1;
    MeasurementRecord r = record(1.0f, 0.0f);
    r.latitude = coordinate(45, 30, South);
    // 9 degrees 30.6 minutes is 9 + 30.6 / 60 = 9.51, and West makes it negative.
    r.longitude = coordinate(9, 30.6, West); // 9.51 has no exact binary form
    track.records = {r};
    TempDir dir;
    ASSERT_TRUE(exportGpx(dir.path().string() + "/", "s", track));
    std::string text = readFile(dir.file("s_WIDEBAND.gpx"));
    EXPECT_NE(text.find("<trkpt lat=\"-45.5\" lon=\"-9.5099999999999998\" />"), std::string::npos)
        << text;
    EXPECT_NE(text.find("<wpt lat=\"-45.5\" lon=\"-9.5099999999999998\">"), std::string::npos);
}

// A count of zero is a success that writes nothing. That leaves the folder empty, so the single
// file counted at the end can only come from the second export.
TEST(GpxWriterFiles, ChannelCountSelectsTheFiles) {
    TempDir dir;
    LoggedTrack track = goldenTrack();
    track.channelCount = 0;
    EXPECT_TRUE(exportGpx(dir.path().string() + "/", "none", track));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    track.channelCount = 1; // the records still carry values in the other channels
    EXPECT_TRUE(exportGpx(dir.path().string() + "/", "one", track));
    EXPECT_TRUE(std::filesystem::exists(dir.file("one_WIDEBAND.gpx")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

// With no probe name the creator is just the separator and the band. A track of pauses alone must
// give the same bytes as one without records.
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

// The two texts differ in spacing: the name has a space between number and unit, the description's
// first line has none, except in "Low V/m".
struct NameCase {
    float value;
    FieldUnit unit;
    const char* name;
    const char* firstLine;
};

// Only V/m has the low name, for values up to and including 0.15; 0.150001 is already shown as a
// number, and so is 0.15 kV/m. Numbers are rounded to two decimals: 1.235 as a float lies just
// above the tie and gives 1.24.
TEST(GpxWriterPointText, NameAndFirstDescriptionLine) {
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
    EXPECT_EQ(pointDescription(r, "UMTS 2140", 1).substr(0, 24), "Value UMTS 2140: 2.50V/m");
}

// Temperature, humidity, speed and seconds lose their fraction towards zero: -3.7 gives -3, not
// -4, and 59.99 seconds stay 59 without moving the minute on. Battery and acceleration are rounded
// to two decimals instead, so -0.006 gives -0.01.
TEST(GpxWriterPointText, DescriptionHasNineLinesWithTruncatedIntegers) {
    MeasurementRecord r = record(1.0f, 0.0f);
    r.temperature = -3.7f;
    r.relativeHumidity = 45.98f;
    r.batteryVoltage = 7.5f;
    r.speedKnots = 10.0f; // 18.52 km/h
    r.acceleration = {0.004f, -0.006f, 12.345f};
    r.instrumentTime = time(23, 59, 59.99f);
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

// The export does not create the folder it is given.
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
    // One failed channel makes the whole result false, yet the channel after it must still be
    // complete, which the comparison with its golden file shows.
    EXPECT_FALSE(exportGpx(dir.path().string() + "/", "t", track));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("t_WIDEBAND.gpx")));
    EXPECT_EQ(readFile(dir.file("t_UMTS 2140.gpx")),
              readFile(std::string(KESTROVA_TEST_DATA) + "/golden/track_UMTS 2140.gpx"));
}

TEST(GpxWriterFailure, FullDeviceIsReported) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    // folder + base + "_WIDEBAND.gpx" cannot name /dev/full, so write through a link.
    TempDir dir;
    // This device can be opened but refuses each write for lack of space. The failure therefore
    // shows only once data is written out, unlike in the tests above, where the file cannot even
    // be opened.
    std::filesystem::create_symlink("/dev/full", dir.file("f_WIDEBAND.gpx"));
    EXPECT_FALSE(exportGpx(dir.path().string() + "/", "f", goldenTrack()));
    EXPECT_TRUE(std::filesystem::exists(dir.file("f_UMTS 2140.gpx")));
}

} // namespace
} // namespace kestrova
