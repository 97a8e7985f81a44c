/*
 * Checks the CSV export by comparing whole files with hand-written text and by having an
 * independent reader parse them. exportCsv writes a track into a temporary directory, readBack
 * runs a small Python script on the file and turns its output into rows, and expectRowsMatch
 * compares those rows with the records forEachSurveyRecord yields for the same track. Python and
 * ogrinfo are optional: where one is missing its part is skipped, while the plain text checks
 * still run. readBack reports this through its skipped flag, which has to be looked at before the
 * rows are used.
 */
#include "CsvWriter.h"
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
using test::TempDir;
using test::threeRecordSurvey;

// Reads the file as RFC 4180 with a strict reader: UTF-8 without a byte order mark, quotes
// only around whole fields. Prints "row" and each field as " x<hex UTF-8>", then
// "rows <count>".
const char* const checker = R"PY(
import csv, io, sys

raw = open(sys.argv[1], 'rb').read()
if raw.startswith(b'\xef\xbb\xbf'):
    print('invalid: byte order mark')
    sys.exit(1)
rows = list(csv.reader(io.StringIO(raw.decode('utf-8'), newline=''), strict=True))
for row in rows:
    print('row' + ''.join(' x' + field.encode('utf-8').hex() for field in row))
print('rows %d' % len(rows))
)PY";

// Takes two hex digits at a time, so "4556" becomes "EV". An empty string gives an empty string,
// and an odd last digit would be dropped.
std::string unhex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// The rows as the checker read them; skipped when python3 is not here.
std::vector<std::vector<std::string>> readBack(const TempDir& dir, const std::string& path,
                                               bool& skipped) {
    std::vector<std::vector<std::string>> rows;
    // Set on both paths, because an empty result alone cannot tell a missing python3 from a file
    // the checker rejected.
    skipped = !test::hasProgram("python3");
    if (skipped)
        return rows;
    const std::string script = dir.file("check_csv.py");
    test::writeFile(script, checker);
    // Quoting matters here: one test exports to "odd names.csv", which the shell would otherwise
    // split into two arguments.
    const CommandOutput out =
        test::runCommand("python3 " + test::shellQuoted(script) + " " + test::shellQuoted(path));
    EXPECT_EQ(out.exitCode, 0) << out.text.substr(0, 2000);
    std::istringstream lines(out.text);
    std::size_t announced = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream tokens(line);
        std::string kind;
        tokens >> kind;
        if (kind == "row") {
            rows.emplace_back();
            // The checker's leading x keeps an empty field visible as the token "x". Without it,
            // splitting on whitespace would lose the field and shift the columns after it.
            for (std::string field; tokens >> field;)
                rows.back().push_back(unhex(field.substr(1)));
        } else if (kind == "rows") {
            tokens >> announced;
        } else {
            // Also catches the checker's own "invalid: byte order mark" message, since its first
            // word is neither "row" nor "rows".
            ADD_FAILURE() << "checker said: " << line;
        }
    }
    // The total comes last in the output, so rows without a matching total mean the output was cut
    // short or misread.
    EXPECT_EQ(announced, rows.size());
    return rows;
}

// A number field as a reader takes it: the nearest double; a float must come back as itself.
::testing::AssertionResult readsBackAs(const std::string& field, double expected,
                                       bool asFloat = false) {
    // NaN and both infinities must have been written as an empty field; any text there fails.
    if (!std::isfinite(expected))
        return field.empty()
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "'" << field << "' for " << expected;
    double x = NAN;
    // from_chars ignores the locale, and the end pointer check below rejects leftovers: "0,57"
    // stops at the comma and fails. An empty field for a finite value fails too.
    const auto result = std::from_chars(field.data(), field.data() + field.size(), x);
    if (result.ec != std::errc() || result.ptr != field.data() + field.size())
        return ::testing::AssertionFailure() << "not a number: '" << field << "'";
    // 0.57 read as a double differs from 0.57f widened to double, so a float column is narrowed
    // first and then compared exactly.
    const double back = asFloat ? static_cast<float>(x) : x;
    if (back == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "'" << field << "' is not " << expected;
}

// Three fixed columns, one per channel, then four fixed ones: two channels make nine columns.
std::vector<std::string> header(const LoggedTrack& track) {
    std::vector<std::string> names = {"time", "latitude", "longitude"};
    for (int b = 0; b < track.channelCount; ++b)
        names.push_back(track.bandNames[b]);
    for (const char* name : {"unit", "battery_v", "speed_kn", "segment"})
        names.push_back(name);
    return names;
}

// The header, then a row per survey record with its values and segment.
void expectRowsMatch(const std::vector<std::vector<std::string>>& rows, const LoggedTrack& track) {
    // Holds pointers into the track, so the track must outlive the comparison.
    std::vector<std::pair<const MeasurementRecord*, int>> records;
    forEachSurveyRecord(
        track, [&](const MeasurementRecord& r, int segment) { records.emplace_back(&r, segment); });
    // The extra row is the header. Stopping here keeps rows[0] and rows[i + 1] in range, also when
    // readBack returned nothing.
    ASSERT_EQ(rows.size(), records.size() + 1);
    const std::vector<std::string> names = header(track);
    EXPECT_EQ(rows[0], names);
    // With two channels the bands sit at 3 and 4, so after is 5: unit at 5, battery at 6, speed at
    // 7 and segment at 8.
    const int b0 = 3, after = 3 + track.channelCount;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const MeasurementRecord& r = *records[i].first;
        const std::vector<std::string>& row = rows[i + 1];
        SCOPED_TRACE("record " + std::to_string(i));
        ASSERT_EQ(row.size(), names.size());
        EXPECT_EQ(row[0], isoTime(r.gpsTime));
        // Coordinates are compared as doubles without narrowing, so the file must carry enough
        // digits to restore them exactly.
        EXPECT_TRUE(readsBackAs(row[1], toDecimalDegrees(r.latitude)));
        EXPECT_TRUE(readsBackAs(row[2], toDecimalDegrees(r.longitude)));
        for (int b = 0; b < track.channelCount; ++b)
            EXPECT_TRUE(readsBackAs(row[b0 + b], r.values[b], true)) << "band " << b;
        EXPECT_EQ(row[after], unitName(r.unit));
        EXPECT_TRUE(readsBackAs(row[after + 1], r.batteryVoltage, true));
        EXPECT_TRUE(readsBackAs(row[after + 2], r.speedKnots, true));
        EXPECT_EQ(row[after + 3], std::to_string(records[i].second));
    }
}

// Every line ends with CR LF: no line feed stands alone (none is quoted in these tracks).
::testing::AssertionResult crlfLines(const std::string& text) {
    // The test for position 0 comes first so that text[at - 1] is never read before the start.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        if (at == 0 || text[at - 1] != '\r')
            return ::testing::AssertionFailure() << "a bare line feed at byte " << at;
    // The size is checked first because size() - 2 would wrap around on shorter text.
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0)
        return ::testing::AssertionFailure() << "the last line has no CR LF";
    return ::testing::AssertionSuccess();
}

// A comma, a quote, CR or LF brings on quoting; spaces, a tab or an empty field do not. Inner
// quotes are doubled, so a lone quote becomes four. Replacing a bad byte does not itself cause
// quoting: "\xff," is quoted for its comma, while "\x01" is replaced and stays bare.
TEST(CsvWriter, FieldsAreQuotedOnlyWhenTheyNeedIt) {
    const struct {
        const char* text;
        const char* field;
    } cases[] = {
        {"WIDEBAND", "WIDEBAND"},
        {"UMTS 2140", "UMTS 2140"},
        {" spaced ", " spaced "}, // spaces belong to the field (RFC 4180)
        {"", ""},
        {"tab\there", "tab\there"},
        {"E, peak", "\"E, peak\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {"\xff,", "\"\xEF\xBF\xBD,\""}, // not UTF-8: the file stays UTF-8
        {"\x01", "\xEF\xBF\xBD"},
    };
    // Shown as hex because some inputs hold control characters or invalid UTF-8.
    for (const auto& c : cases)
        EXPECT_EQ(csvField(c.text), c.field) << hexOf(c.text);
}

// Derived by hand: positions are minutes / 60 in decimal degrees (south and west negative),
// floats in their shortest form, times truncated to the second; the record after the pause
// opens segment 2.
TEST(CsvWriter, TinyTrackExactText) {
    TempDir dir;
    const std::string path = dir.file("survey.csv");
    ASSERT_TRUE(exportCsv(path, threeRecordSurvey()));
    // Whole numbers carry no decimal part: the speed is "10" and the second band "5", not "10.0"
    // or "5.0".
    EXPECT_TRUE(sameBytes(readFile(path),
                          "time,latitude,longitude,WIDEBAND,UMTS 2140,unit,battery_v,speed_kn,"
                          "segment\r\n"
                          "2020-03-05T09:07:03Z,45.5,9.25,0.57,0.16,V/m,7.5,10,1\r\n"
                          "2020-03-05T09:07:04Z,45.625,9.375,0.15,5,V/m,7.25,0,1\r\n"
                          "2020-03-05T09:07:10Z,-45.75,-9.0625,3,0.2,A/m,3.95,5.4,2\r\n"));
}

TEST(CsvWriter, EmptyTrackIsTheHeaderAlone) {
    LoggedTrack track;
    track.channelCount = 1;
    // A pause marker yields no row, so a track holding nothing else leaves just the header.
    track.records = {MeasurementRecord::makePauseMarker()};
    TempDir dir;
    const std::string path = dir.file("empty.csv");
    ASSERT_TRUE(exportCsv(path, track));
    EXPECT_EQ(readFile(path),
              "time,latitude,longitude,WIDEBAND,unit,battery_v,speed_kn,segment\r\n");
}

// Band names from outside are quoted where RFC 4180 asks; values that are not finite are
// left empty rather than written as "nan" or "inf".
TEST(CsvWriter, QuotedBandNamesAndEmptyNonFiniteValues) {
    LoggedTrack track = threeRecordSurvey();
    track.bandNames[0] = "E, \"peak\"";
    track.bandNames[1] = "two\r\nlines";
    track.records[0].values[1] = NAN;
    track.records[1].speedKnots = -INFINITY;
    TempDir dir;
    const std::string path = dir.file("odd names.csv");
    ASSERT_TRUE(exportCsv(path, track));
    const std::string text = readFile(path);
    // Cuts at the line break before the first record's year, because the first CR LF in the file
    // lies inside the quoted band name.
    EXPECT_EQ(text.substr(0, text.find("\r\n2020")),
              "time,latitude,longitude,\"E, \"\"peak\"\"\",\"two\r\nlines\",unit,battery_v,"
              "speed_kn,segment");
    EXPECT_NE(text.find(",45.5,9.25,0.57,,V/m,"), std::string::npos) << text;
    EXPECT_NE(text.find(",V/m,7.25,,1\r\n"), std::string::npos) << text;

    bool skipped = false;
    const auto rows = readBack(dir, path, skipped);
    // Skipping comes after the text checks, so those count even without python3.
    if (skipped)
        GTEST_SKIP() << "python3 is not installed: the file was not read back";
    expectRowsMatch(rows, track);
}

// Thousands of records in both hemispheres, written in pieces: every row reads back.
TEST(CsvWriter, LongTrackReadsBackRowByRow) {
    const LoggedTrack track = mixedTrack(6000, "HZ-1K-71");
    std::size_t records = 0;
    // Counted by walking the survey records, as track.records can also hold pause markers.
    forEachSurveyRecord(track, [&](const MeasurementRecord&, int) { ++records; });
    TempDir dir;
    const std::string path = dir.file("long.csv");
    ASSERT_TRUE(exportCsv(path, track));
    const std::string text = readFile(path);
    // Guards the test itself: below 262144 bytes the file might no longer cover the joins between
    // pieces.
    ASSERT_GT(text.size(), 4u * 64 * 1024) << "fits one piece";
    EXPECT_TRUE(crlfLines(text));

    bool ranAll = true;
    if (test::hasProgram("ogrinfo")) {
        const CommandOutput out = test::runCommand(
            "ogrinfo -ro -al -so -oo X_POSSIBLE_NAMES=longitude -oo Y_POSSIBLE_NAMES=latitude " +
            test::shellQuoted(path));
        EXPECT_EQ(out.exitCode, 0) << out.text;
        std::smatch match;
        // The match refers into out.text, so it must be searched as a named string that outlives
        // the match.
        ASSERT_TRUE(std::regex_search(out.text, match, std::regex("Feature Count: ([0-9]+)")))
            << out.text;
        EXPECT_EQ(std::stoul(match[1]), records);
    } else {
        ranAll = false;
    }
    bool skipped = false;
    const auto rows = readBack(dir, path, skipped);
    if (!skipped)
        expectRowsMatch(rows, track);
    // Reported last, so that whichever reader is installed has already done its checks.
    if (!ranAll || skipped)
        GTEST_SKIP() << "ogrinfo or python3 is not installed: not every reader was run";
}

// The host program may set any locale; the numbers keep their decimal point.
TEST(CsvWriter, CommaDecimalLocaleWritesTheSameBytes) {
    const LoggedTrack track = mixedTrack(500, "EZ-4K-72");
    TempDir dir;
    // Written before the comma locale is set up, to serve as the reference.
    ASSERT_TRUE(exportCsv(dir.file("c.csv"), track));
    test::CommaLocale comma;
    if (!comma.active())
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    ASSERT_TRUE(exportCsv(dir.file("comma.csv"), track));
    EXPECT_TRUE(sameBytes(readFile(dir.file("comma.csv")), readFile(dir.file("c.csv"))));
    ASSERT_TRUE(exportCsv(dir.file("tiny.csv"), threeRecordSurvey()));
    // Pins the literal text as well, since two equal files could share the same mistake. A decimal
    // comma would turn 0.15 into two fields.
    EXPECT_NE(readFile(dir.file("tiny.csv")).find(",45.625,9.375,0.15,5,V/m,7.25,0,1\r\n"),
              std::string::npos);
}

} // namespace
} // namespace kestrova
