/*
 * Tests the reading of session logs, from single fields up to whole receiver captures. Most tests
 * join a probe answer and logged blocks into one text, pass it to fromText and check the resulting
 * track; field rules are checked directly on parseRecordText, parseRmc and countValueFields. The
 * same text is also fed to a TextTrackReader in pieces, where the track and the error positions
 * must match those of a single read. Since records are grouped by position, a text needs at least
 * two different positions before records appear in its track, which is why most logs here hold
 * several blocks.
 */
#include "LoggedTextParser.h"
#include "FileBytes.h"
#include "LoggedText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Returns the non-empty lines of a capture in file order, without their line ends. Line numbers
// used by the tests therefore count from 0 over the non-empty lines only.
std::vector<std::string> captureLines(const std::string& name) {
    std::istringstream in(readFile(std::string(KESTROVA_TEST_DATA) + "/nmea/" + name));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // getline removes just the LF. The CR has to go before the emptiness test, or a blank line
        // ending in CRLF would be kept as an empty sentence.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

// Fields are counted from 0, the sentence name being field 0: in "$GPRMC,0907,A" index 2 gives
// "A". A sentence with too few commas gives an empty string, so callers need no length check.
std::string fieldOf(const std::string& sentence, int index) {
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = sentence.find(',', start);
        if (start == std::string::npos)
            return {};
        ++start;
    }
    // For the last field find returns npos; the count is then huge and substr stops at the end of
    // the string. The last field therefore still carries the checksum.
    return sentence.substr(start, sentence.find(',', start) - start);
}

// A session log of one receiver capture: every sentence wrapped as a logged block.
std::string sessionOf(const std::vector<std::string>& sentences) {
    // The probe answer has to come first, since records ahead of it are ignored.
    std::string log = probeAnswer;
    for (const std::string& s : sentences)
        log += blockLine(s);
    return log;
}

} // namespace

TEST(LoggedTextParser, ReadsEveryFieldOfARecord) {
    const std::string text =
        probeAnswer +
        blockLine("$GPRMC,123519.25,A,4807.0380,N,01131.0004,W,022.4,084.4,230394,003.1,W*6A",
                  "1.25;0.5;;0.125;A/m;3.95V", ";59;-118;590;-3.7;45.98-->31/12/19 23:59:58");
    LoggedTrack t = fromText(text);
    // One position only: the builder keeps nothing, so read the record directly as well.
    EXPECT_TRUE(t.records.empty());
    EXPECT_EQ(t.probeName, "EZ-4K-72");
    // The value fields are 1.25, 0.5, empty and 0.125. Counting ends at the empty third one, so
    // there are two channels although the fourth field holds a number.
    EXPECT_EQ(t.channelCount, 2);

    // This is the form in which the reader hands over a record: without the MES= tag and with
    // whitespace removed. Date and time run together, so "31/12/1923:59:58" must split into year
    // 19 and hour 23. The '*' before the checksum is not the end of the record; the second one is.
    const std::string recordText =
        "1.25;0.5;;0.125;A/m;3.95V;$GPRMC,123519.25,A,4807.0380,N,01131.0004,W,022.4,084.4,230394,"
        "003.1,W*6A;;59;-118;590;-3.7;45.98-->31/12/1923:59:58;*";
    MeasurementRecord r = parseRecordText(recordText);
    EXPECT_TRUE(r.fixValid);
    EXPECT_FLOAT_EQ(r.values[0], 1.25f);
    EXPECT_FLOAT_EQ(r.values[1], 0.5f);
    // An empty value field reads as zero and is not an error.
    EXPECT_EQ(r.values[2], 0.0f);
    EXPECT_FLOAT_EQ(r.values[3], 0.125f);
    EXPECT_EQ(r.unit, AmperePerMetre);
    EXPECT_FLOAT_EQ(r.batteryVoltage, 3.95f);
    // Raw accelerations are divided by 590: 59 gives 0.1, -118 gives -0.2 and 590 gives 1.
    EXPECT_FLOAT_EQ(r.acceleration[0], 59.0f / 590.0f);
    EXPECT_FLOAT_EQ(r.acceleration[1], -0.2f);
    EXPECT_FLOAT_EQ(r.acceleration[2], 1.0f);
    EXPECT_FLOAT_EQ(r.temperature, -3.7f);
    EXPECT_FLOAT_EQ(r.relativeHumidity, 45.98f);
    EXPECT_EQ(formatRecordTime(r.instrumentTime), "31/12/19 23:59:58");
    EXPECT_EQ(r.gpsTime.hour, 12);
    EXPECT_EQ(r.gpsTime.minute, 35);
    EXPECT_FLOAT_EQ(r.gpsTime.second, 19.25f);
    EXPECT_EQ(r.gpsTime.day, 23);
    EXPECT_EQ(r.gpsTime.month, 3);
    // The date 230394 is day, month, year, and the year stays at two digits.
    EXPECT_EQ(r.gpsTime.year, 94);
    EXPECT_EQ(r.latitude.degrees, 48);
    // 4807.0380 splits into 48 degrees and 7.038 minutes. The minutes are stored as a double but
    // read as a float, so the expected number has to go through float too; the double 7.038 would
    // differ.
    EXPECT_DOUBLE_EQ(r.latitude.minutes, static_cast<double>(7.038f)) << "float precision";
    EXPECT_EQ(r.latitude.hemisphere, North);
    EXPECT_EQ(r.longitude.degrees, 11);
    EXPECT_DOUBLE_EQ(r.longitude.minutes, static_cast<double>(31.0004f));
    EXPECT_EQ(r.longitude.hemisphere, West);
    EXPECT_FLOAT_EQ(r.speedKnots, 22.4f);
}

// Both conditions are needed: status A in the sentence and the block that follows it. Each
// negative case takes away one of them and leaves the rest of the record as it was.
TEST(LoggedTextParser, RecordIsValidOnlyWithAnActiveFixAndTheExtendedBlock) {
    const std::string rmc = "$GPRMC,090703.00,A,4530.0000,N,00915.0000,E,1.0,0.0,050320,,,A*00";
    // Record texts arrive with their whitespace removed.
    const std::string extended = ";;12;-5;590;23.4;45.1-->05/03/2009:07:03";
    EXPECT_TRUE(parseRecordText(defaultValues + ";" + rmc + extended + ";*").fixValid);
    // Without the extended block the record keeps no instrument time and stays invalid.
    MeasurementRecord plain = parseRecordText(defaultValues + ";" + rmc + ";*");
    // An invalid record is still decoded as far as it goes: the latitude is there, while the
    // instrument time keeps day 0 because the block that would supply it is absent.
    EXPECT_FALSE(plain.fixValid);
    EXPECT_EQ(plain.latitude.degrees, 45);
    EXPECT_EQ(plain.instrumentTime.day, 0);
    const std::string voidFix = "$GPRMC,090703.00,V,4530.0000,N,00915.0000,E,1.0,0.0,050320,,,A*00";
    EXPECT_FALSE(parseRecordText(defaultValues + ";" + voidFix + extended + ";*").fixValid);
}

TEST(LoggedTextParser, CountsLeadingNonEmptyValueFields) {
    // Counting ends at the first empty field, whatever follows: "1;;3;4" gives 1 and
    // ";0.4;0.1;0.1" gives 0. It also ends after four fields, so the unit and the battery voltage
    // are not counted.
    EXPECT_EQ(countValueFields("1.2;0.4;;;V/m;3.9V;"), 2);
    EXPECT_EQ(countValueFields(";0.4;0.1;0.1;V/m;"), 0);
    EXPECT_EQ(countValueFields("1;2;3;4;V/m;3.9V;$GPRMC"), 4);
    EXPECT_EQ(countValueFields("1;;3;4;V/m"), 1);
    EXPECT_EQ(countValueFields(""), 0);
}

TEST(LoggedTextParser, ChannelCountComesFromTheFirstRecordAlone) {
    std::string text = probeAnswer;
    // One filled value field here gives one channel. The later records with four values are kept,
    // but do not raise the count. Each block has its own position, so all three records reach the
    // track.
    text += blockLine(rmcAt("4530.0000", "00915.0000"), "1.0;;;;V/m;3.9V");
    text += blockLine(rmcAt("4530.0100", "00915.0000"), "1.0;2.0;3.0;4.0;V/m;3.9V");
    text += blockLine(rmcAt("4530.0200", "00915.0000"), "1.0;2.0;3.0;4.0;V/m;3.9V");
    LoggedTrack t = fromText(text);
    EXPECT_EQ(t.channelCount, 1);
    EXPECT_EQ(t.records.size(), 3u);
}

TEST(LoggedTextParser, ProbeLineGatesTheWholeFile) {
    const std::string a = blockLine(rmcAt("4530.0000", "00915.0000"));
    const std::string b = blockLine(rmcAt("4531.0000", "00915.0000"));

    LoggedTrack noProbe = fromText(a + b);
    EXPECT_TRUE(noProbe.records.empty());
    EXPECT_TRUE(noProbe.probeName.empty());

    // The probe's name ends at a colon. Without one the name is never complete, so the text is
    // treated as having no probe line at all.
    LoggedTrack colonless = fromText(std::string("xxPRB=EZ-1K-73"));
    EXPECT_TRUE(colonless.probeName.empty());
    EXPECT_TRUE(colonless.records.empty());

    // Records before the probe line are ignored.
    LoggedTrack late = fromText(a + b + probeAnswer + a + b);
    EXPECT_EQ(late.probeName, "EZ-4K-72");
    EXPECT_EQ(late.records.size(), 2u);

    // The name is everything between '=' and ':', blanks included; it is not trimmed as record
    // texts are.
    LoggedTrack noTrim = fromText(std::string("PRB= EZ 1:x") + a + b);
    EXPECT_EQ(noTrim.probeName, " EZ 1");
}

TEST(LoggedTextParser, PauseAnswerAndSkippedRecordsAreRecognisedAnywhere) {
    const std::string a = rmcAt("4530.0000", "00915.0000");
    const std::string b = rmcAt("4531.0000", "00915.0000");
    const std::string c = rmcAt("4532.0000", "00915.0000");
    // "PAUSED;" glued to the record's final '*' without a line break.
    std::string glued = probeAnswer + blockLine(a) + blockLine(b);
    // Takes off the CRLF so that the text ends in the record's '*' and PAUSED; follows it
    // directly.
    glued.resize(glued.size() - 2);
    glued += "PAUSED;" + blockLine(c) + blockLine(a);
    LoggedTrack t = fromText(glued);
    // The pause takes a place of its own in the track: a, b, the pause marker, c, a. The record
    // after the marker opens a new segment.
    ASSERT_EQ(t.records.size(), 5u);
    EXPECT_TRUE(t.records[2].pauseMarker);
    EXPECT_TRUE(t.records[3].segmentStart);

    // A record text whose second '*' comes before any GPRMC is skipped; the next is read.
    std::string skipped =
        probeAnswer + "MES=1;2;3;4;V/m;3.9V;*garbage*" + blockLine(a) + blockLine(b);
    EXPECT_EQ(fromText(skipped).records.size(), 2u);

    // "#BM" drops the records at the current position that were not yet written.
    std::string dropped = probeAnswer + blockLine(a) + blockLine(b) + blockLine(b) +
                          "#BM CLK=OK*\r\n" + blockLine(c) + blockLine(a);
    LoggedTrack d = fromText(dropped);
    // Both b records share one position and still wait in the open group when "#BM" arrives, so
    // they are lost. What remains is a, c, a, with c at minute 32 starting a new segment.
    ASSERT_EQ(d.records.size(), 3u);
    EXPECT_NEAR(d.records[1].latitude.minutes, 32.0, 1e-9);
    EXPECT_TRUE(d.records[1].segmentStart);
}

TEST(LoggedTextParser, WhitespaceAnywhereInsideARecordIsDropped) {
    const std::string a = blockLine(rmcAt("4530.0000", "00915.0000"));
    std::string spaced;
    for (char ch : blockLine(rmcAt("4531.0000", "00915.0000"))) {
        spaced += ch;
        // The filler goes in after separators only, so the MES= tag stays whole. Its length is
        // given as 5 because the last character is a zero byte, which would otherwise end the
        // literal early.
        if (ch == ';' || ch == ',')
            spaced += std::string(" \t\r\n\0", 5);
    }
    LoggedTrack t = fromText(probeAnswer + a + spaced + a);
    ASSERT_EQ(t.records.size(), 3u);
    EXPECT_NEAR(t.records[1].latitude.minutes, 31.0, 1e-9);
    EXPECT_EQ(t.records[1].instrumentTime.hour, 9);
}

TEST(LoggedTextParser, TextEndingInsideARecordDropsIt) {
    std::string text = probeAnswer + blockLine(rmcAt("4530.0000", "00915.0000")) +
                       blockLine(rmcAt("4531.0000", "00915.0000"));
    // Taking off five characters removes the line end, the closing '*' and a little of the record
    // before it. The unfinished record is dropped without an error, and the two complete ones
    // remain.
    std::string cut = blockLine(rmcAt("4532.0000", "00915.0000"));
    LoggedTrack t = fromText(text + cut.substr(0, cut.size() - 5));
    EXPECT_EQ(t.records.size(), 2u);
}

TEST(LoggedTextParser, ParseErrorsNameTheReasonAndTheRecordOffset) {
    // Each case breaks one field and takes the defaults for the rest, so the error can come from
    // that field alone. A longitude of 72000.0, for example, means 720 degrees, more than a byte
    // can hold.
    struct Case {
        const char* what;
        std::string values, rmc, extended;
    } cases[] = {
        {"value not a number", "abc;0;0;0;V/m;3.9V", rmcAt("4530.0", "00915.0"), defaultExtended},
        {"value out of range", "1e99;0;0;0;V/m;3.9V", rmcAt("4530.0", "00915.0"), defaultExtended},
        {"battery not a number", "1;0;0;0;V/m;V3.9", rmcAt("4530.0", "00915.0"), defaultExtended},
        {"time too short", defaultValues, rmcAt("4530.0", "00915.0", "A", "0907"), defaultExtended},
        {"date too short", defaultValues, rmcAt("4530.0", "00915.0", "A", "090703", "0503"),
         defaultExtended},
        {"latitude without minutes", defaultValues, rmcAt("45", "00915.0"), defaultExtended},
        {"longitude without minutes", defaultValues, rmcAt("4530.0", "009"), defaultExtended},
        {"longitude degrees beyond a byte", defaultValues, rmcAt("4530.0", "72000.0"),
         defaultExtended},
        {"temperature not a number", defaultValues, rmcAt("4530.0", "00915.0"),
         ";1;2;3;warm;45-->05/03/20 09:07:03"},
        {"day missing", defaultValues, rmcAt("4530.0", "00915.0"), ";1;2;3;4;45-->/03/20 09:07:03"},
        {"year without hour", defaultValues, rmcAt("4530.0", "00915.0"),
         ";1;2;3;4;45-->05/03/20:07:03"},
        {"second not a number", defaultValues, rmcAt("4530.0", "00915.0"),
         ";1;2;3;4;45-->05/03/20 09:07:x"},
    };
    // A good record in front moves the broken one away from the start of the text, so that an
    // offset counted from the wrong place shows up.
    const std::string good = probeAnswer + blockLine(rmcAt("4530.0000", "00915.0000"));
    for (const Case& c : cases) {
        const std::string text = good + blockLine(c.rmc, c.values, c.extended) +
                                 blockLine(rmcAt("4531.0000", "00915.0000"));
        try {
            fromText(text);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const ParseError& e) {
            // The offset is that of the record text, not of the bad field: the length of
            // everything before the block plus the four characters of "MES=". It must also appear
            // in the message of what().
            EXPECT_EQ(e.offset(), good.size() + 4) << c.what;
            EXPECT_FALSE(e.reason().empty()) << c.what;
            EXPECT_NE(std::string(e.what()).find(std::to_string(good.size() + 4)),
                      std::string::npos);
        }
    }
}

// Leniency depends on the status field. Any status other than A, and a sentence cut before its
// status, gives an invalid fix whatever the other fields hold.
TEST(LoggedTextParser, UnreadableFieldsOfAVoidFixMakeItInvalidNotAnError) {
    // What receivers without a fix really send (cold start, placeholders, cut sentences).
    for (const char* sentence : {
             "$GPRMC,,V,,,,,,,,,,N",
             "$GPRMC,235955.00,V,0000.0000,,,N",
             "$GPRMC,000416.984,V,36000.0000,N,72000.0000,E,0.000000,,260120,,",
             "$GPRMC,001902.00,V,,,,,,,020211,,,N",
             "$GPRMC,000428.00,,E,,,220899,,,N",
             "$GPRMC,0907",
         }) {
        RmcFix fix;
        EXPECT_NO_THROW(fix = parseRmc(sentence)) << sentence;
        EXPECT_FALSE(fix.fixValid) << sentence;
    }
    // The same empty fields under status A are an error, because an active fix has to carry a
    // readable time and position.
    EXPECT_THROW(parseRmc("$GPRMC,,A,,,,,,,,,,N"), ParseError);
    EXPECT_THROW(parseRmc("$GPRMC,000344.03,A,4808.9992,N,4,02.3"), ParseError);

    // A cold start at the head of a survey no longer makes the log unexportable.
    std::string text = probeAnswer + blockLine("$GPRMC,,V,,,,,,,,,,N*53") +
                       blockLine(rmcAt("4530.0000", "00915.0000")) +
                       blockLine("$GPRMC,,V,,,,,,,,,,N*53") +
                       blockLine(rmcAt("4531.0000", "00915.0000"));
    // The records without a fix, ahead of and between the two good ones, leave nothing in the
    // track.
    EXPECT_EQ(fromText(text).records.size(), 2u);
}

TEST(LoggedTextParser, RealReceiverSentencesDecode) {
    struct Case {
        const char* capture;
        // Index into the lines from captureLines; at() throws if the capture is shorter.
        int line;
        Coordinate latitude, longitude;
        float knots;
        RecordTime time;
    } cases[] = {
        {"signalk-gps.nmea",
         0,
         {52, 22.3215f, North},
         {4, 54.5778f, East},
         0.58f,
         {14, 4, 3, 8, 54, 11.0f}},
        {"gpsd-meinberg-gps164.nmea",
         0,
         {47, 42.21f, North},
         {12, 0.75f, East},
         0.0f,
         {23, 12, 18, 22, 9, 52.0f}},
        {"gpsd-cat-ms352.nmea",
         0,
         {38, 42.86006889f, North},
         {117, 5.43645510f, West},
         0.011f,
         {22, 11, 23, 11, 39, 38.5f}},
        {"gpsd-ublox-zed-f9p_hpg1.11.nmea", 0, {}, {}, 0.0f, {}}, // $GNRMC: not taken
    };
    for (const Case& c : cases) {
        const std::string sentence = captureLines(c.capture).at(c.line);
        // For a capture whose chosen line is another kind of sentence, the whole capture is run as
        // a log and must give no records. The expected values in its table row are not used.
        if (sentence.find("GPRMC") == std::string::npos) {
            LoggedTrack t = fromText(sessionOf(captureLines(c.capture)));
            EXPECT_TRUE(t.records.empty()) << c.capture << ": other talkers are not evaluated";
            continue;
        }
        // The sentence is passed without its checksum. If there is no '*', find returns npos and
        // substr keeps the whole sentence.
        RmcFix fix = parseRmc(sentence.substr(0, sentence.find('*')));
        EXPECT_TRUE(fix.fixValid) << c.capture;
        EXPECT_EQ(fix.latitude.degrees, c.latitude.degrees) << c.capture;
        // Exact comparison works because both sides went through float: the table's literals carry
        // an f and the parser reads minutes at float precision.
        EXPECT_EQ(fix.latitude.minutes, c.latitude.minutes) << c.capture;
        EXPECT_EQ(fix.latitude.hemisphere, c.latitude.hemisphere) << c.capture;
        EXPECT_EQ(fix.longitude.degrees, c.longitude.degrees) << c.capture;
        EXPECT_EQ(fix.longitude.minutes, c.longitude.minutes) << c.capture;
        EXPECT_EQ(fix.longitude.hemisphere, c.longitude.hemisphere) << c.capture;
        EXPECT_FLOAT_EQ(fix.speedKnots, c.knots) << c.capture;
        EXPECT_EQ(formatRecordTime(fix.time), formatRecordTime(c.time)) << c.capture;
        // Compared as a number besides the formatted text, so that fractions such as 38.5 are
        // checked too.
        EXPECT_FLOAT_EQ(fix.time.second, c.time.second) << c.capture;
    }
}

// Every capture wrapped as a session log: well-formed captures parse, and the track holds
// one record per run of equal positions among the active fixes (the last run adds one).
TEST(LoggedTextParser, WholeReceiverCapturesBecomeTracks) {
    struct Case {
        const char* capture;
        bool parses;
    } cases[] = {
        {"gpsd-april6_2019.nmea", true},
        {"gpsd-bt451.nmea", true},
        {"gpsd-bundg_zeus_9.nmea", true},
        {"gpsd-cat-ms352.nmea", true},
        {"gpsd-haicom-305N.nmea", true},
        {"gpsd-magellan-ec10.nmea", true},
        {"gpsd-meinberg-gps164.nmea", true},
        {"gpsd-mtk-3301.nmea", true},
        {"gpsd-nmea-rtk.nmea", true},
        {"gpsd-quectel-eg25-g.nmea", true},
        {"gpsd-quectel.nmea", true},
        {"gpsd-sl869.nmea", true},
        {"gpsd-telit-he910.nmea", true},
        {"gpsd-tn200.nmea", true},
        {"gpsd-ublox-8.nmea", true},
        {"gpsd-ublox-lea-5q.nmea", true},
        {"gpsd-ublox-zed-f9p_hpg1.11.nmea", true},
        {"signalk-gps.nmea", true},
        // Holds active fixes with missing fields: a parse error, as for any broken record.
        {"gpsd-gp-320fw-2019-04-07-coldboot.nmea", false},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = captureLines(c.capture);
        const std::string log = sessionOf(lines);
        if (!c.parses) {
            EXPECT_THROW(fromText(log), ParseError) << c.capture;
            continue;
        }
        LoggedTrack t;
        // Ends the test at the first capture that throws, since the track would be empty and the
        // counts below would only add misleading failures.
        ASSERT_NO_THROW(t = fromText(log)) << c.capture;
        EXPECT_TRUE(t.openGroup.empty());

        // Works out the expected number of records from the raw sentences, without the parser.
        // Only active GPRMC sentences count, and sentences in a row with the same position form a
        // run.
        std::size_t runs = 0, lastRun = 0;
        std::string previous;
        for (const std::string& s : lines) {
            if (s.rfind("$GPRMC", 0) != 0 || fieldOf(s, 2) != "A")
                continue;
            // Latitude, longitude and both hemispheres are compared as text, so a run ends as soon
            // as one character of the position changes.
            std::string position = fieldOf(s, 3) + fieldOf(s, 4) + fieldOf(s, 5) + fieldOf(s, 6);
            if (position != previous) {
                ++runs;
                lastRun = 0;
            }
            ++lastRun;
            previous = position;
        }
        std::size_t active = 0;
        for (const std::string& s : lines)
            active += s.rfind("$GPRMC", 0) == 0 && fieldOf(s, 2) == "A";
        // Records are written when the position changes, and the last run adds one at the end.
        // Positions P P Q Q Q give active 5 and lastRun 3, hence 5 - 3 + 1 = 3 records: both of P
        // and one of Q. With a single run the position never changes and the track stays empty.
        const std::size_t expected = runs <= 1 ? 0 : active - lastRun + 1;
        EXPECT_EQ(t.records.size(), expected) << c.capture;
        // Void fixes must not get into the track, and the captures hold no pause answer, so a
        // marker here would be wrong.
        for (const MeasurementRecord& r : t.records)
            EXPECT_TRUE(r.fixValid && !r.pauseMarker) << c.capture;
    }
}

TEST(LoggedTextParser, EveryTruncationOfALogGivesATrackOrAParseError) {
    std::string text = probeAnswer;
    // Six positions, from 4530 to 4535, so that each block closes the group of the one before it.
    for (int i = 0; i < 6; ++i)
        text += blockLine(rmcAt("45" + std::to_string(30 + i) + ".0000", "00915.0000"));
    text += "PAUSED;*;\r\n#BM CLK=OK*\r\n";
    text += blockLine(rmcAt("4540.0000", "00915.0000"));
    // Runs from the empty text up to and including the full one. No prefix may throw: a record cut
    // off by the end is dropped, not reported. No records may be left waiting in the open group
    // either.
    for (std::size_t n = 0; n <= text.size(); ++n) {
        LoggedTrack t;
        ASSERT_NO_THROW(t = fromText(std::string_view(text.data(), n))) << n;
        EXPECT_TRUE(t.openGroup.empty());
    }
}

TEST(LoggedTextParser, StreamsAreReadWholeAndAnUnreadableOneGivesAnEmptyTrack) {
    std::string text = probeAnswer + blockLine(rmcAt("4530.0000", "00915.0000")) +
                       blockLine(rmcAt("4531.0000", "00915.0000"));
    std::istringstream in(text);
    LoggedTrack t = fromText(in);
    EXPECT_EQ(t.records.size(), 2u);

    // The path must not exist. The stream is then in a failed state, and reading it has to give an
    // empty track, not an exception.
    std::ifstream missing("/nonexistent/kestrova.txt");
    LoggedTrack none = fromText(missing);
    EXPECT_TRUE(none.records.empty());
    EXPECT_TRUE(none.probeName.empty());
}

namespace {

// Feeds the text in pieces of the given size.
LoggedTrack inPieces(const std::string& text, std::size_t piece) {
    TextTrackReader reader;
    for (std::size_t at = 0; at < text.size(); at += piece)
        reader.feed(std::string_view(text).substr(at, piece));
    return reader.finish();
}

void expectSameTrack(const LoggedTrack& a, const LoggedTrack& b, const std::string& what) {
    EXPECT_EQ(a.probeName, b.probeName) << what;
    EXPECT_EQ(a.channelCount, b.channelCount) << what;
    // Different sizes end this helper at once, which keeps the index below within both vectors. It
    // does not end the calling test.
    ASSERT_EQ(a.records.size(), b.records.size()) << what;
    for (std::size_t i = 0; i < a.records.size(); ++i) {
        const MeasurementRecord &x = a.records[i], &y = b.records[i];
        EXPECT_EQ(x.pauseMarker, y.pauseMarker) << what << " record " << i;
        EXPECT_EQ(x.segmentStart, y.segmentStart) << what << " record " << i;
        EXPECT_EQ(x.values, y.values) << what << " record " << i;
        // Compared exactly, because both tracks come from the same characters by the same
        // conversion.
        EXPECT_EQ(toDecimalDegrees(x.latitude), toDecimalDegrees(y.latitude)) << what;
        EXPECT_EQ(toDecimalDegrees(x.longitude), toDecimalDegrees(y.longitude)) << what;
        EXPECT_EQ(formatRecordTime(x.instrumentTime), formatRecordTime(y.instrumentTime)) << what;
    }
}

} // namespace

// A long log is read in pieces; wherever a piece ends (inside a tag, a probe name or a
// record), the track is the one of the whole text.
TEST(LoggedTextParser, TextFedInPiecesGivesTheTrackOfTheWholeText) {
    // "PR" here, and "MES" further down, are beginnings of tags that break off. In "MESMES=" the
    // reader has to start matching again at the second M, even when a piece ends in between.
    std::string text = "noise PR";
    text += probeAnswer;
    for (int i = 0; i < 6; ++i)
        text += blockLine(rmcAt("45" + std::to_string(30 + i) + ".0000", "00915.0000"));
    text += "PAUSED;*;\r\n#BM CLK=OK*\r\nMES";
    text += blockLine(rmcAt("4540.0000", "00915.0000"));
    text += blockLine(rmcAt("4541.0000", "00915.0000"));
    text += "MES=1;2;3;4;V/m;3.9V;$GPRMC,cut off at the end";
    const LoggedTrack whole = fromText(text);
    // Makes sure that the reference track has content; two empty tracks would compare as equal.
    ASSERT_GT(whole.records.size(), 6u);
    // Pieces of 1, 2 and 3 are shorter than a four-character tag, so every tag is split across
    // feeds.
    for (std::size_t piece : {1, 2, 3, 5, 7, 64, 1000}) {
        expectSameTrack(inPieces(text, piece), whole, "pieces of " + std::to_string(piece));
        // An ASSERT inside expectSameTrack leaves only that function, so the test has to stop
        // itself here.
        if (HasFatalFailure())
            return;
    }
    std::istringstream in(text);
    expectSameTrack(fromText(in), whole, "stream");
}

TEST(LoggedTextParser, ParseErrorInPiecesNamesTheOffsetAndLineInTheWholeText) {
    const std::string good = probeAnswer + blockLine(rmcAt("4530.0000", "00915.0000"));
    const std::string text = good + blockLine(rmcAt("4530.0", "00915.0"), "abc;0;0;0;V/m;3.9V") +
                             blockLine(rmcAt("4531.0000", "00915.0000"));
    // The last size hands over the whole text in one feed, as the reference for the small pieces.
    for (std::size_t piece : {std::size_t(1), std::size_t(9), text.size()}) {
        try {
            inPieces(text, piece);
            ADD_FAILURE() << piece << ": no error";
        } catch (const ParseError& e) {
            EXPECT_EQ(e.offset(), good.size() + 4) << piece;
            EXPECT_EQ(e.line(), 3u) << piece;
        }
    }
}

// The report names the instrument and the probe's calibration: the serial number is the
// identity answer's fourth field, the date follows the probe's name in its answer. They are
// read wherever the pieces of the text end, and an answer that never ends is not waited for.
TEST(LoggedTextParser, SerialNumberAndCalibrationDateFromTheAnswers) {
    // Fields are separated by semicolons, not commas, and the '*' ends the answer. The fourth
    // field here is therefore 241Q0417.
    const std::string identity =
        "#BM IDN=Area Monitor;Tavrin-VQ,ZMR-Q470-00;FW 1.86 14/01/20;241Q0417*\r\n";
    // Two different positions, so that both records reach the track and every case can expect two.
    const std::string records =
        blockLine(rmcAt("4530.0000", "00915.0000")) + blockLine(rmcAt("4530.1000", "00915.1000"));
    // An identity answer counts only ahead of the probe answer. One with three fields leaves the
    // serial number empty and the search goes on; the first with a fourth field wins, so OTHER is
    // ignored. Text after the probe's colon that is not a date gives an empty calibration date.
    const struct {
        const char* name;
        std::string text;
        std::string serial, calibration;
    } cases[] = {
        {"session log", "#BM MDM=0*\r\n" + identity + probeAnswer + records, "241Q0417",
         "15/03/20"},
        {"no identity answer", probeAnswer + records, "", "15/03/20"},
        {"identity after the probe", probeAnswer + identity + records, "", "15/03/20"},
        {"identity with three fields",
         "#BM IDN=Area Monitor;x;FW 1.86*\r\n" + probeAnswer + records, "", "15/03/20"},
        {"the first identity that names one",
         "#BM IDN=Area Monitor;x;FW 1.86*\r\n" + identity +
             "#BM IDN=Area Monitor;x;FW 1.86;OTHER*\r\n" + probeAnswer + records,
         "241Q0417", "15/03/20"},
        {"a probe answer without a date", "#BM PRB=EZ-4K-72:;V/m*\r\n" + records, "", ""},
        {"a date that is none", "#BM PRB=EZ-4K-72:<b>;V/m*\r\n" + records, "", ""},
        {"answers without an end",
         "#BM IDN=a;b;c;" + std::string(400, 'S') + "\r\n" +
             "#BM PRB=EZ-4K-72:" + std::string(400, '1') + records,
         "", ""},
    };
    for (const auto& c : cases) {
        const LoggedTrack whole = fromText(c.text);
        EXPECT_EQ(whole.serialNumber, c.serial) << c.name;
        EXPECT_EQ(whole.calibrationDate, c.calibration) << c.name;
        // In the case with endless answers, 400 characters run straight into the first record.
        // Giving up on the answer must not swallow the records behind it.
        EXPECT_EQ(whole.records.size(), 2u) << c.name;
        for (std::size_t piece : {1, 2, 3, 7, 64}) {
            const LoggedTrack pieces = inPieces(c.text, piece);
            EXPECT_EQ(pieces.serialNumber, c.serial) << c.name << ", pieces of " << piece;
            EXPECT_EQ(pieces.calibrationDate, c.calibration) << c.name << ", pieces of " << piece;
            EXPECT_EQ(pieces.records.size(), 2u) << c.name << ", pieces of " << piece;
        }
    }
}
