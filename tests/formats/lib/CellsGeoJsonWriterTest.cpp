#include "CellsGeoJsonWriter.h"
#include "CellFixtures.h"
#include "CommandOutput.h"
#include "FileBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace kestrova {
namespace {

using test::CommandOutput;
using test::hexOf;
using test::readFile;
using test::TempDir;

// A strict reader of the cells document: valid UTF-8 JSON, no repeated member names, no
// NaN or Infinity, the collection's members in order with its grid, Polygon features with
// one closed ring of five positions. It prints "grid <size> <zone> <hemisphere>", then per
// feature "ring <lon> <lat>..." and "props <name>=<value>..." (names and texts as hex UTF-8
// after "s", numbers as %.17g after "n", integers as they are, "null"), and at the end
// "features <count>".
const char* const checker = R"PY(
import json, sys

def fail(message):
    print('invalid: ' + message)
    sys.exit(1)

def members(pairs):
    names = [name for name, _ in pairs]
    if len(names) != len(set(names)):
        fail('repeated member in %r' % names)
    return dict(pairs)

def constant(name):
    fail('not JSON: ' + name)

def number(x):
    if isinstance(x, bool) or not isinstance(x, (int, float)):
        fail('not a number: %r' % (x,))
    return str(x) if isinstance(x, int) else '%.17g' % x

def value(v):
    if v is None:
        return 'null'
    if isinstance(v, str):
        return 's' + v.encode('utf-8').hex()
    return 'n' + number(v)

def expect(obj, names, what):
    if not isinstance(obj, dict) or list(obj) != names:
        fail('%s members %r' % (what, list(obj) if isinstance(obj, dict) else obj))

raw = open(sys.argv[1], 'rb').read()
doc = json.loads(raw.decode('utf-8'), object_pairs_hook=members, parse_constant=constant)
expect(doc, ['type', 'grid', 'features'], 'collection')
if doc['type'] != 'FeatureCollection' or not isinstance(doc['features'], list):
    fail('not a feature collection')
grid = doc['grid']
expect(grid, ['size', 'zone', 'hemisphere'], 'grid')
print('grid %s %s %s' % (number(grid['size']), number(grid['zone']), grid['hemisphere']))
for feature in doc['features']:
    expect(feature, ['type', 'geometry', 'properties'], 'feature')
    geometry = feature['geometry']
    expect(geometry, ['type', 'coordinates'], 'geometry')
    if feature['type'] != 'Feature' or geometry['type'] != 'Polygon':
        fail('not a polygon feature')
    rings = geometry['coordinates']
    if len(rings) != 1 or len(rings[0]) != 5 or rings[0][0] != rings[0][-1]:
        fail('not one closed ring of five positions: %r' % (rings,))
    for p in rings[0]:
        if len(p) != 2 or not (-180 <= p[0] <= 180 and -90 <= p[1] <= 90):
            fail('not a position: %r' % (p,))
    print(' '.join(['ring'] + [number(x) for p in rings[0] for x in p]))
    print(' '.join(['props'] + ['s%s=%s' % (k.encode('utf-8').hex(), value(v))
                                for k, v in feature['properties'].items()]))
print('features %d' % len(doc['features']))
)PY";

struct ReadCell {
    std::vector<double> ring;                               // lon, lat, lon, lat...
    std::vector<std::pair<std::string, std::string>> props; // hex name, value token
};

struct ReadCells {
    std::string grid;
    std::vector<ReadCell> cells;
};

double numberOf(const std::string& token) {
    double x = NAN;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), x);
    EXPECT_TRUE(result.ec == std::errc() && result.ptr == token.data() + token.size()) << token;
    return x;
}

// Runs the checker on the file; skipped when python3 is missing.
ReadCells readBack(const TempDir& dir, const std::string& path, bool& skipped) {
    ReadCells read;
    skipped = !test::hasProgram("python3");
    if (skipped)
        return read;
    const std::string script = dir.file("check_cells.py");
    test::writeFile(script, checker);
    const CommandOutput out =
        test::runCommand("python3 " + test::shellQuoted(script) + " " + test::shellQuoted(path));
    EXPECT_EQ(out.exitCode, 0) << out.text.substr(0, 2000);
    std::istringstream lines(out.text);
    std::size_t announced = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "grid") {
            read.grid = line.substr(5);
        } else if (kind == "ring") {
            read.cells.emplace_back();
            for (std::string token; in >> token;)
                read.cells.back().ring.push_back(numberOf(token));
        } else if (kind == "props" && !read.cells.empty()) {
            for (std::string token; in >> token;) {
                const std::size_t eq = token.find('=');
                read.cells.back().props.emplace_back(token.substr(1, eq - 1), token.substr(eq + 1));
            }
        } else if (kind == "features") {
            in >> announced;
        } else {
            ADD_FAILURE() << "checker said: " << line;
        }
    }
    EXPECT_EQ(announced, read.cells.size());
    return read;
}

// A property as the document should hold it: an integer (written as one), a float (read
// back as the same float), a double (read back as the same double) or null.
struct Property {
    enum Kind { Integer, Single, Double, Null };
    std::string name;
    Kind kind;
    double value = 0.0;
};

::testing::AssertionResult holds(const std::pair<std::string, std::string>& read,
                                 const Property& expected) {
    if (read.first != hexOf(expected.name))
        return ::testing::AssertionFailure()
               << "property " << read.first << " where " << expected.name << " belongs";
    const std::string& token = read.second;
    bool same = false;
    switch (expected.kind) {
    case Property::Integer:
        same = token == "n" + std::to_string(static_cast<long long>(expected.value));
        break;
    case Property::Single:
        same = token.size() > 1 && token[0] == 'n' &&
               static_cast<float>(numberOf(token.substr(1))) == static_cast<float>(expected.value);
        break;
    case Property::Double:
        same = token.size() > 1 && token[0] == 'n' && numberOf(token.substr(1)) == expected.value;
        break;
    case Property::Null:
        same = token == "null";
        break;
    }
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << expected.name << " is " << token;
}

// The five figures of a band, as the cell has them or null.
void addBand(std::vector<Property>& props, const std::string& band,
             const std::optional<BandCellFigures>& f) {
    if (!f) {
        for (const char* suffix : {"_max", "_mean", "_rms", "_p95", "_at_or_above"})
            props.push_back({band + suffix, Property::Null});
        return;
    }
    props.push_back({band + "_max", Property::Single, f->max});
    props.push_back({band + "_mean", Property::Double, f->mean});
    props.push_back({band + "_rms", Property::Double, f->rms});
    props.push_back({band + "_p95", Property::Single, f->p95});
    props.push_back({band + "_at_or_above", Property::Integer, double(f->atOrAbove)});
}

// Every cell is a polygon of its own corners, with exactly the properties named as the
// campaign's bands are, null for a band the cell lacks; the grid says south.
TEST(CellsGeoJsonWriter, EveryCellReadsBackWithItsFigures) {
    const std::vector<CampaignCell> cells = test::threeCells();
    TempDir dir;
    const std::string path = dir.file("cells.geojson");
    ASSERT_TRUE(writeCellsGeoJson(path, cells, test::southernGrid(), test::cellBands()));

    // The names as they stand in the text, not only as a reader makes them out.
    const std::string text = readFile(path);
    EXPECT_NE(text.find(R"("grid":{"size":25,"zone":19,"hemisphere":"south"})"), std::string::npos);
    EXPECT_NE(text.find(R"("column":13913,"row":262970,"samples":2,"surveys":1,)"
                        R"("WIDEBAND_max":0.2,)"),
              std::string::npos);
    EXPECT_NE(text.find(R"("LTE 800_max":null,"LTE 800_mean":null,"LTE 800_rms":null,)"
                        R"("LTE 800_p95":null,"LTE 800_at_or_above":null}})"),
              std::string::npos);

    bool skipped = false;
    const ReadCells read = readBack(dir, path, skipped);
    if (skipped)
        GTEST_SKIP() << "python3 is not installed: the document was not read back";
    EXPECT_EQ(read.grid, "25 19 south");
    ASSERT_EQ(read.cells.size(), cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE("cell " + std::to_string(i));
        const CampaignCell& cell = cells[i];
        std::vector<double> ring;
        for (const GeoPoint& corner : cell.polygon)
            ring.insert(ring.end(), {corner.longitude, corner.latitude});
        EXPECT_EQ(read.cells[i].ring, ring);

        std::vector<Property> props = {{"column", Property::Integer, double(cell.column)},
                                       {"row", Property::Integer, double(cell.row)},
                                       {"samples", Property::Integer, double(cell.samples)},
                                       {"surveys", Property::Integer, double(cell.surveys)}};
        for (std::size_t b = 0; b < test::cellBands().size(); ++b)
            addBand(props, test::cellBands()[b], cell.bands[b]);
        ASSERT_EQ(read.cells[i].props.size(), props.size());
        for (std::size_t p = 0; p < props.size(); ++p)
            EXPECT_TRUE(holds(read.cells[i].props[p], props[p]));
    }
}

// A northern grid says so; no cells make an empty collection that is still a document; a
// band name is escaped as any outside text is.
TEST(CellsGeoJsonWriter, GridNamesItsHemisphereAndOddBandNamesAreEscaped) {
    CampaignGrid grid;
    grid.size = 12.5;
    grid.zone = 32;
    grid.north = true;
    TempDir dir;
    const std::string empty = dir.file("empty.geojson");
    ASSERT_TRUE(writeCellsGeoJson(empty, {}, grid, test::cellBands()));
    EXPECT_EQ(readFile(empty), "{\"type\":\"FeatureCollection\",\"grid\":{\"size\":12.5,"
                               "\"zone\":32,\"hemisphere\":\"north\"},\"features\":[\n]}\n");

    const std::string odd = dir.file("odd.geojson");
    const std::vector<CampaignCell> cells = {test::threeCells()[2]};
    ASSERT_TRUE(writeCellsGeoJson(odd, cells, grid, {"E \"peak\"\\"}));
    EXPECT_NE(readFile(odd).find(R"("E \"peak\"\\_max":3,)"), std::string::npos) << readFile(odd);

    bool skipped = false;
    for (const std::string& path : {empty, odd}) {
        const ReadCells read = readBack(dir, path, skipped);
        if (skipped)
            GTEST_SKIP() << "python3 is not installed: the documents were not read back";
        EXPECT_EQ(read.grid, "12.5 32 north");
    }
}

// A cell across the antimeridian is a MultiPolygon of its two parts, cut at +-180 (RFC
// 7946, 3.1.9), which GDAL reads as one feature.
TEST(CellsGeoJsonWriter, CellAcrossTheAntimeridianIsAMultiPolygon) {
    CampaignCell cell = test::cellAt(0, 0, 0.0, 0.0);
    cell.polygon = {GeoPoint{179.9995, 10.0}, GeoPoint{-179.9995, 10.0}, GeoPoint{-179.9995, 10.5},
                    GeoPoint{179.9995, 10.5}, GeoPoint{179.9995, 10.0}};
    CampaignGrid grid;
    grid.zone = 60;
    TempDir dir;
    const std::string path = dir.file("antimeridian.geojson");
    ASSERT_TRUE(writeCellsGeoJson(path, {cell}, grid, {}));
    EXPECT_NE(readFile(path).find(
                  R"({"type":"MultiPolygon","coordinates":[[[[179.9995,10],[180,10],[180,10.5],)"
                  R"([179.9995,10.5],[179.9995,10]]],[[[-180,10],[-179.9995,10],[-179.9995,10.5],)"
                  R"([-180,10.5],[-180,10]]]]},"properties":{"column":0,"row":0,)"
                  R"("samples":0,"surveys":0}})"),
              std::string::npos)
        << readFile(path);
    if (!test::hasProgram("ogrinfo"))
        GTEST_SKIP() << "ogrinfo is not installed";
    const CommandOutput out = test::runCommand("ogrinfo -ro -al -so " + test::shellQuoted(path));
    EXPECT_NE(out.text.find("Geometry: Multi Polygon\nFeature Count: 1\n"), std::string::npos)
        << out.text;
}

// A place that takes no file: the outcome names it, and nothing is left there.
TEST(CellsGeoJsonWriter, UnwritablePlaceIsReportedByName) {
    TempDir dir;
    const std::string path = dir.file("no such folder/cells.geojson");
    const WriteOutcome outcome =
        writeCellsGeoJson(path, test::threeCells(), test::southernGrid(), test::cellBands());
    ASSERT_FALSE(outcome);
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].path, path);
    EXPECT_NE(outcome.failures[0].error, 0);
}

// GDAL, which QGIS and most GIS programs read through, sees polygons with the figures as
// typed fields.
TEST(CellsGeoJsonWriter, GdalReadsPolygonsWithTypedFields) {
    if (!test::hasProgram("ogrinfo"))
        GTEST_SKIP() << "ogrinfo is not installed";
    TempDir dir;
    const std::string path = dir.file("cells.geojson");
    ASSERT_TRUE(
        writeCellsGeoJson(path, test::threeCells(), test::southernGrid(), test::cellBands()));
    const CommandOutput out = test::runCommand("ogrinfo -ro -al -so " + test::shellQuoted(path));
    ASSERT_EQ(out.exitCode, 0) << out.text;
    for (const char* line :
         {"Geometry: Polygon\n", "Feature Count: 3\n", "column: Integer", "row: Integer",
          "samples: Integer", "surveys: Integer", "WIDEBAND_max: Real", "WIDEBAND_mean: Real",
          "WIDEBAND_rms: Real", "WIDEBAND_p95: Real", "WIDEBAND_at_or_above: Integer",
          "UMTS 2140_max: Real", "LTE 800_at_or_above: Integer"})
        EXPECT_NE(out.text.find(line), std::string::npos) << line << " not in:\n" << out.text;
}

} // namespace
} // namespace kestrova
