/*
 * Checks the KML export, a map with one folder per band, subfolders per value range and a route
 * drawn through the points. exportKml output is compared byte for byte with a golden file and with
 * a document that wholeDocument builds in memory, and is also parsed back to check counts, order
 * and names. Further tests call the steps beneath it: bandLevelRanges turns level rows, a limit
 * and the probe's minimum into ranges, and findLevelFolder then picks the range for a value.
 * Limits are given per channel slot, in the same order as the band names and record values.
 */
#include "KmlWriter.h"
#include "FileBytes.h"
#include "TrackFixtures.h"

#include "KmlBalloon.h"
#include "NumberText.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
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

// One limit per channel slot. A level row is a percentage of its band's limit, so the same rows
// give different bounds in each band: 50 % is 3 V/m for the first slot and 1.5 V/m for the second.
const std::array<float, channelSlots> goldenLimits = {6.0f, 3.0f, 1.0f, 1.0f};

// The map built whole, following the document layout step by step with the element
// builders, and saved in one go: what the writer's piecewise output must equal.
std::string wholeDocument(const LoggedTrack& track, const std::vector<ColourLevel>& levels,
                          const std::array<float, channelSlots>& limits) {
    pugi::xml_document xml;
    pugi::xml_node document = addDocument(xml, track.probeName);
    // The Path placemark at the end refers to this style id as #tavrin, so both spellings must
    // stay equal. KML colours run alpha, blue, green, red, which makes ffff0000 an opaque blue.
    addLineStyle(addStyle(document, "tavrin"), "ffff0000", 3);
    const float minimum = minimumFieldStrength(track.probeName);
    const std::string unit = kmlUnitText(track);
    const std::string balloon = makeBalloonTemplate();

    // One list per band, with the ranges in the order bandLevelRanges returns them, the low range
    // first; findLevelFolder searches these lists.
    std::vector<std::vector<LevelFolder>> folders(track.channelCount);
    for (int b = 0; b < track.channelCount; ++b) {
        // The band folder is attached before its styles, so in the saved file the styles of a band
        // follow its folder and precede the folder of the next band.
        pugi::xml_node bandFolder =
            addFolder(document, track.bandNames[b] + " [" + std::to_string(b + 1) + "]", true);
        for (const LevelRange& range : bandLevelRanges(levels, limits[b], minimum, unit, b + 1)) {
            // The style goes under the document and the range folder under the band folder. The
            // band number, counted from 1, is part of the style id, which keeps ids of different
            // bands apart.
            addPointStyle(document, balloon, range.styleId, bandIconAddresses[b], range.colour);
            folders[b].push_back(
                {addFolder(bandFolder, range.folderName, true), range.styleId, range.lowerBound});
        }
    }
    // Starts with one open segment, so even a track without records gives one line string.
    std::vector<std::vector<KmlPosition>> segments(1);
    for (const MeasurementRecord& r : track.records) {
        // A pause marker and a record with segmentStart both open a new segment and are then
        // skipped: the position of a segmentStart record appears neither as a placemark nor on the
        // route.
        if (r.pauseMarker || r.segmentStart) {
            segments.emplace_back();
            continue;
        }
        KmlPosition point{toDecimalDegrees(r.latitude), toDecimalDegrees(r.longitude), 0.0};
        segments.back().push_back(point);
        // The table has no band value in it, so one text per record serves the placemarks of all
        // its bands.
        const std::string html = makePointDescription(r);
        for (int b = 0; b < track.channelCount; ++b) {
            const float v = r.values[b];
            std::string name = "Value " + track.bandNames[b] + ": ";
            // Low needs the unit V/m and a value at or below the probe's minimum. In other units
            // the number is printed, even when the point lands in the low folder.
            name += r.unit == VoltPerMetre && v <= minimum ? "Low V/m" : fixedText(v, 2) + unit;
            // The copied LevelFolder holds a pugixml node handle, so a placemark added through it
            // ends up in the real document.
            LevelFolder folder = findLevelFolder(v, folders[b]);
            addPointPlacemark(folder.folder, name, folder.styleId, point, html, true);
        }
    }
    // Added after the band loop so that the route is the last child of the document.
    pugi::xml_node multiGeometry =
        addPlacemark(document, "Path", "#tavrin", false).append_child("MultiGeometry");
    // Segments without points are written too, as line strings with an empty coordinate list.
    for (const std::vector<KmlPosition>& segment : segments)
        addCoordinateList(addLineString(multiGeometry, true), segment);

    std::ostringstream text;
    xml.save(text, "\t", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return text.str();
}

// Returns the bytes of one export. It uses EXPECT_TRUE because the fatal ASSERT macros work only
// in functions returning void; after a failure it still returns what can be read, and the caller's
// comparison goes on.
std::string exported(const LoggedTrack& track, const std::vector<ColourLevel>& levels,
                     const std::array<float, channelSlots>& limits) {
    TempDir dir;
    EXPECT_TRUE(exportKml(dir.file("map.kml"), track, levels, limits));
    return readFile(dir.file("map.kml"));
}

// Looks at direct children only and keeps document order, so folders nested deeper are not
// counted.
std::vector<std::string> names(pugi::xml_node parent, const char* element) {
    std::vector<std::string> result;
    for (pugi::xml_node child : parent.children(element))
        result.push_back(child.child_value("name"));
    return result;
}

// The golden file is the reference that does not depend on the element builders, which the writer
// and wholeDocument share.
TEST(KmlWriterGolden, MatchesHandWrittenFileByteForByte) {
    std::string expected = readFile(std::string(KESTROVA_TEST_DATA) + "/golden/track.kml");
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(sameBytes(exported(goldenTrack(), defaultColourLevels(), goldenLimits), expected));
}

struct StreamingCase {
    const char* what;
    LoggedTrack track;
    std::vector<ColourLevel> levels;
    std::array<float, channelSlots> limits;
};

TEST(KmlWriterStreaming, EqualsSavingTheWholeDocument) {
    LoggedTrack noBands = mixedTrack(50, "EZ-1K-73");
    noBands.channelCount = 0;
    LoggedTrack oneBand = mixedTrack(200, "HZ-1K-71");
    oneBand.channelCount = 1;
    // Band names with markup: their placemarks take the library's own printing.
    LoggedTrack markup = mixedTrack(300, "EZ-4K-72");
    // The third name is two literals because a hex escape would otherwise swallow the digits 4 and
    // 0.
    markup.bandNames = {"W&B", "<2140>",
                        "18\x01"
                        "40",
                        "940"};
    LoggedTrack markersOnly;
    markersOnly.channelCount = 4;
    markersOnly.records = {MeasurementRecord::makePauseMarker(),
                           MeasurementRecord::makePauseMarker()};
    // The limits are chosen to reach the special paths of bandLevelRanges: 0.1 lies below the
    // electric minimum of 0.15, -2 is negative and 0 leads to a division by zero. Without level
    // rows each band keeps just its low folder, and without bands the map is reduced to name,
    // route style and route.
    const StreamingCase cases[] = {
        {"golden", goldenTrack(), defaultColourLevels(), goldenLimits},
        // Over 4096 placemarks: the scratch document is renewed on the way.
        {"mixed", mixedTrack(1500, "EZ-4K-72 <&>"), defaultColourLevels(), {6, 3, 0.1f, -2}},
        {"magnetic", mixedTrack(300, "HZ-4K"), defaultColourLevels(), {0.5f, 0, 1, 2}},
        {"no levels", mixedTrack(100, "EZ-4K-72"), {}, goldenLimits},
        {"no bands", noBands, defaultColourLevels(), goldenLimits},
        {"one band", oneBand, defaultColourLevels(), goldenLimits},
        {"markers only", markersOnly, defaultColourLevels(), goldenLimits},
        {"markup in band names", markup, defaultColourLevels(), goldenLimits},
        {"empty", LoggedTrack{}, defaultColourLevels(), goldenLimits},
    };
    for (const StreamingCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(sameBytes(exported(c.track, c.levels, c.limits),
                              wholeDocument(c.track, c.levels, c.limits)));
    }
}

TEST(KmlWriterStreaming, WritingTwiceGivesTheSameBytes) {
    TempDir dir;
    LoggedTrack track = mixedTrack(300, "EZ-4K-72");
    ASSERT_TRUE(exportKml(dir.file("a.kml"), track, defaultColourLevels(), goldenLimits));
    const std::string first = readFile(dir.file("a.kml"));
    // Exports over the existing file: leftovers from the first run or appended text would change
    // the bytes.
    ASSERT_TRUE(exportKml(dir.file("a.kml"), track, defaultColourLevels(), goldenLimits));
    EXPECT_TRUE(sameBytes(readFile(dir.file("a.kml")), first));
}

TEST(KmlWriterDocument, ParsedBackHoldsEveryPointOncePerBand) {
    TempDir dir;
    LoggedTrack track = mixedTrack(600, "EZ-4K-72 <probe & co>");
    ASSERT_TRUE(exportKml(dir.file("m.kml"), track, defaultColourLevels(), goldenLimits));
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_file(dir.file("m.kml").c_str()));
    pugi::xml_node document = xml.child("kml").child("Document");
    EXPECT_STREQ(document.child_value("name"), "EZ-4K-72 <probe & co>");

    // Pointers into track.records, which must not change while they are in use. Since they point
    // into one vector, comparing two of them compares the positions of the records.
    std::vector<const MeasurementRecord*> points;
    std::size_t segments = 1;
    for (const MeasurementRecord& r : track.records) {
        // Mirrors the writer's rule: such a record starts a segment and gives no point, hence the
        // count that begins at 1.
        if (r.pauseMarker || r.segmentStart)
            ++segments;
        else
            points.push_back(&r);
    }
    std::vector<std::string> bands = names(document, "Folder");
    EXPECT_EQ(bands, (std::vector<std::string>{"WIDEBAND [1]", "UMTS 2140 [2]", "GSM 1840 [3]",
                                               "GSM 940 [4]"}));
    for (pugi::xml_node band : document.children("Folder")) {
        SCOPED_TRACE(band.child_value("name"));
        std::size_t placemarks = 0;
        for (pugi::xml_node range : band.children("Folder")) {
            // Reset for each range folder, because the order of records holds inside a folder and
            // not from one folder to the next.
            const MeasurementRecord* previous = nullptr;
            for (pugi::xml_node placemark : range.children("Placemark")) {
                ++placemarks;
                // Within a range the points keep the order of the records.
                std::istringstream coordinates(placemark.child("Point").child_value("coordinates"));
                double lon = 0, lat = 0;
                char comma = 0;
                // KML puts longitude first, so the values are read in the opposite order to the
                // latitude and longitude used elsewhere.
                coordinates >> lon >> comma >> lat;
                // 15 significant digits: close to the double, not always equal.
                auto found = std::find_if(points.begin(), points.end(), [&](const auto* r) {
                    // The search stops at the first record within 1e-9 degrees. The order check
                    // below therefore depends on the positions in the test track being distinct.
                    return std::fabs(toDecimalDegrees(r->latitude) - lat) < 1e-9 &&
                           std::fabs(toDecimalDegrees(r->longitude) - lon) < 1e-9;
                });
                ASSERT_NE(found, points.end()) << lat << "," << lon;
                EXPECT_TRUE(previous == nullptr || previous < *found);
                previous = *found;
                // The table is HTML, and a CDATA section lets its tags stand in the file without
                // being escaped.
                EXPECT_EQ(placemark.child("description").first_child().type(), pugi::node_cdata);
            }
        }
        // Summed over the ranges of a band, each point appears once: none is lost between two
        // ranges and none is stored twice.
        EXPECT_EQ(placemarks, points.size());
    }
    pugi::xml_node route = document.last_child();
    EXPECT_STREQ(route.child_value("name"), "Path");
    EXPECT_EQ(static_cast<std::size_t>(
                  std::distance(route.child("MultiGeometry").children("LineString").begin(),
                                route.child("MultiGeometry").children("LineString").end())),
              segments);
}

TEST(KmlWriterDocument, NoBandsGivesNameRouteStyleAndRoute) {
    LoggedTrack track = goldenTrack();
    track.channelCount = 0;
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string(exported(track, defaultColourLevels(), goldenLimits).c_str()));
    std::vector<std::string> children;
    for (pugi::xml_node child : xml.child("kml").child("Document").children())
        children.push_back(child.name());
    // The single Style left is the route's, as point styles are made per band.
    EXPECT_EQ(children, (std::vector<std::string>{"name", "Style", "Placemark"}));
    // Segments: the initial one, one opened by the first record, one by the pause.
    pugi::xml_node multi =
        xml.child("kml").child("Document").child("Placemark").child("MultiGeometry");
    EXPECT_EQ(
        std::distance(multi.children("LineString").begin(), multi.children("LineString").end()), 3);
}

TEST(KmlWriterDocument, EmptyTrackKeepsFoldersAndStylesWithOneEmptyRoute) {
    LoggedTrack track;
    track.probeName = "EZ-4K-72";
    track.channelCount = 4;
    std::string text = exported(track, defaultColourLevels(), goldenLimits);
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string(text.c_str()));
    pugi::xml_node document = xml.child("kml").child("Document");
    EXPECT_EQ(names(document, "Folder").size(), 4u);
    // One route style plus one style per range. For limit 6 the minimum 0.15 is 2.5 %, and the
    // rows from the last one not above that up to 100 % give 8 ranges, 9 with the low one. For
    // limit 3 the minimum is 5 %, which leaves 8, and for limit 1 it is 15 %, which leaves 6.
    EXPECT_EQ(std::distance(document.children("Style").begin(), document.children("Style").end()),
              1 + 9 + 8 + 6 + 6);                                       // limits 6, 3, 1, 1 V/m
    // Indentation tells the placemarks apart: children of a point placemark stand five tabs deep
    // inside band and range folder, those of the route placemark three.
    EXPECT_EQ(text.find("<Placemark>\n\t\t\t\t\t"), std::string::npos); // no point placemarks
    // Without a record the unit is not known.
    EXPECT_EQ(names(document.child("Folder"), "Folder").front(),
              "[0 Unknown unit < X \xE2\x89\xA4 0.15 Unknown unit]");
    // The empty route keeps separate opening and closing coordinates tags instead of one
    // self-closing tag.
    EXPECT_NE(text.find("\t\t\t<MultiGeometry>\n"
                        "\t\t\t\t<LineString>\n"
                        "\t\t\t\t\t<tessellate>1</tessellate>\n"
                        "\t\t\t\t\t<coordinates></coordinates>\n"
                        "\t\t\t\t</LineString>\n"
                        "\t\t\t</MultiGeometry>\n"),
              std::string::npos);
}

TEST(KmlWriterDocument, ConsecutiveMarkersLeaveEmptyLineStrings) {
    LoggedTrack track;
    track.probeName = "EZ-1K-73";
    track.channelCount = 1;
    MeasurementRecord a = record({1, 0, 0, 0});
    MeasurementRecord b = a;
    b.segmentStart = true;
    MeasurementRecord pause = MeasurementRecord::makePauseMarker();
    // The first record fills segment one, the two pauses open segments two and three, and b opens
    // segment four without adding its own position. The last record then fills segment four, so
    // the two in the middle stay empty.
    track.records = {a, pause, pause, b, a};
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string(exported(track, defaultColourLevels(), goldenLimits).c_str()));
    std::vector<std::string> lines;
    for (pugi::xml_node line : xml.child("kml")
                                   .child("Document")
                                   .child("Placemark")
                                   .child("MultiGeometry")
                                   .children("LineString"))
        lines.push_back(line.child_value("coordinates"));
    EXPECT_EQ(lines, (std::vector<std::string>{"9.25,45.5,0 \n", "", "", "9.25,45.5,0 \n"}));
}

// The minimum 0.15 is 2.5 % of 6 V/m. The first row above that is 4 %, or 0.24 V/m, so the row
// before it is moved to 0.15 and the rows below that one are dropped.
TEST(KmlWriterRanges, SixVoltPerMetreWidebandFolders) {
    std::vector<LevelRange> ranges = bandLevelRanges(defaultColourLevels(), 6.0f, 0.15f, " V/m", 1);
    std::vector<std::string> folderNames, styleIds, colours;
    for (const LevelRange& r : ranges) {
        folderNames.push_back(r.folderName);
        styleIds.push_back(r.styleId);
        colours.push_back(r.colour);
    }
    const std::string le = " < X \xE2\x89\xA4 ";
    EXPECT_EQ(folderNames,
              (std::vector<std::string>{"[0 V/m" + le + "0.15 V/m]", "[0.15 V/m" + le + "0.24 V/m]",
                                        "[0.24 V/m" + le + "0.48 V/m]",
                                        "[0.48 V/m" + le + "0.9 V/m]", "[0.9 V/m" + le + "1.2 V/m]",
                                        "[1.2 V/m" + le + "2.1 V/m]", "[2.1 V/m" + le + "3 V/m]",
                                        "[3 V/m" + le + "6 V/m]", "[X > 6 V/m]"}));
    // Ids count the ranges that remain, not the level rows: row 2 becomes lvl_1_1 here. The second
    // number is the band.
    EXPECT_EQ(styleIds,
              (std::vector<std::string>{"lvl_0_1", "lvl_1_1", "lvl_2_1", "lvl_3_1", "lvl_4_1",
                                        "lvl_5_1", "lvl_6_1", "lvl_7_1", "lvl_8_1"}));
    // Rows 0 and 1 lie below the minimum; row 2 is moved up to it and keeps its colour.
    EXPECT_EQ(colours,
              (std::vector<std::string>{"#ffffffff", "FFBE522A", "FF90EE90", "FF32CD32", "FF008000",
                                        "FF00DFFF", "FF00A5FF", "FF0045FF", "FF0000FF"}));
    EXPECT_EQ(ranges[0].lowerBound, 0.0);
    // The bound must be the float minimum widened to double, not the double 0.15, since measured
    // floats are compared with it. The last bound comes from a percentage calculation and is
    // allowed a rounding tolerance.
    EXPECT_EQ(ranges[1].lowerBound, double(0.15f));
    EXPECT_DOUBLE_EQ(ranges[8].lowerBound, 6.0);
}

TEST(KmlWriterRanges, MinimumIsTheExactStartOfTheFirstRange) {
    // For many limits l * (m / l * 100) / 100 misses m by a rounding step, which would put
    // a value at the minimum, named Low, into the first colour range.
    for (int i = 1; i < 2000; ++i) {
        // Runs through limits from about 0.027 to 54 in steps that mostly have no exact binary
        // form, to provoke rounding errors.
        const float limit = static_cast<float>(i) / 37.0f;
        std::vector<LevelRange> ranges =
            bandLevelRanges(defaultColourLevels(), limit, 0.15f, " V/m", 1);
        // Ten rows and the low range make eleven, so a smaller count means that leading rows were
        // dropped.
        if (ranges.size() < 11) { // a row was moved to the minimum
            ASSERT_EQ(ranges[1].lowerBound, double(0.15f)) << limit;
        }
    }
}

TEST(KmlWriterRanges, LimitsWithoutARowAboveTheMinimum) {
    const std::string le = " < X \xE2\x89\xA4 ";
    // 0.15 V/m is 150 % of 0.1 V/m: all ten rows give a range, from row 0 unchanged.
    std::vector<LevelRange> small = bandLevelRanges(defaultColourLevels(), 0.1f, 0.15f, " V/m", 3);
    ASSERT_EQ(small.size(), 11u);
    // Row 0 keeps its bound of 0 here, so the low range up to 0.15 overlaps the colour ranges
    // above it.
    EXPECT_EQ(small[1].folderName, "[0 V/m" + le + "0.001 V/m]");
    EXPECT_EQ(small[1].styleId, "lvl_1_3");
    EXPECT_EQ(small[10].folderName, "[X > 0.1 V/m]");
    EXPECT_EQ(small[10].styleId, "lvl_10_3");

    // A negative limit puts every row above the (negative) minimum percentage: row 0 is
    // moved to the minimum and the ranges run on downward, without harm.
    std::vector<LevelRange> negative =
        bandLevelRanges(defaultColourLevels(), -2.0f, 0.15f, " V/m", 1);
    ASSERT_EQ(negative.size(), 11u);
    // 0.15 is -7.5 % of -2, so row 0 at 0 % already lies above it. The next bound is 1 % of -2,
    // which is -0.02 and smaller than the start of its own range.
    EXPECT_EQ(negative[1].lowerBound, double(0.15f));
    EXPECT_EQ(negative[1].folderName, "[0.15 V/m" + le + "-0.02 V/m]");
    EXPECT_EQ(negative[10].folderName, "[X > -2 V/m]");

    // A zero limit and a probe without a minimum: 0/0 percent; nothing is moved.
    std::vector<LevelRange> zero = bandLevelRanges(defaultColourLevels(), 0.0f, 0.0f, " V/m", 2);
    // 0/0 is NaN, and a comparison with NaN is false, so no row counts as above the minimum and
    // all ten stay.
    ASSERT_EQ(zero.size(), 11u);
    for (std::size_t i = 1; i < zero.size(); ++i)
        EXPECT_EQ(zero[i].lowerBound, 0.0);

    // One row: nothing above it to look for.
    std::vector<LevelRange> single = bandLevelRanges({{0, "FF0000FF"}}, 6.0f, 0.15f, " V/m", 1);
    // The single row has no upper neighbour, so it becomes the open range above 0 next to the low
    // range.
    ASSERT_EQ(single.size(), 2u);
    EXPECT_EQ(single[1].folderName, "[X > 0 V/m]");

    // With no rows just the low range remains, so a band always has a folder to put its points in.
    EXPECT_EQ(bandLevelRanges({}, 6.0f, 0.15f, " V/m", 4).size(), 1u);
}

TEST(KmlWriterRanges, PointsOfAnUnfavourableLimitLandInTheirFolders) {
    // Negative and zero limits still give a map with every point in some folder.
    for (float limit : {-2.0f, 0.0f, 0.1f}) {
        SCOPED_TRACE(limit);
        LoggedTrack track = mixedTrack(200, "EZ-4K-72");
        std::array<float, channelSlots> limits = {limit, limit, limit, limit};
        std::string text = exported(track, defaultColourLevels(), limits);
        // wholeDocument adds a placemark for each point in each band, so equal bytes also mean
        // that the export dropped none.
        EXPECT_TRUE(sameBytes(text, wholeDocument(track, defaultColourLevels(), limits)));
    }
}

// The second field is the index of the expected folder in the list the test builds.
struct FolderCase {
    double value;
    std::size_t folder;
};

TEST(KmlWriterRanges, FindLevelFolderTakesUpperBoundsInclusive) {
    pugi::xml_document xml;
    std::vector<LevelFolder> folders;
    // Lower bounds in rising order, as the search needs them. The upper bound of a folder is not
    // stored; it is the lower bound of the next one.
    for (double lower : {0.0, 0.15, 0.24, 0.48, 6.0})
        folders.push_back({xml.append_child("Folder"), "id" + fixedText(lower, 2), lower});
    // A value equal to a bound belongs to the folder below it: 0.15 goes to folder 0 and 0.150001
    // to folder 1. Values under the first bound, such as -5, also go to folder 0, and the last
    // folder has no upper end.
    const FolderCase cases[] = {
        {-5.0, 0}, {0.0, 0},  {0.1, 0}, {0.15, 0}, {0.150001, 1}, {0.24, 1},
        {0.3, 2},  {0.48, 2}, {5.0, 3}, {6.0, 3},  {6.0001, 4},   {1e9, 4},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(findLevelFolder(c.value, folders).styleId, folders[c.folder].styleId);
        EXPECT_EQ(findLevelFolder(c.value, folders).folder, folders[c.folder].folder);
    }
    // With a single folder there is no next bound to compare with, so even 100 lands in it.
    std::vector<LevelFolder> one(folders.begin(), folders.begin() + 1);
    EXPECT_EQ(findLevelFolder(100.0, one).styleId, "id0.00");
}

// The placemark names and folders of one point in a one-band map.
std::pair<std::string, std::string> placedPoint(const std::string& probe, float value,
                                                FieldUnit unit, float limit,
                                                const std::vector<ColourLevel>& levels) {
    LoggedTrack track;
    track.probeName = probe;
    track.channelCount = 1;
    MeasurementRecord r = record({value, 0, 0, 0}, unit);
    track.records = {r, r};
    // The first record only opens a segment and gives no placemark, so the map holds exactly one
    // point. It still supplies the unit text, which is why both copies carry the same unit.
    track.records[0].segmentStart = true;
    pugi::xml_document xml;
    EXPECT_TRUE(xml.load_string(exported(track, levels, {limit, 1, 1, 1}).c_str()));
    // The path needs two nested folders, so it finds the point's placemark and passes over the
    // route, which lies directly under the document.
    pugi::xml_node placemark = xml.select_node("/kml/Document/Folder/Folder/Placemark").node();
    return {placemark.child_value("name"), placemark.parent().child_value("name")};
}

// The limit applies to the first band, the only one exported; name and folder are the texts
// expected for the point.
struct PointCase {
    const char* probe;
    float value;
    FieldUnit unit;
    float limit;
    const char* name;
    const char* folder;
};

TEST(KmlWriterPoints, NamesAndRanges) {
    const std::string le = " < X \xE2\x89\xA4 ";
    // The name and the folder follow separate rules. The name depends on unit and minimum, the
    // folder on the value and the range bounds alone. A probe without a minimum therefore gets a
    // low range from 0 to 0, which takes values at or below 0.
    const PointCase cases[] = {
        // At the minimum of an electric-field probe in V/m: Low, in the low range.
        {"EZ-1K-73", 0.15f, VoltPerMetre, 6, "Value WIDEBAND: Low V/m",
         "[0 V/m < X \xE2\x89\xA4 0.15 V/m]"},
        {"EZ-1K-73", 0.16f, VoltPerMetre, 6, "Value WIDEBAND: 0.16 V/m",
         "[0.15 V/m < X \xE2\x89\xA4 0.24 V/m]"},
        // An upper bound belongs to its range.
        {"EZ-1K-73", 3.0f, VoltPerMetre, 6, "Value WIDEBAND: 3.00 V/m",
         "[2.1 V/m < X \xE2\x89\xA4 3 V/m]"},
        {"EZ-1K-73", 6.0f, VoltPerMetre, 6, "Value WIDEBAND: 6.00 V/m",
         "[3 V/m < X \xE2\x89\xA4 6 V/m]"},
        {"EZ-1K-73", 6.5f, VoltPerMetre, 6, "Value WIDEBAND: 6.50 V/m", "[X > 6 V/m]"},
        // Magnetic-field probe: never Low, the low folder all the same.
        {"HZ-1K-71", 0.01f, AmperePerMetre, 1, "Value WIDEBAND: 0.01 A/m",
         "[0 A/m < X \xE2\x89\xA4 0.05 A/m]"},
        {"HZ-1K-71", 0.05f, AmperePerMetre, 1, "Value WIDEBAND: 0.05 A/m",
         "[0 A/m < X \xE2\x89\xA4 0.05 A/m]"},
        // A V/m value under another probe's minimum.
        {"HZ-1K-71", 0.05f, VoltPerMetre, 1, "Value WIDEBAND: Low V/m",
         "[0 V/m < X \xE2\x89\xA4 0.05 V/m]"},
        // No minimum for other probes: only values at or below 0 are Low.
        {"XZ", 0.01f, VoltPerMetre, 1, "Value WIDEBAND: 0.01 V/m",
         "[0 V/m < X \xE2\x89\xA4 0.01 V/m]"},
        {"", 0.0f, VoltPerMetre, 1, "Value WIDEBAND: Low V/m", "[0 V/m < X \xE2\x89\xA4 0 V/m]"},
        // Points above the minimum with a tiny limit end in the last range.
        {"EZ-1K-73", 0.2f, VoltPerMetre, 0.1f, "Value WIDEBAND: 0.20 V/m", "[X > 0.1 V/m]"},
    };
    for (const PointCase& c : cases) {
        SCOPED_TRACE(std::string(c.probe) + " " + c.name);
        auto [name, folder] = placedPoint(c.probe, c.value, c.unit, c.limit, defaultColourLevels());
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(folder, c.folder);
    }
    // Without level rows every point goes to the low folder.
    auto [name, folder] = placedPoint("EZ-1K-73", 50.0f, VoltPerMetre, 6, {});
    EXPECT_EQ(name, "Value WIDEBAND: 50.00 V/m");
    EXPECT_EQ(folder, "[0 V/m" + le + "0.15 V/m]");
}

// The leading space is part of the unit text, so callers append it straight to a number. A unit
// outside the known values and a track without records both give the same fallback text.
TEST(KmlWriterPoints, UnitTextComesFromTheFirstRecord) {
    LoggedTrack track;
    track.probeName = "HZ-1K-71";
    track.records = {record({1, 0, 0, 0}, AmperePerMetre), record({1, 0, 0, 0}, VoltPerMetre)};
    EXPECT_EQ(kmlUnitText(track), " A/m");
    track.records.front().unit = static_cast<FieldUnit>(42);
    EXPECT_EQ(kmlUnitText(track), " Unknown unit");
    track.records.clear();
    EXPECT_EQ(kmlUnitText(track), " Unknown unit");
}

// The minimum is 0.15 for the probe name starting with E and 0.05 for the one starting with H.
// Lower case does not match, and other names or an empty one give 0.
TEST(KmlWriterPoints, MinimumFieldStrengthByProbeLetter) {
    EXPECT_EQ(minimumFieldStrength("EZ-1K-73"), 0.15f);
    EXPECT_EQ(minimumFieldStrength("HZ-1K-71"), 0.05f);
    EXPECT_EQ(minimumFieldStrength("ez-1k-73"), 0.0f);
    EXPECT_EQ(minimumFieldStrength("Z"), 0.0f);
    EXPECT_EQ(minimumFieldStrength(""), 0.0f);
}

// The input is latitude first, the output longitude first. The trailing space separates one
// position from the next in a coordinate list. With 15 significant digits 45.509999999999998 is
// shortened to 45.51.
TEST(KmlWriterBuilders, CoordinatesInKmlOrderWithFifteenDigits) {
    EXPECT_EQ(formatCoordinate({45.5, 9.25, 0}), "9.25,45.5,0 ");
    EXPECT_EQ(formatCoordinate({-45.5, -9.0625, 0}), "-9.0625,-45.5,0 ");
    // 45 degrees 30.6 minutes is 45.509999999999998 as a double.
    EXPECT_EQ(formatCoordinate({45 + 30.6 / 60, 1.0 / 3, 0}), "0.333333333333333,45.51,0 ");
}

// The paths fail in different ways: a folder that does not exist, a path that is itself a folder,
// and on Linux a device that opens but refuses the data, which shows up only when writing or
// flushing.
TEST(KmlWriterFailure, UnwritablePathsGiveFalse) {
    TempDir dir;
    EXPECT_FALSE(
        exportKml(dir.file("absent/map.kml"), goldenTrack(), defaultColourLevels(), goldenLimits));
    EXPECT_FALSE(
        exportKml(dir.path().string(), goldenTrack(), defaultColourLevels(), goldenLimits));
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_FALSE(exportKml("/dev/full", goldenTrack(), defaultColourLevels(), goldenLimits));
    }
}

} // namespace
} // namespace kestrova
