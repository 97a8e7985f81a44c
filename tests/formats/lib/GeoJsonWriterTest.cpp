#include "GeoJsonWriter.h"
#include "CommaLocale.h"
#include "CommandOutput.h"
#include "FileBytes.h"
#include "SurveyRecords.h"
#include "SurveyTracks.h"
#include "TempDir.h"
#include "TrackFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace kestrova {
namespace {

using test::CommandOutput;
using test::hexOf;
using test::mixedTrack;
using test::readFile;
using test::sameBytes;
using test::segmentedSurvey;
using test::TempDir;
using test::threeRecordSurvey;

// A strict reader of what the writer makes: valid UTF-8 JSON without a byte order mark,
// no repeated member names, no NaN or Infinity, and the RFC 7946 shapes. It prints each
// feature as lines of tokens: "point <lon> <lat>" or "route", "props <name>=<value>..."
// (names and texts as hex UTF-8 after "s", numbers as %.17g after "n", "null"), for a
// route "line <lon> <lat>..." per line, and at the end "features <count>".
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

def position(p):
    if not isinstance(p, list) or len(p) != 2:
        fail('not a position: %r' % (p,))
    text = number(p[0]) + ' ' + number(p[1])
    if not (-180 <= p[0] <= 180 and -90 <= p[1] <= 90):
        fail('out of range: %r' % (p,))
    return text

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
if raw.startswith(b'\xef\xbb\xbf'):
    fail('byte order mark')
doc = json.loads(raw.decode('utf-8'), object_pairs_hook=members, parse_constant=constant)
expect(doc, ['type', 'features'], 'collection')
if doc['type'] != 'FeatureCollection' or not isinstance(doc['features'], list):
    fail('not a feature collection')
for feature in doc['features']:
    expect(feature, ['type', 'geometry', 'properties'], 'feature')
    geometry = feature['geometry']
    expect(geometry, ['type', 'coordinates'], 'geometry')
    if feature['type'] != 'Feature' or not isinstance(feature['properties'], dict):
        fail('not a feature')
    if geometry['type'] == 'Point':
        print('point ' + position(geometry['coordinates']))
    elif geometry['type'] == 'MultiLineString':
        print('route')
    else:
        fail('geometry ' + geometry['type'])
    print(' '.join(['props'] + ['s%s=%s' % (k.encode('utf-8').hex(), value(v))
                                for k, v in feature['properties'].items()]))
    if geometry['type'] == 'MultiLineString':
        if not isinstance(geometry['coordinates'], list):
            fail('route coordinates')
        for line in geometry['coordinates']:
            if not isinstance(line, list) or len(line) < 2:
                fail('a line needs two positions: %r' % (line,))
            print(' '.join(['line'] + [position(p) for p in line]))
print('features %d' % len(doc['features']))
)PY";

struct ReadFeature {
    bool route = false;
    std::vector<double> position;                           // lon, lat of a point
    std::vector<std::pair<std::string, std::string>> props; // hex name, value token
    std::vector<std::vector<double>> lines;                 // lon, lat, lon, lat...
};

double numberOf(const std::string& token) {
    double x = NAN;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), x);
    EXPECT_TRUE(result.ec == std::errc() && result.ptr == token.data() + token.size()) << token;
    return x;
}

std::vector<std::string> tokensOf(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> tokens;
    for (std::string token; in >> token;)
        tokens.push_back(token);
    return tokens;
}

// Runs the checker on the file; empty when python3 is missing or the file failed it (the
// failure is reported).
std::vector<ReadFeature> readBack(const TempDir& dir, const std::string& path, bool& skipped) {
    skipped = !test::hasProgram("python3");
    std::vector<ReadFeature> features;
    if (skipped)
        return features;
    const std::string script = dir.file("check_geojson.py");
    test::writeFile(script, checker);
    const CommandOutput out =
        test::runCommand("python3 " + test::shellQuoted(script) + " " + test::shellQuoted(path));
    EXPECT_EQ(out.exitCode, 0) << out.text.substr(0, 2000);
    std::istringstream lines(out.text);
    std::size_t announced = 0;
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> tokens = tokensOf(line);
        if (tokens.empty())
            continue;
        if (tokens[0] == "point" && tokens.size() == 3) {
            features.push_back({false, {numberOf(tokens[1]), numberOf(tokens[2])}, {}, {}});
        } else if (tokens[0] == "route") {
            features.push_back({true, {}, {}, {}});
        } else if (tokens[0] == "props" && !features.empty()) {
            for (std::size_t i = 1; i < tokens.size(); ++i) {
                const std::size_t eq = tokens[i].find('=');
                features.back().props.emplace_back(tokens[i].substr(1, eq - 1),
                                                   tokens[i].substr(eq + 1));
            }
        } else if (tokens[0] == "line" && !features.empty()) {
            std::vector<double> positions;
            for (std::size_t i = 1; i < tokens.size(); ++i)
                positions.push_back(numberOf(tokens[i]));
            features.back().lines.push_back(positions);
        } else if (tokens[0] == "features" && tokens.size() == 2) {
            announced = std::stoul(tokens[1]);
        } else {
            ADD_FAILURE() << "checker said: " << line;
        }
    }
    EXPECT_EQ(announced, features.size());
    return features;
}

// A property as the checker prints it.
std::string propertyToken(const std::string& hexName, const std::string& value) {
    return "s" + hexName + "=" + value;
}

// The value token the checker prints for a float written by the writer: read as the
// nearest double, it must come back as the same float.
::testing::AssertionResult sameFloat(const std::string& token, float expected) {
    if (!std::isfinite(expected))
        return token == "null" ? ::testing::AssertionSuccess()
                               : ::testing::AssertionFailure() << token << " for " << expected;
    if (token.empty() || token[0] != 'n')
        return ::testing::AssertionFailure() << "not a number: " << token;
    const float back = static_cast<float>(numberOf(token.substr(1)));
    if (back == expected && std::signbit(back) == std::signbit(expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << token << " reads back as " << back << ", not " << expected;
}

// Every survey record is a point with its properties, and the route holds exactly the
// segments of two records or more, in order.
void expectReadBackMatches(const std::vector<ReadFeature>& features, const LoggedTrack& track) {
    struct Expected {
        const MeasurementRecord* record;
        int segment;
    };
    std::vector<Expected> records;
    forEachSurveyRecord(track, [&](const MeasurementRecord& r, int segment) {
        records.push_back({&r, segment});
    });
    ASSERT_EQ(features.size(), records.size() + 1);

    std::vector<std::vector<double>> lines;
    int lastSegment = 0;
    const int channels = std::min<int>(track.channelCount, channelSlots);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const MeasurementRecord& r = *records[i].record;
        const ReadFeature& f = features[i];
        SCOPED_TRACE("record " + std::to_string(i));
        ASSERT_FALSE(f.route);
        EXPECT_EQ(f.position[0], toDecimalDegrees(r.longitude));
        EXPECT_EQ(f.position[1], toDecimalDegrees(r.latitude));
        ASSERT_EQ(f.props.size(), static_cast<std::size_t>(channels) + 5);
        EXPECT_EQ(f.props[0].first, hexOf("time"));
        EXPECT_EQ(f.props[0].second, "s" + hexOf(isoTime(r.gpsTime)));
        for (int b = 0; b < channels; ++b) {
            EXPECT_EQ(f.props[1 + b].first, hexOf(track.bandNames[b]));
            EXPECT_TRUE(sameFloat(f.props[1 + b].second, r.values[b])) << "band " << b;
        }
        const auto& rest = f.props;
        EXPECT_EQ(propertyToken(rest[channels + 1].first, rest[channels + 1].second),
                  propertyToken(hexOf("unit"), "s" + hexOf(unitName(r.unit))));
        EXPECT_EQ(rest[channels + 2].first, hexOf("battery_v"));
        EXPECT_TRUE(sameFloat(rest[channels + 2].second, r.batteryVoltage));
        EXPECT_EQ(rest[channels + 3].first, hexOf("speed_kn"));
        EXPECT_TRUE(sameFloat(rest[channels + 3].second, r.speedKnots));
        EXPECT_EQ(propertyToken(rest[channels + 4].first, rest[channels + 4].second),
                  propertyToken(hexOf("segment"), "n" + std::to_string(records[i].segment)));

        const double lon = toDecimalDegrees(r.longitude), lat = toDecimalDegrees(r.latitude);
        if (records[i].segment != lastSegment) {
            lines.emplace_back();
        } else if (std::abs(lon - lines.back()[lines.back().size() - 2]) > 180.0) {
            // Across the antimeridian: the line ends at one side and goes on from the other,
            // where the straight step, with the longitude taken on past 180, meets it.
            const double lon0 = lines.back()[lines.back().size() - 2];
            const double lat0 = lines.back().back();
            const double side = lon0 > 0 ? 180.0 : -180.0;
            const double lonOnPast = lon + 2 * side;
            const double crossing = lat0 + (lat - lat0) * (side - lon0) / (lonOnPast - lon0);
            // A position on the antimeridian itself is its own end of the cut.
            if (lon0 != side)
                lines.back().insert(lines.back().end(), {side, crossing});
            lines.emplace_back();
            if (lon != -side)
                lines.back().insert(lines.back().end(), {-side, crossing});
        }
        lastSegment = records[i].segment;
        lines.back().push_back(lon);
        lines.back().push_back(lat);
    }
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::vector<double>& line) { return line.size() < 4; }),
                lines.end());

    const ReadFeature& route = features.back();
    ASSERT_TRUE(route.route);
    ASSERT_EQ(route.props.size(), 2u);
    EXPECT_EQ(route.props[0].first, hexOf("name"));
    EXPECT_EQ(route.props[0].second, "s" + hexOf("Route"));
    EXPECT_EQ(route.props[1].first, hexOf("probe"));
    EXPECT_EQ(route.props[1].second, "s" + hexOf(track.probeName));
    ASSERT_EQ(route.lines.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(route.lines[i].size(), lines[i].size()) << "line " << i;
        for (std::size_t k = 0; k < lines[i].size(); ++k)
            EXPECT_NEAR(route.lines[i][k], lines[i][k], 1e-9) << "line " << i << " number " << k;
    }
}

// ogrinfo's count of the file's features, or -1 when ogrinfo is not here.
long ogrFeatureCount(const std::string& path) {
    if (!test::hasProgram("ogrinfo"))
        return -1;
    const CommandOutput out = test::runCommand("ogrinfo -ro -al -so " + test::shellQuoted(path));
    EXPECT_EQ(out.exitCode, 0) << out.text;
    std::smatch match;
    static const std::regex count("Feature Count: ([0-9]+)");
    if (!std::regex_search(out.text, match, count)) {
        ADD_FAILURE() << "no feature count in:\n" << out.text;
        return 0;
    }
    return std::stol(match[1]);
}

// The route feature's "coordinates" text.
std::string routeCoordinates(const std::string& text) {
    const std::string from = R"("type":"MultiLineString","coordinates":)";
    const std::size_t start = text.find(from);
    const std::size_t end = text.find(R"(},"properties":{"name")", start);
    if (start == std::string::npos || end == std::string::npos)
        return "(no route)";
    return text.substr(start + from.size(), end - start - from.size());
}

std::vector<int> segmentNumbers(const std::string& text) {
    static const std::regex number(R"("segment":([0-9]+))");
    std::vector<int> numbers;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number);
         it != std::sregex_iterator(); ++it)
        numbers.push_back(std::stoi((*it)[1]));
    return numbers;
}

// Derived by hand: positions [lon,lat] are minutes / 60, floats in their shortest form
// (0.57f is "0.57"), times truncated to the second. The third record is a segment of its
// own after the pause, a single point, so it has no line in the route.
TEST(GeoJsonWriter, TinyTrackExactText) {
    TempDir dir;
    const std::string path = dir.file("survey.geojson");
    ASSERT_TRUE(exportGeoJson(path, threeRecordSurvey()));
    EXPECT_TRUE(
        sameBytes(readFile(path),
                  "{\"type\":\"FeatureCollection\",\"features\":[\n"
                  R"({"type":"Feature","geometry":{"type":"Point","coordinates":[9.25,45.5]},)"
                  R"("properties":{"time":"2020-03-05T09:07:03Z","WIDEBAND":0.57,"UMTS 2140":0.16,)"
                  R"("unit":"V/m","battery_v":7.5,"speed_kn":10,"segment":1}},)"
                  "\n"
                  R"({"type":"Feature","geometry":{"type":"Point","coordinates":[9.375,45.625]},)"
                  R"("properties":{"time":"2020-03-05T09:07:04Z","WIDEBAND":0.15,"UMTS 2140":5,)"
                  R"("unit":"V/m","battery_v":7.25,"speed_kn":0,"segment":1}},)"
                  "\n"
                  R"({"type":"Feature","geometry":{"type":"Point","coordinates":[-9.0625,-45.75]},)"
                  R"("properties":{"time":"2020-03-05T09:07:10Z","WIDEBAND":3,"UMTS 2140":0.2,)"
                  R"("unit":"A/m","battery_v":3.95,"speed_kn":5.4,"segment":2}},)"
                  "\n"
                  R"({"type":"Feature","geometry":{"type":"MultiLineString",)"
                  R"("coordinates":[[[9.25,45.5],[9.375,45.625]]]},)"
                  R"("properties":{"name":"Route","probe":"EZ-4K-72"}})"
                  "\n]}\n"));
}

// A LineString needs two positions (RFC 7946 3.1.4): a segment of one record is left out
// of the route, its point stays, and the segment numbers of the points do not change.
TEST(GeoJsonWriter, RouteHasALinePerSegmentOfTwoRecordsOrMore) {
    struct Case {
        std::vector<int> sizes;
        const char* route;
        std::vector<int> segments;
    };
    const Case cases[] = {
        {{}, "[]", {}},
        {{1}, "[]", {1}},
        {{1, 1}, "[]", {1, 2}},
        {{2}, "[[[1,1],[2,2]]]", {1, 1}},
        {{1, 2}, "[[[2,2],[3,3]]]", {1, 2, 2}},
        {{3, 1}, "[[[1,1],[2,2],[3,3]]]", {1, 1, 1, 2}},
        {{2, 1, 3}, "[[[1,1],[2,2]],[[4,4],[5,5],[6,6]]]", {1, 1, 2, 3, 3, 3}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.sizes));
        const std::string path = dir.file("route.geojson");
        const LoggedTrack track = segmentedSurvey(c.sizes);
        ASSERT_TRUE(exportGeoJson(path, track));
        const std::string text = readFile(path);
        EXPECT_EQ(routeCoordinates(text), c.route);
        EXPECT_EQ(segmentNumbers(text), c.segments);
        bool skipped = false;
        const std::vector<ReadFeature> features = readBack(dir, path, skipped);
        if (!skipped)
            expectReadBackMatches(features, track);
    }
}

// RFC 7946 3.1.9: a line that crosses the antimeridian is cut there, the pieces meeting at
// 180 and -180 at the latitude the step crosses it. Positions are [lon,lat], exact in binary
// (minutes / 60); a step of more than 180 degrees of longitude is taken the short way round.
TEST(GeoJsonWriter, RouteLinesAreCutAtTheAntimeridian) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> positions; // lon, lat; one segment
        const char* route;
    };
    const Case cases[] = {
        {"eastward",
         {{179.5, 10}, {-179.5, 12}},
         "[[[179.5,10],[180,11]],[[-180,11],[-179.5,12]]]"},
        {"westward, a quarter of the step before the line",
         {{-179.75, 10}, {179.25, 6}},
         "[[[-179.75,10],[-180,9]],[[180,9],[179.25,6]]]"},
        {"there and back, with points before and after",
         {{179, 1}, {179.5, 1}, {-179.5, 3}, {179.5, 5}, {179, 5}},
         "[[[179,1],[179.5,1],[180,2]],[[-180,2],[-179.5,3],[-180,4]],[[180,4],[179.5,5],"
         "[179,5]]]"},
        {"along the antimeridian itself", {{180, 1}, {180, 2}}, "[[[180,1],[180,2]]]"},
        {"from 180 on to the west",
         {{179.5, 10}, {180, 11}, {-179.5, 12}},
         "[[[179.5,10],[180,11]],[[-180,11],[-179.5,12]]]"},
        {"from the east onto -180",
         {{179.5, 1}, {-180, 2}, {-179.5, 3}},
         "[[[179.5,1],[180,2]],[[-180,2],[-179.5,3]]]"},
        {"half the globe is not a crossing", {{-90, 10}, {90, 10}}, "[[[-90,10],[90,10]]]"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoggedTrack track;
        track.probeName = "EZ-4K-72";
        track.channelCount = 1;
        for (const auto& [lon, lat] : c.positions) {
            MeasurementRecord r = test::record({1.0f, 0, 0, 0});
            r.latitude = fromDecimalDegrees(lat, false);
            r.longitude = fromDecimalDegrees(lon, true);
            r.segmentStart = track.records.empty();
            track.records.push_back(r);
        }
        const std::string path = dir.file("across.geojson");
        ASSERT_TRUE(exportGeoJson(path, track));
        const std::string text = readFile(path);
        EXPECT_EQ(routeCoordinates(text), c.route);
        bool skipped = false;
        const std::vector<ReadFeature> features = readBack(dir, path, skipped);
        if (!skipped)
            expectReadBackMatches(features, track);
    }
}

TEST(GeoJsonWriter, PausesAloneMakeAnEmptyCollectionWithItsRoute) {
    LoggedTrack track;
    track.channelCount = 4;
    track.records = {MeasurementRecord::makePauseMarker(), MeasurementRecord::makePauseMarker()};
    TempDir dir;
    const std::string path = dir.file("empty.geojson");
    ASSERT_TRUE(exportGeoJson(path, track));
    EXPECT_EQ(readFile(path),
              "{\"type\":\"FeatureCollection\",\"features\":[\n"
              R"({"type":"Feature","geometry":{"type":"MultiLineString","coordinates":[]},)"
              R"("properties":{"name":"Route","probe":""}})"
              "\n]}\n");
    const long count = ogrFeatureCount(path);
    if (count >= 0) {
        EXPECT_EQ(count, 1);
    }
}

// Names and texts from outside (a probe name from a log, band names) must not break the
// document; a value that is not finite becomes null, as JSON has no NaN.
TEST(GeoJsonWriter, NamesAreEscapedAndNonFiniteValuesAreNull) {
    LoggedTrack track = threeRecordSurvey();
    track.probeName = "EZ \"4K\"\\72\n";
    track.bandNames[0] = "E, \"peak\"";
    track.bandNames[1] = "tab\there";
    track.records[0].values[0] = NAN;
    track.records[1].batteryVoltage = INFINITY;
    TempDir dir;
    const std::string path = dir.file("odd names.geojson");
    ASSERT_TRUE(exportGeoJson(path, track));
    const std::string text = readFile(path);
    EXPECT_NE(text.find(R"("probe":"EZ \"4K\"\\72\n")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("E, \"peak\"":null,"tab\there":0.16)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("battery_v":null)"), std::string::npos) << text;

    bool skipped = false;
    const std::vector<ReadFeature> features = readBack(dir, path, skipped);
    if (skipped)
        GTEST_SKIP() << "python3 is not installed: the document was not read back";
    expectReadBackMatches(features, track);
}

// Thousands of records in both hemispheres, pauses and fresh starts: the output is written
// in pieces, and every piece must join into one document that reads back record by record.
TEST(GeoJsonWriter, LongTrackReadsBackRecordByRecord) {
    const LoggedTrack track = mixedTrack(6000, "HZ-1K-71");
    std::size_t records = 0;
    forEachSurveyRecord(track, [&](const MeasurementRecord&, int) { ++records; });
    TempDir dir;
    const std::string path = dir.file("long.geojson");
    ASSERT_TRUE(exportGeoJson(path, track));
    ASSERT_GT(std::filesystem::file_size(path), 4u * 64 * 1024) << "fits one piece";

    const long count = ogrFeatureCount(path);
    if (count >= 0) {
        EXPECT_EQ(count, static_cast<long>(records) + 1);
    }
    bool skipped = false;
    const std::vector<ReadFeature> features = readBack(dir, path, skipped);
    if (!skipped)
        expectReadBackMatches(features, track);
    if (count < 0 || skipped)
        GTEST_SKIP() << "ogrinfo or python3 is not installed: not every reader was run";
}

// The host program may set any locale; the text must not follow it.
TEST(GeoJsonWriter, CommaDecimalLocaleWritesTheSameBytes) {
    const LoggedTrack track = mixedTrack(500, "EZ-4K-72");
    TempDir dir;
    ASSERT_TRUE(exportGeoJson(dir.file("c.geojson"), track));
    test::CommaLocale comma;
    if (!comma.active())
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    ASSERT_TRUE(exportGeoJson(dir.file("comma.geojson"), track));
    EXPECT_TRUE(sameBytes(readFile(dir.file("comma.geojson")), readFile(dir.file("c.geojson"))));
}

} // namespace
} // namespace kestrova
