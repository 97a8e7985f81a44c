#include "CellsKmlWriter.h"
#include "CellFixtures.h"
#include "CommandOutput.h"
#include "FileBytes.h"
#include "StrictXml.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace kestrova {
namespace {

using test::readFile;
using test::TempDir;

// The fixture's cells in a map of 6 V/m limits, from an electric-field probe (low up to
// 0.15 V/m). With the default table the ranges start at 0, 0.15, 0.24 (4 %), 0.48 (8 %),
// 0.9 (15 %), 1.2 (20 %), 2.1 (35 %), 3 (50 %) and 6 V/m (100 %).
CellsMapStyle sixVoltStyle(std::size_t band, CellColouring colouring) {
    CellsMapStyle style;
    style.limits = {6.0f, 6.0f, 6.0f, 6.0f};
    style.band = band;
    style.colouring = colouring;
    style.unit = "V/m";
    style.probeName = "EZ-4K-72";
    return style;
}

const std::vector<std::string> sixVoltFolders = {"[0 V/m < X \xE2\x89\xA4 0.15 V/m]",
                                                 "[0.15 V/m < X \xE2\x89\xA4 0.24 V/m]",
                                                 "[0.24 V/m < X \xE2\x89\xA4 0.48 V/m]",
                                                 "[0.48 V/m < X \xE2\x89\xA4 0.9 V/m]",
                                                 "[0.9 V/m < X \xE2\x89\xA4 1.2 V/m]",
                                                 "[1.2 V/m < X \xE2\x89\xA4 2.1 V/m]",
                                                 "[2.1 V/m < X \xE2\x89\xA4 3 V/m]",
                                                 "[3 V/m < X \xE2\x89\xA4 6 V/m]",
                                                 "[X > 6 V/m]"};

// What a viewer makes of a written map.
struct ReadMap {
    pugi::xml_document doc;
    pugi::xml_node document;
    std::vector<std::string> folders;
    // Per placemark name (its column and row): its folder, its square's fill colour, its
    // outline colour and its ring.
    struct Square {
        std::string folder, fill, outline, coordinates, description;
    };
    std::map<std::string, Square> squares;
    std::size_t placemarks = 0;
};

void readMap(const std::string& path, ReadMap& map) {
    const std::string bytes = readFile(path);
    ASSERT_EQ(test::xmlProblem(bytes), "");
    ASSERT_TRUE(map.doc.load_string(bytes.c_str()));
    const pugi::xml_node kml = map.doc.child("kml");
    EXPECT_STREQ(kml.attribute("xmlns").value(), "http://www.opengis.net/kml/2.2");
    map.document = kml.child("Document");
    for (pugi::xml_node folder : map.document.children("Folder")) {
        const std::string name = folder.child_value("name");
        map.folders.push_back(name);
        for (pugi::xml_node placemark : folder.children("Placemark")) {
            ++map.placemarks;
            // "Cell <column>, <row>: <figure>"
            std::string cell = placemark.child_value("name");
            cell = cell.substr(0, cell.find(':'));
            const std::string styleId = std::string(placemark.child_value("styleUrl")).substr(1);
            const pugi::xml_node style =
                map.document.find_child_by_attribute("Style", "id", styleId.c_str());
            EXPECT_TRUE(style) << styleId;
            map.squares[cell] = {name, style.child("PolyStyle").child_value("color"),
                                 style.child("LineStyle").child_value("color"),
                                 placemark.child("Polygon")
                                     .child("outerBoundaryIs")
                                     .child("LinearRing")
                                     .child_value("coordinates"),
                                 placemark.child_value("description")};
        }
    }
}

// Each cell is one square in the folder of the range its chosen figure falls in (a value
// on a range's upper bound stays in that range, as on the KML map), filled with that
// range's colour; a cell without the band is grey in a folder of its own.
TEST(CellsKmlWriter, EachCellIsFilledWithTheColourOfItsRange) {
    struct Square {
        const char* cell;
        std::size_t folder; // in sixVoltFolders; past its end: "No value"
        const char* colour; // bbggrr
    };
    const struct {
        std::size_t band;
        CellColouring colouring;
        std::vector<Square> squares;
    } cases[] = {
        // Max 6.5, 0.2 and 3 (on the bound of 3 V/m).
        {0,
         CellColouring::Max,
         {{"Cell 13912, 262970", 8, "0000ff"},
          {"Cell 13913, 262970", 1, "be522a"},
          {"Cell -1, -2", 6, "00a5ff"}}},
        // Rms 2.5, 0.177 and 3.
        {0,
         CellColouring::Rms,
         {{"Cell 13912, 262970", 6, "00a5ff"},
          {"Cell 13913, 262970", 1, "be522a"},
          {"Cell -1, -2", 6, "00a5ff"}}},
        // "LTE 800": max 1.25 in the first cell, none in the others.
        {2,
         CellColouring::Max,
         {{"Cell 13912, 262970", 5, "00dfff"},
          {"Cell 13913, 262970", 9, "a6a09a"},
          {"Cell -1, -2", 9, "a6a09a"}}},
    };
    const std::vector<CampaignCell> cells = test::threeCells();
    for (const auto& c : cases) {
        SCOPED_TRACE("band " + std::to_string(c.band) +
                     (c.colouring == CellColouring::Max ? " max" : " rms"));
        TempDir dir;
        const std::string path = dir.file("cells.kml");
        ASSERT_TRUE(writeCellsKml(path, cells, test::southernGrid(), test::cellBands(),
                                  sixVoltStyle(c.band, c.colouring)));
        ReadMap map;
        readMap(path, map);
        EXPECT_EQ(map.placemarks, cells.size());
        ASSERT_EQ(map.squares.size(), cells.size());
        for (const Square& square : c.squares) {
            SCOPED_TRACE(square.cell);
            const ReadMap::Square& read = map.squares[square.cell];
            EXPECT_EQ(read.folder, square.folder < sixVoltFolders.size()
                                       ? sixVoltFolders[square.folder]
                                       : std::string("No value"));
            EXPECT_EQ(read.fill, std::string("bf") + square.colour);
            EXPECT_EQ(read.outline, std::string("ff") + square.colour);
        }
    }
}

// Every range has its folder, in ascending order, as the KML map names them, whether or not
// a cell falls in it; the grey folder is there only when some cell has no value. The legend
// names each range with its colour and its count of cells, and the grid.
TEST(CellsKmlWriter, FoldersAndLegendNameEveryRange) {
    TempDir dir;
    const std::string path = dir.file("cells.kml");
    ASSERT_TRUE(writeCellsKml(path, test::threeCells(), test::southernGrid(), test::cellBands(),
                              sixVoltStyle(0, CellColouring::Max)));
    ReadMap map;
    readMap(path, map);
    EXPECT_EQ(map.folders, sixVoltFolders);
    EXPECT_STREQ(map.document.child_value("name"), "Campaign cells: WIDEBAND max");
    const std::string legend = map.document.child_value("description");
    EXPECT_NE(legend.find("WIDEBAND max per 25 m cell, UTM zone 19 south (EPSG:32719), 3 cells"),
              std::string::npos)
        << legend;
    // The low range is white, the one above 6 V/m red; a range's name is escaped as HTML.
    EXPECT_NE(legend.find("<tr><td style=\"background-color:#ffffff\">&#160;&#160;&#160;&#160;"
                          "</td><td>[0 V/m &lt; X \xE2\x89\xA4 0.15 V/m]</td><td>0</td></tr>"),
              std::string::npos)
        << legend;
    EXPECT_NE(legend.find("<td style=\"background-color:#ff0000\">&#160;&#160;&#160;&#160;"
                          "</td><td>[X &gt; 6 V/m]</td><td>1</td></tr>"),
              std::string::npos)
        << legend;

    const std::string withGrey = dir.file("grey.kml");
    ASSERT_TRUE(writeCellsKml(withGrey, test::threeCells(), test::southernGrid(), test::cellBands(),
                              sixVoltStyle(1, CellColouring::Max)));
    ReadMap grey;
    readMap(withGrey, grey);
    std::vector<std::string> folders = sixVoltFolders;
    folders.push_back("No value");
    EXPECT_EQ(grey.folders, folders);
    EXPECT_NE(std::string(grey.document.child_value("description"))
                  .find("<td style=\"background-color:#9aa0a6\">&#160;&#160;&#160;&#160;</td>"
                        "<td>No value</td><td>1</td>"),
              std::string::npos);
}

// A cell's square is its own five corners (longitude, latitude), and its balloon gives
// every band's figures, "No value" for a band the cell lacks.
TEST(CellsKmlWriter, SquareAndBalloonOfACell) {
    const std::vector<CampaignCell> cells = test::threeCells();
    TempDir dir;
    const std::string path = dir.file("cells.kml");
    ASSERT_TRUE(writeCellsKml(path, cells, test::southernGrid(), test::cellBands(),
                              sixVoltStyle(0, CellColouring::Max)));
    ReadMap map;
    readMap(path, map);
    const ReadMap::Square& square = map.squares["Cell 13913, 262970"];

    std::istringstream ring(square.coordinates);
    std::vector<GeoPoint> corners;
    for (std::string position; ring >> position;) {
        GeoPoint p;
        char* end = nullptr;
        p.longitude = std::strtod(position.c_str(), &end);
        p.latitude = std::strtod(end + 1, &end);
        EXPECT_STREQ(end, ",0");
        corners.push_back(p);
    }
    ASSERT_EQ(corners.size(), 5u);
    for (std::size_t i = 0; i < corners.size(); ++i) {
        EXPECT_NEAR(corners[i].longitude, cells[1].polygon[i].longitude, 1e-12) << i;
        EXPECT_NEAR(corners[i].latitude, cells[1].polygon[i].latitude, 1e-12) << i;
    }

    EXPECT_EQ(square.description,
              "<table><tr><th>Column, row: </th><td>13913, 262970</td></tr><tr><th>Samples: "
              "</th><td>2</td></tr><tr><th>Surveys: </th><td>1</td></tr></table><table><tr><th>"
              "Band</th><th>Max</th><th>Mean</th><th>RMS</th><th>P95</th><th>At or above limit"
              "</th></tr><tr><td>WIDEBAND</td><td>0.20 V/m</td><td>0.17 V/m</td><td>0.18 V/m"
              "</td><td>0.20 V/m</td><td>0 of 2</td></tr><tr><td>UMTS 2140</td><td>7.00 V/m</td>"
              "<td>6.50 V/m</td><td>6.52 V/m</td><td>7.00 V/m</td><td>2 of 2</td></tr><tr><td>"
              "LTE 800</td><td colspan=\"5\">No value</td></tr></table>");
    // The viewer puts the placemark's name and description into the program's balloon.
    const std::string balloon =
        map.document.child("Style").child("BalloonStyle").child_value("text");
    EXPECT_NE(balloon.find("<h2>$[name]</h2>$[description]"), std::string::npos);
}

// Names from outside (band names, the unit) cannot break the document, and a band the
// campaign does not have leaves every cell grey rather than reading past the figures.
TEST(CellsKmlWriter, OddNamesAndAnUnknownBandStillMakeAMap) {
    TempDir dir;
    const std::string path = dir.file("odd.kml");
    CellsMapStyle style = sixVoltStyle(0, CellColouring::Max);
    style.unit = "<V&m>";
    ASSERT_TRUE(writeCellsKml(path, test::threeCells(), test::southernGrid(),
                              {"E ]]> <&\x01", "B", "C"}, style));
    ReadMap odd;
    readMap(path, odd);
    EXPECT_EQ(odd.placemarks, 3u);
    EXPECT_EQ(odd.folders.back(), "[X > 6 <V&m>]");

    style.band = 3;
    ASSERT_TRUE(
        writeCellsKml(path, test::threeCells(), test::southernGrid(), test::cellBands(), style));
    ReadMap unknown;
    readMap(path, unknown);
    EXPECT_EQ(unknown.folders, std::vector<std::string>{"No value"});
    EXPECT_EQ(unknown.placemarks, 3u);
}

// GDAL's KML reader (as QGIS opens the map) finds a polygon per cell.
TEST(CellsKmlWriter, GdalReadsAPolygonPerCell) {
    if (!test::hasProgram("ogrinfo"))
        GTEST_SKIP() << "ogrinfo is not installed";
    TempDir dir;
    const std::string path = dir.file("cells.kml");
    ASSERT_TRUE(writeCellsKml(path, test::threeCells(), test::southernGrid(), test::cellBands(),
                              sixVoltStyle(2, CellColouring::Max)));
    const test::CommandOutput out = test::runCommand("ogrinfo -ro -al " + test::shellQuoted(path));
    ASSERT_EQ(out.exitCode, 0) << out.text;
    std::size_t polygons = 0;
    for (std::size_t at = out.text.find("POLYGON Z (("); at != std::string::npos;
         at = out.text.find("POLYGON Z ((", at + 1))
        ++polygons;
    EXPECT_EQ(polygons, 3u) << out.text;
    EXPECT_NE(out.text.find("Name (String) = Cell -1, -2: no value"), std::string::npos);
}

// A cell across the antimeridian is two polygons, cut at +-180, so a globe viewer does not
// stretch it round the world.
TEST(CellsKmlWriter, CellAcrossTheAntimeridianIsTwoPolygons) {
    CampaignCell cell = test::threeCells()[0];
    cell.polygon = {GeoPoint{179.9995, 10.0}, GeoPoint{-179.9995, 10.0}, GeoPoint{-179.9995, 10.5},
                    GeoPoint{179.9995, 10.5}, GeoPoint{179.9995, 10.0}};
    TempDir dir;
    const std::string path = dir.file("antimeridian.kml");
    ASSERT_TRUE(writeCellsKml(path, {cell}, test::southernGrid(), test::cellBands(),
                              sixVoltStyle(0, CellColouring::Max)));
    ReadMap map;
    readMap(path, map);
    const pugi::xml_node placemark = map.doc.select_node("//Placemark").node();
    std::vector<std::string> rings;
    for (pugi::xml_node polygon : placemark.child("MultiGeometry").children("Polygon"))
        rings.push_back(
            polygon.child("outerBoundaryIs").child("LinearRing").child_value("coordinates"));
    EXPECT_EQ(rings, (std::vector<std::string>{
                         "179.9995,10,0 180,10,0 180,10.5,0 179.9995,10.5,0 179.9995,10,0 ",
                         "-180,10,0 -179.9995,10,0 -179.9995,10.5,0 -180,10.5,0 -180,10,0 "}));
}

// A place that takes no file: the outcome names it.
TEST(CellsKmlWriter, UnwritablePlaceIsReportedByName) {
    TempDir dir;
    const std::string path = dir.file("no such folder/cells.kml");
    const WriteOutcome outcome = writeCellsKml(path, test::threeCells(), test::southernGrid(),
                                               test::cellBands(), CellsMapStyle());
    ASSERT_FALSE(outcome);
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].path, path);
    EXPECT_NE(outcome.failures[0].error, 0);
}

} // namespace
} // namespace kestrova
