/*
 * Tests the HTML shown in the balloon of a map point: the shared template with style block and
 * logo, and the table made for one record. The logo is compared with its resource file and parsed
 * as SVG, then the template is checked as style, logo and placeholders joined in that order. The
 * table tests start from the record that readings returns, first comparing the whole text and then
 * changing one field at a time.
 */
#include "KmlBalloon.h"
#include "FileBytes.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace kestrova {
namespace {

using test::readFile;

// The logo exists twice, as a string in the program and as a resource file, so an edit to one has
// to be made in the other too.
TEST(KmlBalloonLogo, EmbeddedTextIsTheResourceFile) {
    const std::string file =
        readFile(std::string(KESTROVA_SOURCE_DIR) + "/resources/icon/icon/Logo.svg");
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(logoSvg, file);
}

TEST(KmlBalloonLogo, IsACompactSvgDocumentOfFilledPaths) {
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // starts-with test.
    EXPECT_EQ(logoSvg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
    // Every point style of a map carries it.
    EXPECT_LT(logoSvg.size(), 3000u);
    // It sits in a CDATA section.
    EXPECT_EQ(logoSvg.find("]]>"), std::string::npos);
    pugi::xml_document svg;
    ASSERT_TRUE(svg.load_string(logoSvg.c_str(), pugi::parse_default | pugi::parse_declaration));
    pugi::xml_node root = svg.child("svg");
    ASSERT_TRUE(root);
    EXPECT_STREQ(root.attribute("viewBox").value(), "0 0 300 100");
    int paths = 0;
    for (pugi::xml_node child : root.children()) {
        EXPECT_STREQ(child.name(), "path");
        EXPECT_TRUE(child.attribute("fill"));
        EXPECT_TRUE(child.attribute("d"));
        ++paths;
    }
    // The loop above checks nothing when the root has no children, so at least one path is
    // required.
    EXPECT_GT(paths, 0);
}

TEST(KmlBalloonTemplate, StyleBlockLogoAndTail) {
    const std::string style =
        "<style> svg {width: 300px; height: 100px}table {width: 300px}th {text-align:left; "
        "padding-right: 5px}tr:nth-child(even) {background-color:#f2f2f2}</style>";
    // KML viewers replace $[name] and $[description] with the values of the clicked placemark,
    // which lets one template serve many points.
    EXPECT_EQ(makeBalloonTemplate(), style + logoSvg + "<h2>$[name]</h2>$[description]");
}

// The time fields run year, month, day, hour, minute, second, so this is printed as 05/03/20
// 09:07:03 with the 3.8 seconds cut to 3.
MeasurementRecord readings() {
    MeasurementRecord r;
    r.instrumentTime = {20, 3, 5, 9, 7, 3.8f};
    r.temperature = 21.6f;
    r.relativeHumidity = 45.98f;
    r.batteryVoltage = 7.5f;
    r.speedKnots = 10.0f;
    r.acceleration = {0.02f, -0.98f, 0.1f};
    return r;
}

TEST(KmlBalloonDescription, TableOfOneRecord) {
    EXPECT_EQ(makePointDescription(readings()),
              "<table>"
              "<tr><th>Date and time: </th><td>05/03/20 09:07:03</td></tr>"
              "<tr><th>Temperature: </th><td>21 C\xC2\xB0 </td></tr>"
              "<tr><th>Relative humidity: </th><td>45 % </td></tr>"
              "<tr><th>Battery: </th><td>7.50 V </td></tr>"
              "<tr><th>Speed: </th><td>18 km/h </td></tr>"
              "<tr><th>Acceleration x: </th><td>0.02 g </td></tr>"
              "<tr><th>Acceleration y: </th><td>-0.98 g </td></tr>"
              "<tr><th>Acceleration z: </th><td>0.10 g </td></tr>"
              "</table>");
}

// The function changes one field of a fresh readings record, so a failing cell points to that
// field alone.
struct CellCase {
    const char* what;
    void (*set)(MeasurementRecord&);
    const char* cell;
};

TEST(KmlBalloonDescription, IntegersAreCutTowardZero) {
    // Cutting -0.4 must give 0 without a minus sign. 0.5399 knots is 0.5399 * 1.852 = 0.9999 km/h
    // and still shows 0, while the battery is rounded to two decimals. Infinity and NaN print as
    // words because converting them to an integer is undefined in C++.
    const CellCase cases[] = {
        {"negative temperature", [](MeasurementRecord& r) { r.temperature = -3.7f; },
         "<td>-3 C\xC2\xB0 </td>"},
        {"small negative temperature", [](MeasurementRecord& r) { r.temperature = -0.4f; },
         "<td>0 C\xC2\xB0 </td>"},
        {"humidity", [](MeasurementRecord& r) { r.relativeHumidity = 99.999f; }, "<td>99 % </td>"},
        {"no speed", [](MeasurementRecord& r) { r.speedKnots = 0.0f; }, "<td>0 km/h </td>"},
        {"speed just under a whole km/h", [](MeasurementRecord& r) { r.speedKnots = 0.5399f; },
         "<td>0 km/h </td>"},
        {"battery", [](MeasurementRecord& r) { r.batteryVoltage = 3.956f; }, "<td>3.96 V </td>"},
        {"temperature out of range",
         [](MeasurementRecord& r) { r.temperature = std::numeric_limits<float>::infinity(); },
         "<td>inf C\xC2\xB0 </td>"},
        {"humidity not a number", [](MeasurementRecord& r) { r.relativeHumidity = std::nanf(""); },
         "<td>nan % </td>"},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.what);
        MeasurementRecord r = readings();
        c.set(r);
        const std::string html = makePointDescription(r);
        EXPECT_NE(html.find(c.cell), std::string::npos) << html;
    }
}

} // namespace
} // namespace kestrova
