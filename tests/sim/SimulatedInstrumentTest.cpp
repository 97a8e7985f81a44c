#include "SimulatedInstrument.h"
#include "TestLogFiles.h"

#include "FileBytes.h"
#include "LoggedTextParser.h"
#include "MemoryDump.h"
#include "ProgramSide.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

using namespace kestrova;
using namespace kestrova::sim;
using namespace kestrova::test;

namespace {

const std::string defaultIdentity =
    "#BM IDN=Area Monitor;Tavrin-VQ,ZMR-Q470-00;FW 1.86 14/01/20;241Q0417*\r\n";

// The "$GPRMC" sentence of a block, without its checksum, and its checksum digits.
struct Sentence {
    std::string body, checksum;
};

Sentence rmcOf(const std::string& block) {
    const std::size_t from = block.find("$GPRMC");
    if (from == std::string::npos)
        return {};
    const std::size_t star = block.find('*', from);
    return {block.substr(from + 1, star - from - 1), block.substr(star + 1, 2)};
}

// Fields of the RMC sentence (0 = "GPRMC").
std::vector<std::string> rmcFields(const std::string& block) {
    return splitKeepEmpty(rmcOf(block).body, ',');
}

unsigned xorOf(const std::string& text) {
    unsigned x = 0;
    for (char c : text)
        x ^= static_cast<unsigned char>(c);
    return x;
}

// Starts the stream at the program's pace and gathers n blocks.
std::vector<std::string> stream(ProgramSide& p, int n) {
    p.write("#BMSMBSv*");
    std::vector<std::string> blocks;
    for (int i = 0; i < n; ++i)
        blocks.push_back(p.readBlock());
    return blocks;
}

} // namespace

// --- Answers as the program parses them ------------------------------------------------

TEST(SimulatedInstrumentAnswers, IdentityFieldsSitWhereTheProgramReadsThem) {
    SimulatedInstrument instrument{SimulatorOptions{}};
    ProgramSide p(instrument);
    const std::string answer = p.command("#BM?IDNF*");
    EXPECT_EQ(answer, defaultIdentity);
    const IdentityFields id = parseIdentity(answer);
    EXPECT_EQ(id.model, "ZMR-Q470-00");
    EXPECT_EQ(id.firmwareVersion, "1.86");
    EXPECT_EQ(id.firmwareDate, "14/01/20");
    EXPECT_EQ(id.serialNumber, "241Q0417*\r\n"); // the program keeps the frame end

    SimulatorOptions o;
    o.instrumentModel = "ZMR-Q470-01";
    o.firmwareVersion = "1.6";
    o.firmwareDate = "02/03/18";
    o.serialNumber = "17Q0001";
    SimulatedInstrument other{o};
    ProgramSide q(other);
    const IdentityFields changed = parseIdentity(q.command("#BM?IDNF*"));
    EXPECT_EQ(changed.model, "ZMR-Q470-01");
    EXPECT_EQ(changed.firmwareVersion, "1.6");
    EXPECT_EQ(changed.firmwareDate, "02/03/18");
    EXPECT_EQ(changed.serialNumber, "17Q0001*\r\n");
}

TEST(SimulatedInstrumentAnswers, ProbeAnswerHasTwoPartsAndItsFieldsInPlace) {
    const struct {
        const char* probe;
        const char* calibration;
        const char* unit;
        const char* answer;
    } cases[] = {
        {"EZ-4K-72", "12/11/19", "V/m", "#BM PRB=EZ-4K-72:12/11/19;V/m:0.20:200.00*\r\n"},
        {"EZ-1K-73", "01/02/21", "A/m", "#BM PRB=EZ-1K-73:01/02/21;A/m:0.20:100.00*\r\n"},
        {"HZ-1K-71", "30/06/20", "uT", "#BM PRB=HZ-1K-71:30/06/20;uT:0.20:100.00*\r\n"},
    };
    for (const auto& c : cases) {
        SimulatorOptions o;
        o.probeModel = c.probe;
        o.calibrationDate = c.calibration;
        o.unit = c.unit;
        SimulatedInstrument instrument{o};
        ProgramSide p(instrument);
        const std::string answer = p.command("#BM?PRB*");
        EXPECT_EQ(answer, c.answer);
        const ProbeFields fields = parseProbe(answer);
        EXPECT_TRUE(fields.accepted) << c.probe;
        EXPECT_EQ(fields.model, c.probe);
        EXPECT_EQ(fields.calibrationDate, c.calibration);
        EXPECT_EQ(fields.unit, c.unit); // without the frame end: more fields follow a ':'
    }
}

// The connection sequence as the program runs it, with the exact commands it sends.
TEST(SimulatedInstrumentAnswers, ConnectionSequence) {
    SimulatedInstrument instrument{SimulatorOptions{}};
    ProgramSide p(instrument);
    // Before the switch-off the module reports itself on.
    EXPECT_EQ(p.command("#BM?MDM*"), "#BM MDM=1*\r\n");

    EXPECT_EQ(p.command("#BM$MDM0*"), "#BM MDM=0*\r\n");
    p.write("#BM?MES*");
    const SimTime asked = p.now;
    const std::optional<std::string> poll = p.pollAnswer();
    ASSERT_TRUE(poll.has_value());
    EXPECT_LE(p.now - asked, 500ms);
    EXPECT_EQ(poll->rfind("#BM MES=", 0), 0u);
    EXPECT_EQ(parseIdentity(p.command("#BM?IDNF*")).model, "ZMR-Q470-00");
    EXPECT_FALSE(p.command("#BM?MES*").empty());
    EXPECT_FALSE(p.command("#BM$MDM0*").empty());
    EXPECT_EQ(p.command("#BMSSWIO*"), "#BM SWI=0*\r\n");
    EXPECT_EQ(p.command("#BM?MDM*"), "#BM MDM=0*\r\n");
    p.discardInput();
    EXPECT_TRUE(parseProbe(p.command("#BM?PRB*")).accepted);

    const std::vector<std::string> sent = {"#BM?MDM*",  "#BM$MDM0*", "#BM?MES*",
                                           "#BM?IDNF*", "#BM?MES*",  "#BM$MDM0*",
                                           "#BMSSWIO*", "#BM?MDM*",  "#BM?PRB*"};
    EXPECT_EQ(instrument.commands(), sent);
}

// The measurement poll: six fields, the battery ending in "V", as the program splits them.
TEST(SimulatedInstrumentAnswers, MeasurementPoll) {
    SimulatedInstrument instrument{SimulatorOptions{}};
    ProgramSide p(instrument);
    const std::string answer = p.command("#BM?MES*");
    ASSERT_EQ(answer.rfind("#BM MES=", 0), 0u);
    ASSERT_EQ(answer.substr(answer.size() - 3), "*\r\n");
    const std::vector<std::string> fields =
        splitKeepEmpty(answer.substr(8, answer.size() - 11), ';');
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_EQ(fields[4], "V/m");
    EXPECT_EQ(fields[5].back(), 'V');
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(fields[i].find('.'), fields[i].size() - 3) << fields[i]; // two decimals
}

// Unknown commands, and answers echoed back by a terminal, are recorded and ignored.
TEST(SimulatedInstrumentAnswers, UnknownCommandsGetNoAnswer) {
    SimulatedInstrument instrument{SimulatorOptions{}};
    instrument.receive("#BM?XYZ*", 0ms);
    instrument.receive("#BM MDM=0*\r\n", 0ms);
    EXPECT_EQ(instrument.pending(1000ms), 0u);
    EXPECT_EQ(instrument.commands().size(), 2u);
}

// --- The serial line ------------------------------------------------------------------

TEST(SimulatedInstrumentLine, NothingBecomesReadableInsideTheWrite) {
    SimulatedInstrument instrument{SimulatorOptions{}, 1000ms};
    instrument.receive("#BM?IDNF*", 1000ms);
    EXPECT_EQ(instrument.pending(1000ms), 0u);
    // 71 bytes at 115200 baud take 7 ms on the line, after 3 ms of processing.
    EXPECT_EQ(instrument.pending(1009ms), 0u);
    EXPECT_EQ(instrument.pending(1010ms), defaultIdentity.size());
    EXPECT_EQ(instrument.nextEvent(1010ms), std::nullopt);
    // Reads take at most what is queued, in order.
    EXPECT_EQ(instrument.read(8, 1010ms), "#BM IDN=");
    EXPECT_EQ(instrument.read(1000, 1010ms), defaultIdentity.substr(8));
    EXPECT_EQ(instrument.read(1000, 1010ms), "");
}

TEST(SimulatedInstrumentLine, CommandsArriveInPiecesAndAmidNoise) {
    SimulatedInstrument instrument{SimulatorOptions{}};
    instrument.receive("xx#BM?ID", 0ms);
    instrument.receive("NF*", 1ms);
    instrument.receive("junk*", 2ms);
    instrument.receive("#BMSCLD ", 3ms);
    instrument.receive("05.03.20", 4ms);
    instrument.receive("*", 5ms);
    const std::vector<std::string> expected = {"#BM?IDNF*", "#BMSCLD 05.03.20*"};
    EXPECT_EQ(instrument.commands(), expected);
    EXPECT_EQ(instrument.read(1000, 100ms), defaultIdentity + "#BM CLD=05.03.20*\r\n");
}

TEST(SimulatedInstrumentLine, PurgeDropsWhatHasArrivedOnly) {
    SimulatedInstrument instrument{SimulatorOptions{}};
    instrument.receive("#BM?IDNF*", 0ms);
    instrument.receive("#BM?MDM*", 0ms);
    // The identity answer has arrived by 10 ms, the wifi answer is still on the line.
    instrument.purgeInput(10ms);
    EXPECT_EQ(instrument.pending(10ms), 0u);
    EXPECT_EQ(instrument.read(100, 100ms), "#BM MDM=1*\r\n");
}

TEST(SimulatedInstrumentLine, SameSeedSameBytes) {
    auto run = [](std::uint64_t seed) {
        SimulatorOptions o;
        o.seed = seed;
        o.enable(Fault::SplitFrames).enable(Fault::GarbageBetweenFrames);
        SimulatedInstrument instrument{o};
        ProgramSide p(instrument);
        p.command("#BM?IDNF*");
        stream(p, 5);
        return p.reads;
    };
    EXPECT_EQ(run(7), run(7));
    EXPECT_NE(run(7), run(8));
}

// --- Memory erase and clock ------------------------------------------------------------

TEST(SimulatedInstrumentControl, EraseTakesItsTimeAndEmptiesTheMemory) {
    SimulatorOptions o;
    o.eraseTime = 1500ms;
    SimulatedInstrument instrument{o};
    ProgramSide p(instrument);
    stream(p, 3);
    p.command("#BM?MES*");
    ASSERT_EQ(instrument.memory().records.size(), 3u);

    p.write("#BMSEEM*");
    const SimTime asked = p.now;
    EXPECT_EQ(instrument.pending(asked + 1500ms), 0u);
    EXPECT_EQ(p.readAnswer(), "#BM EEM=OK*\r\n");
    EXPECT_GE(p.now - asked, 1500ms);
    EXPECT_TRUE(instrument.memory().records.empty());
    p.now += 3000ms;
    EXPECT_EQ(p.command("#BMSERM*"), "#BM ERM=OK*\r\n");
}

TEST(SimulatedInstrumentControl, ClockEchoPassesTheProgramsCheckAndTheClockRunsOn) {
    SimulatedInstrument instrument{SimulatorOptions{}};
    ProgramSide p(instrument);
    EXPECT_EQ(p.setClock("14.12.24", "14.30.15"), "Instrument time updated 14.30.15 - 14/12/24");

    // A date or time that does not exist is refused and leaves the clock alone.
    p.write("#BMSCLD 30.02.24*");
    EXPECT_EQ(p.readAnswer(), "#BM CLD=ERR*\r\n");
    p.write("#BMSCLT 24.00.00*");
    EXPECT_EQ(p.readAnswer(), "#BM CLT=ERR*\r\n");

    // The stream starts 300 ms after the clock was set; blocks come a period apart.
    std::vector<std::string> blocks = stream(p, 2);
    EXPECT_NE(blocks[0].find("-->14/12/24 14:30:16*\r\n"), std::string::npos) << blocks[0];
    EXPECT_NE(blocks[1].find("-->14/12/24 14:30:17*\r\n"), std::string::npos) << blocks[1];
    p.command("#BM?MES*");

    // Across midnight and the year's end.
    EXPECT_EQ(p.setClock("31.12.24", "23.59.59"), "Instrument time updated 23.59.59 - 31/12/24");
    blocks = stream(p, 2);
    EXPECT_NE(blocks[0].find("-->01/01/25 00:00:00*"), std::string::npos) << blocks[0];
    EXPECT_NE(blocks[1].find("-->01/01/25 00:00:01*"), std::string::npos) << blocks[1];
}

// --- The measurement stream -------------------------------------------------------------

TEST(SimulatedInstrumentStream, OneBlockPerPeriodThenPausedThenStopped) {
    SimulatorOptions o;
    o.blockPeriod = 250ms;
    SimulatedInstrument instrument{o, 0ms};
    instrument.receive("#BMSMBSv*", 1000ms);
    EXPECT_EQ(instrument.loggingState(), LoggingState::Running);
    EXPECT_EQ(instrument.pending(1249ms), 0u);
    EXPECT_EQ(instrument.nextEvent(1249ms), 1250ms);
    // Blocks come due as time advances, however it is stepped.
    const std::string all = instrument.read(100000, 2000ms);
    const std::vector<std::string> lines = splitKeepEmpty(all, '\n');
    int ends = 0;
    for (const std::string& l : lines)
        ends += l == "*\r" || (l.size() > 1 && l.substr(l.size() - 2) == "*\r");
    EXPECT_EQ(ends, 3); // 1250, 1500, 1750; the 2000 ms block is still on the line
    EXPECT_EQ(instrument.memory().records.size(), 4u);

    instrument.receive("#BMSMPA*", 2000ms);
    EXPECT_EQ(instrument.loggingState(), LoggingState::Paused);
    instrument.read(100000, 2020ms); // the 2000 ms block
    EXPECT_EQ(instrument.read(100000, 2760ms), "PAUSED\r\n*\r\n"
                                               "PAUSED\r\n*\r\n"
                                               "PAUSED\r\n*\r\n");
    ASSERT_EQ(instrument.memory().records.size(), 7u);
    EXPECT_EQ(instrument.memory().records[4].pauseFlag, 1);
    EXPECT_EQ(instrument.memory().records[6].pauseFlag, 1);

    instrument.receive("#BMSMBSv*", 2760ms); // resume: no erase, same rhythm
    EXPECT_EQ(instrument.read(100000, 3050ms).rfind("MES=", 0), 0u);

    instrument.receive("#BM?MES*", 3100ms);
    EXPECT_EQ(instrument.loggingState(), LoggingState::Stopped);
    EXPECT_EQ(instrument.read(100000, 3200ms).rfind("#BM MES=", 0), 0u);
    EXPECT_EQ(instrument.pending(10000ms), 0u);
    EXPECT_EQ(instrument.nextEvent(10000ms), std::nullopt);
    EXPECT_EQ(instrument.memory().records.size(), 8u);
}

// The block as the program's reading rules see it.
TEST(SimulatedInstrumentStream, BlockShape) {
    SimulatedInstrument instrument{SimulatorOptions{}};
    ProgramSide p(instrument);
    for (const std::string& block : stream(p, 20)) {
        ASSERT_EQ(block.rfind("MES=", 0), 0u) << block;
        // One frame end, at the end: a checksum star is never followed by CR LF.
        EXPECT_EQ(block.find("*\r\n"), block.size() - 3) << block;
        // Display: the first 44 characters without "MES=" give at least six fields.
        std::string head = block.substr(0, 44).substr(4);
        const std::vector<std::string> shown = splitKeepEmpty(head, ';');
        EXPECT_GE(shown.size(), 6u) << block;
        // Battery: field 5 of the logged line, with its 'V'.
        const std::vector<std::string> logged = splitKeepEmpty(logLine(block), ';');
        EXPECT_EQ(logged[5].back(), 'V') << block;
        // The fix sentence, checksum and all.
        const Sentence rmc = rmcOf(block);
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", xorOf(rmc.body));
        EXPECT_EQ(rmc.checksum, hex) << block;
        const std::vector<std::string> f = rmcFields(block);
        ASSERT_EQ(f.size(), 13u) << block;
        EXPECT_EQ(f[2], "A");
        EXPECT_EQ(f[3].size(), 9u);  // ddmm.mmmm
        EXPECT_EQ(f[5].size(), 10u); // dddmm.mmmm
        EXPECT_EQ(f[9], "050320");
        // The logged line has the empty field that opens the extended block.
        EXPECT_NE(logLine(block).find("*" + rmc.checksum + ";;"), std::string::npos);
    }
}

TEST(SimulatedInstrumentStream, OneBandProbeLeavesTheBandFieldsEmpty) {
    SimulatorOptions o;
    o.probeModel = "EZ-1K-73";
    SimulatedInstrument instrument{o};
    ProgramSide p(instrument);
    const std::string block = stream(p, 1)[0];
    const std::vector<std::string> fields = splitKeepEmpty(logLine(block).substr(4), ';');
    EXPECT_FALSE(fields[0].empty());
    EXPECT_EQ(fields[1] + fields[2] + fields[3], "");
    EXPECT_FALSE(instrument.memory().block2.valid);
    EXPECT_EQ(instrument.memory().block1.name, "EZ-1K-73");
}

// The wideband value sweeps from the lowest to the highest value along the route and each
// band, never above it, reaches well over a third of the highest; the speed swings across
// both sample distances (5 and 10 m/s).
TEST(SimulatedInstrumentStream, ValuesAndSpeedCrossTheLimits) {
    const struct { double low, high; } cases[] = {{0.30, 8.00}, {1.00, 3.00}, {0.0, 40.0}};
    for (const auto& c : cases) {
        SimulatorOptions o;
        o.fieldMin = c.low;
        o.fieldMax = c.high;
        SimulatedInstrument instrument{o};
        std::array<long, 4> lowest{}, highest{};
        lowest.fill(1L << 30);
        long slowest = 1L << 30, fastest = 0;
        for (int s = 0; s < 3600; ++s) {
            const Measurement m = instrument.measurementAt(SimTime(s * 1000));
            for (int b = 0; b < 4; ++b) {
                lowest[b] = std::min(lowest[b], m.values[b]);
                highest[b] = std::max(highest[b], m.values[b]);
                ASSERT_LE(m.values[b], m.values[0]) << b;
            }
            slowest = std::min(slowest, m.speedKnots);
            fastest = std::max(fastest, m.speedKnots);
        }
        EXPECT_GE(lowest[0], std::lround(c.low * 100));
        EXPECT_LE(lowest[0], std::lround(c.low * 100) + 5);
        EXPECT_LE(highest[0], std::lround(c.high * 100));
        EXPECT_GE(highest[0], std::lround(c.high * 100 * 0.95));
        for (int b = 1; b < 4; ++b) {
            EXPECT_LE(lowest[b], std::lround(c.low * 100)) << b;
            EXPECT_GE(highest[b], std::lround(c.high * 100 * 0.4)) << b;
        }
        EXPECT_LT(slowest * 0.514444 / 100, 5.0);
        EXPECT_GT(fastest * 0.514444 / 100, 10.0);
    }
}

// --- From blocks and memory to the export ------------------------------------------------

namespace {

struct Survey {
    std::string log;    // the session log as the program writes it
    std::string memory; // the memory read
    std::vector<SimTime> blockTimes;
};

// Probe query, a drive of `before` blocks, a pause of three periods, `after` more blocks,
// Stop, then the memory read.
Survey survey(const SimulatorOptions& o, int before, int after) {
    SimulatedInstrument instrument{o};
    ProgramSide p(instrument);
    Survey s;
    s.log += p.command("#BM?PRB*");
    s.log += p.command("#BMSEEM*");
    s.log += p.command("#BMSERM*");
    p.write("#BMSMBSv*");
    const SimTime started = p.now;
    int due = 0;
    auto take = [&](int n) {
        for (int i = 0; i < n; ++i) {
            const std::string block = p.readBlock();
            s.log += logLine(block);
            if (block.rfind("MES=", 0) == 0)
                s.blockTimes.push_back(started + o.blockPeriod * (due + 1));
            ++due;
        }
    };
    take(before);
    p.write("#BMSMPA*");
    take(3);
    p.write("#BMSMBSv*");
    take(after);
    // Stop: its answer goes to the next log file.
    p.write("#BM?MES*");
    p.pollAnswer();
    p.discardInput();
    p.write("#BM?MBR*");
    s.memory = p.readMemoryDump();
    return s;
}

} // namespace

// The loop from live survey to exported map: the logged blocks are a logged-data text
// whose records carry valid fixes at the route's positions.
TEST(SimulatedInstrumentExport, LoggedBlocksParseIntoRecordsOnTheRoute) {
    SimulatorOptions o;
    o.blockPeriod = 700ms;
    SimulatedInstrument reference{o};
    const Survey s = survey(o, 12, 12);
    const LoggedTrack track = fromText(std::string_view(s.log));
    EXPECT_EQ(track.probeName, "EZ-4K-72");
    EXPECT_EQ(track.channelCount, 4);
    // Every block at its own position: each record enters the track, plus one marker.
    ASSERT_EQ(s.blockTimes.size(), 24u);
    ASSERT_EQ(track.records.size(), 25u);
    std::size_t block = 0;
    for (std::size_t i = 0; i < track.records.size(); ++i) {
        const MeasurementRecord& r = track.records[i];
        if (i == 12) {
            EXPECT_TRUE(r.pauseMarker);
            continue;
        }
        EXPECT_TRUE(r.fixValid);
        EXPECT_EQ(r.segmentStart, i == 0 || i == 13) << i;
        const SimTime t = s.blockTimes[block++];
        const Route::Place place = reference.route().at(reference.distanceAt(t));
        // ddmm.mmmm: a 0.0001-minute step is 1.7e-6 degrees.
        EXPECT_NEAR(toDecimalDegrees(r.latitude), place.position.latitude, 1e-6) << i;
        EXPECT_NEAR(toDecimalDegrees(r.longitude), place.position.longitude, 1e-6) << i;
        const Measurement m = reference.measurementAt(t);
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_FLOAT_EQ(r.values[ch], m.values[ch] / 100.0f) << i;
        EXPECT_EQ(r.unit, VoltPerMetre);
        EXPECT_FLOAT_EQ(r.batteryVoltage, m.battery / 100.0f);
        EXPECT_FLOAT_EQ(r.speedKnots, m.speedKnots / 100.0f);
        EXPECT_FLOAT_EQ(r.acceleration[2], m.acceleration[2] / 590.0f);
        // The instrument clock runs an hour ahead of the receiver's UTC.
        const CivilTime local = fromMillis(o.gpsStart + t.count() + 3600000);
        RecordTime expected{local.year % 100, local.month,  local.day,
                            local.hour,       local.minute, float(local.second)};
        EXPECT_EQ(formatRecordTime(r.instrumentTime), formatRecordTime(expected)) << i;
    }
}

TEST(SimulatedInstrumentExport, MemoryReadDecodesIntoTheSameTrack) {
    const struct {
        const char* probe;
        const char* unit;
    } cases[] = {{"EZ-4K-72", "V/m"}, {"EZ-1K-73", "A/m"}};
    for (const auto& c : cases) {
        SimulatorOptions o;
        o.blockPeriod = 700ms;
        o.probeModel = c.probe;
        o.unit = c.unit;
        o.fieldMax = 60.0; // channel 1 near the top of its 16-bit range
        const Survey s = survey(o, 10, 15);
        ASSERT_EQ(s.memory.size(), 1024u + 64u * (10 + 3 + 15)) << c.probe;
        const LoggedTrack fromLog = fromText(std::string_view(s.log));
        const LoggedTrack fromMemory = fromMemoryDump(std::string_view(s.memory));
        EXPECT_EQ(fromMemory.probeName, c.probe);
        EXPECT_EQ(fromMemory.channelCount, fromLog.channelCount);
        ASSERT_EQ(fromMemory.records.size(), fromLog.records.size());
        ASSERT_EQ(fromMemory.records.size(), 26u);
        for (std::size_t i = 0; i < fromLog.records.size(); ++i) {
            const MeasurementRecord& a = fromLog.records[i];
            const MeasurementRecord& b = fromMemory.records[i];
            ASSERT_EQ(a.pauseMarker, b.pauseMarker) << i;
            EXPECT_EQ(a.segmentStart, b.segmentStart) << i;
            if (a.pauseMarker)
                continue;
            EXPECT_TRUE(b.fixValid);
            // The text's minutes pass through a 32-bit float: 1e-7 degrees is 1 cm.
            EXPECT_NEAR(toDecimalDegrees(a.latitude), toDecimalDegrees(b.latitude), 1e-7) << i;
            EXPECT_NEAR(toDecimalDegrees(a.longitude), toDecimalDegrees(b.longitude), 1e-7) << i;
            for (int ch = 0; ch < 4; ++ch)
                EXPECT_FLOAT_EQ(a.values[ch], b.values[ch]) << c.probe << " " << i << " " << ch;
            EXPECT_EQ(a.unit, b.unit);
            EXPECT_FLOAT_EQ(a.speedKnots, b.speedKnots);
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_FLOAT_EQ(a.acceleration[axis], b.acceleration[axis]);
            // The memory keeps whole degrees and percent, and the battery in 0.0406 V steps.
            EXPECT_NEAR(a.batteryVoltage, b.batteryVoltage, 0.0203 + 1e-4);
            EXPECT_NEAR(a.temperature, b.temperature, 0.5 + 1e-4);
            EXPECT_NEAR(a.relativeHumidity, b.relativeHumidity, 0.5 + 1e-4);
            EXPECT_EQ(formatRecordTime(a.instrumentTime), formatRecordTime(b.instrumentTime));
            EXPECT_EQ(formatRecordTime(a.gpsTime), formatRecordTime(b.gpsTime));
        }
    }
}

// Logs of a faulty stream still read: blocks without a usable fix are skipped, the rest
// enter the track.
TEST(SimulatedInstrumentExport, FaultyStreamsStillMakeReadableLogs) {
    const struct {
        Fault fault;
        std::size_t records;
    } cases[] = {
        {Fault::VoidFixes, 0},   {Fault::GsaSentence, 0},           {Fault::NoGpsSentence, 0},
        {Fault::LowBattery, 10}, {Fault::GarbageBetweenFrames, 10}, {Fault::SplitFrames, 10}};
    for (const auto& c : cases) {
        SimulatorOptions o;
        o.enable(c.fault);
        SimulatedInstrument instrument{o};
        ProgramSide p(instrument);
        std::string log = p.command("#BM?PRB*");
        for (const std::string& block : stream(p, 10))
            log += logLine(block);
        LoggedTrack track;
        ASSERT_NO_THROW(track = fromText(std::string_view(log))) << faultName(c.fault);
        EXPECT_EQ(track.records.size(), c.records) << faultName(c.fault);
    }
}

// --- Faults --------------------------------------------------------------------------

namespace {

// What the program makes of one scripted session.
struct Outcome {
    bool polled = true;           // the presence poll got a frame within 500 ms
    bool identified = true;       // the identity answer names a Q470-00
    bool wifiOff = true;          // disableWifi succeeds
    bool probeAccepted = true;    // the probe answer is accepted, EZ-4K-72
    bool sameProbeAtStart = true; // Start finds the same probe
    bool erased = true;           // both erase steps answer OK
    int blocks = 3;               // complete blocks of the three awaited
    int fixBlocks = 3;            // blocks displayed: a fix sentence with status A, no GPGSA
    bool lowBattery = false;      // a block's battery below 3.47 V
    bool clockSet = true;         // "Instrument time updated ..."

    bool operator==(const Outcome& o) const {
        return polled == o.polled && identified == o.identified && wifiOff == o.wifiOff &&
               probeAccepted == o.probeAccepted && sameProbeAtStart == o.sameProbeAtStart &&
               erased == o.erased && blocks == o.blocks && fixBlocks == o.fixBlocks &&
               lowBattery == o.lowBattery && clockSet == o.clockSet;
    }
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << "polled " << o.polled << ", identified " << o.identified << ", wifiOff "
               << o.wifiOff << ", probeAccepted " << o.probeAccepted << ", sameProbeAtStart "
               << o.sameProbeAtStart << ", erased " << o.erased << ", blocks " << o.blocks
               << ", fixBlocks " << o.fixBlocks << ", lowBattery " << o.lowBattery << ", clockSet "
               << o.clockSet;
}

struct SessionResult {
    Outcome outcome;
    std::vector<std::string> commands;
};

// Connection, probe set-up, Start with erase, three blocks, Stop, clock: every step runs
// whatever the earlier ones gave, so each fault shows only its own effect.
SessionResult runSession(SimulatorOptions o) {
    o.eraseTime = 300ms;
    SimulatedInstrument instrument{o};
    ProgramSide p(instrument);
    Outcome r;
    p.command("#BM$MDM0*");
    p.write("#BM?MES*");
    r.polled = p.pollAnswer().has_value();
    const std::string identity = p.command("#BM?IDNF*");
    r.identified = contains(identity, "IDN=") && contains(parseIdentity(identity).model, "Q470-00");
    p.command("#BM?MES*");
    p.command("#BM$MDM0*");
    p.command("#BMSSWIO*");
    r.wifiOff = contains(p.command("#BM?MDM*"), "#BM MDM=0*");
    p.discardInput();
    const ProbeFields first = parseProbe(p.command("#BM?PRB*"));
    r.probeAccepted = first.accepted && first.model == "EZ-4K-72";
    p.discardInput();
    const ProbeFields second = parseProbe(p.command("#BM?PRB*"));
    r.sameProbeAtStart = second.accepted && second.model == first.model;
    const bool eem = contains(p.command("#BMSEEM*"), "EEM=OK");
    p.now += 3000ms;
    const bool erm = contains(p.command("#BMSERM*"), "ERM=OK");
    r.erased = eem && erm;
    p.write("#BMSMBSv*");
    r.blocks = r.fixBlocks = 0;
    for (int i = 0; i < 3; ++i) {
        const std::string block = p.readBlock(5000ms);
        if (block.empty())
            continue;
        ++r.blocks;
        const std::vector<std::string> f = rmcFields(block);
        if (!contains(block, "GPGSA") && contains(block, "GPRMC") && f.size() > 2 && f[2] == "A")
            ++r.fixBlocks;
        const std::string battery = partAt(splitKeepEmpty(logLine(block), ';'), 5);
        if (contains(battery, "V") && std::stod(battery) < 3.47)
            r.lowBattery = true;
    }
    p.write("#BM?MES*");
    p.pollAnswer();
    r.clockSet = p.setClock("05.03.20", "10.30.00").rfind("Instrument time updated", 0) == 0;
    return {r, instrument.commands()};
}

} // namespace

TEST(SimulatedInstrumentFaults, EachFaultChangesWhatTheProgramSees) {
    const SessionResult baseline = runSession(SimulatorOptions{});
    ASSERT_EQ(baseline.outcome, Outcome{});
    ASSERT_EQ(baseline.commands.size(), 15u);

    const struct {
        Fault fault;
        long parameter;
        std::function<void(Outcome&)> change;
        std::size_t commandsSeen; // the instrument records every command it receives
    } cases[] = {
        // The program reassembles split frames.
        {Fault::SplitFrames, 0, [](Outcome&) {}, 15},
        // A NUL inside every frame: no frame end is ever seen.
        {Fault::NulInChunk, 0,
         [](Outcome& o) { o = {false, false, false, false, false, false, 0, 0, false, false}; },
         15},
        // A NUL inside every block only: the answers are whole, no block end is seen.
        {Fault::NulInBlocks, 0, [](Outcome& o) { o.blocks = o.fixBlocks = 0; }, 15},
        // Noise is tolerated everywhere except by the clock echo, read at fixed offsets.
        {Fault::GarbageBetweenFrames, 0, [](Outcome& o) { o.clockSet = false; }, 15},
        // Silent from the sixth command ("#BMSSWIO*") on.
        {Fault::SilentAfter, 5,
         [](Outcome& o) {
             o.wifiOff = o.probeAccepted = o.sameProbeAtStart = o.erased = o.clockSet = false;
             o.blocks = o.fixBlocks = 0;
         },
         15},
        // Without '#', only the waits that look for the frame end accept an answer; the
        // blocks never had one.
        {Fault::AnswersWithoutHash, 0,
         [](Outcome& o) {
             o.identified = o.wifiOff = o.probeAccepted = o.sameProbeAtStart = o.erased = false;
             o.clockSet = false;
         },
         15},
        {Fault::VoidFixes, 0, [](Outcome& o) { o.fixBlocks = 0; }, 15},
        {Fault::GsaSentence, 0, [](Outcome& o) { o.fixBlocks = 0; }, 15},
        {Fault::NoGpsSentence, 0, [](Outcome& o) { o.fixBlocks = 0; }, 15},
        {Fault::LowBattery, 0, [](Outcome& o) { o.lowBattery = true; }, 15},
        {Fault::ProbeExchange, 1, [](Outcome& o) { o.sameProbeAtStart = false; }, 15},
        {Fault::WifiStaysOn, 0, [](Outcome& o) { o.wifiOff = false; }, 15},
        {Fault::RefusedErase, 1, [](Outcome& o) { o.erased = false; }, 15},
        {Fault::RefusedErase, 2, [](Outcome& o) { o.erased = false; }, 15},
        {Fault::WrongClockEcho, 0, [](Outcome& o) { o.clockSet = false; }, 15},
        // Three blocks in one read: the stream still gives its blocks, only later.
        {Fault::BurstBlocks, 3, [](Outcome&) {}, 15},
        // The waits for an answer read on to its own frame; the clock echo, read at fixed
        // offsets, finds the paused line there instead.
        {Fault::PausedBeforeAnswer, 0, [](Outcome& o) { o.clockSet = false; }, 15},
        // Gone five seconds after power-on, after the erase and before the first block;
        // commands written later reach nothing.
        {Fault::Unplug, 5,
         [](Outcome& o) {
             o.blocks = o.fixBlocks = 0;
             o.clockSet = false;
         },
         12},
    };
    for (const auto& c : cases) {
        SimulatorOptions o;
        o.enable(c.fault, c.parameter);
        const SessionResult result = runSession(o);
        Outcome expected;
        c.change(expected);
        EXPECT_EQ(result.outcome, expected) << faultName(c.fault) << "=" << c.parameter;
        EXPECT_EQ(result.commands,
                  std::vector<std::string>(baseline.commands.begin(),
                                           baseline.commands.begin() + c.commandsSeen))
            << faultName(c.fault);
    }
}

// The framing faults, byte by byte: what arrives instead of the identity answer.
TEST(SimulatedInstrumentFaults, FramingFaultsOnTheLine) {
    const struct {
        Fault fault;
        std::function<void(const std::vector<std::string>& arrivals, const std::string& all)> check;
    } cases[] = {
        {Fault::SplitFrames,
         [](const std::vector<std::string>& arrivals, const std::string& all) {
             EXPECT_GE(arrivals.size(), 2u);
             EXPECT_LE(arrivals.size(), 4u);
             EXPECT_EQ(all, defaultIdentity);
         }},
        {Fault::NulInChunk,
         [](const std::vector<std::string>&, const std::string& all) {
             ASSERT_EQ(all.size(), defaultIdentity.size() + 1);
             const std::size_t nul = all.find('\0');
             EXPECT_EQ(nul, defaultIdentity.size() / 2);
             EXPECT_EQ(std::string(all).erase(nul, 1), defaultIdentity);
         }},
        {Fault::GarbageBetweenFrames,
         [](const std::vector<std::string>&, const std::string& all) {
             ASSERT_GT(all.size(), defaultIdentity.size());
             const std::size_t noise = all.size() - defaultIdentity.size();
             EXPECT_LE(noise, 8u);
             EXPECT_EQ(all.substr(noise), defaultIdentity);
             EXPECT_EQ(all.substr(0, noise).find_first_of(std::string("#*\r\n\0", 5)),
                       std::string::npos);
         }},
        {Fault::AnswersWithoutHash,
         [](const std::vector<std::string>&, const std::string& all) {
             EXPECT_EQ(all, defaultIdentity.substr(1));
         }},
        {Fault::PausedBeforeAnswer,
         [](const std::vector<std::string>& arrivals, const std::string& all) {
             EXPECT_EQ(all, "PAUSED\r\n*\r\n" + defaultIdentity);
             // A frame of its own, ahead of the answer: a poll can find it alone.
             EXPECT_EQ(arrivals.front(), "PAUSED\r\n*\r\n");
         }},
    };
    for (const auto& c : cases) {
        for (std::uint64_t seed = 1; seed <= 20; ++seed) {
            SimulatorOptions o;
            o.seed = seed;
            o.enable(c.fault);
            SimulatedInstrument instrument{o};
            instrument.receive("#BM?IDNF*", 0ms);
            std::vector<std::string> arrivals;
            std::string all;
            for (SimTime t = 0ms; t <= 500ms; t += 1ms) {
                if (instrument.pending(t) > 0) {
                    arrivals.push_back(instrument.read(1000, t));
                    all += arrivals.back();
                }
            }
            SCOPED_TRACE(std::string(faultName(c.fault)) + ", seed " + std::to_string(seed));
            c.check(arrivals, all);
        }
    }
}

TEST(SimulatedInstrumentFaults, ProbeExchangeChangesTheMemoryHeaderToo) {
    SimulatorOptions o;
    o.enable(Fault::ProbeExchange, 2);
    SimulatedInstrument instrument{o};
    ProgramSide p(instrument);
    EXPECT_EQ(parseProbe(p.command("#BM?PRB*")).model, "EZ-4K-72");
    EXPECT_EQ(parseProbe(p.command("#BM?PRB*")).model, "EZ-4K-72");
    EXPECT_EQ(instrument.memory().block1.name, "EZ-4K-72");
    EXPECT_EQ(parseProbe(p.command("#BM?PRB*")).model, "EZ-1K-73");
    EXPECT_EQ(parseProbe(p.command("#BM?PRB*")).model, "EZ-1K-73");
    EXPECT_EQ(instrument.memory().block1.name, "EZ-1K-73");
    EXPECT_FALSE(instrument.memory().block2.valid);
}

TEST(SimulatedInstrumentFaults, UnpluggedInstrumentIsGoneForGood) {
    SimulatorOptions o;
    o.enable(Fault::Unplug, 2);
    SimulatedInstrument instrument{o, 10000ms};
    EXPECT_FALSE(instrument.unplugged(11999ms));
    instrument.receive("#BMSMBSv*", 10000ms);
    EXPECT_GT(instrument.pending(11999ms), 0u);
    EXPECT_TRUE(instrument.unplugged(12000ms));
    EXPECT_EQ(instrument.pending(12000ms), 0u);
    EXPECT_EQ(instrument.read(100, 12000ms), "");
    instrument.receive("#BM?IDNF*", 12000ms);
    EXPECT_EQ(instrument.pending(20000ms), 0u);
    EXPECT_EQ(instrument.nextEvent(20000ms), std::nullopt);
    EXPECT_EQ(instrument.commands().size(), 1u);
}

// The controls the window tests use to act between two blocks: a held stream makes no
// block and no record but still answers; let go, it goes on a period later. Quiet means
// nothing on the line and nothing unread. Unplugging at once is the unplug fault now.
TEST(SimulatedInstrumentControls, HeldStreamQuietLineAndUnplugNow) {
    SimulatorOptions o;
    o.blockPeriod = 250ms;
    SimulatedInstrument instrument{o, 0ms};
    EXPECT_TRUE(instrument.quiet(0ms));
    instrument.receive("#BMSMBSv*", 1000ms);
    EXPECT_TRUE(instrument.quiet(1000ms)) << "the first block is a period away";
    EXPECT_FALSE(instrument.quiet(1250ms)) << "a block on the line";
    instrument.holdStream(true, 1300ms);
    EXPECT_EQ(instrument.memory().records.size(), 1u);
    EXPECT_FALSE(instrument.quiet(1300ms)) << "the block made before the hold is unread";
    EXPECT_EQ(instrument.read(100000, 1300ms).rfind("MES=", 0), 0u);
    EXPECT_TRUE(instrument.quiet(1300ms));

    instrument.receive("#BM?MDM*", 1400ms);
    EXPECT_EQ(instrument.read(100000, 5000ms), "#BM MDM=1*\r\n") << "answers are not held";
    EXPECT_TRUE(instrument.quiet(5000ms));
    EXPECT_EQ(instrument.memory().records.size(), 1u);
    EXPECT_EQ(instrument.nextEvent(5000ms), std::nullopt);

    instrument.holdStream(false, 5000ms);
    EXPECT_EQ(instrument.nextEvent(5000ms), 5250ms);
    EXPECT_TRUE(instrument.quiet(5249ms));
    EXPECT_EQ(instrument.read(100000, 5300ms).rfind("MES=", 0), 0u);
    EXPECT_EQ(instrument.memory().records.size(), 2u);

    instrument.unplug(5400ms);
    EXPECT_FALSE(instrument.unplugged(5399ms));
    EXPECT_TRUE(instrument.unplugged(5400ms));
    EXPECT_EQ(instrument.pending(6000ms), 0u);
    EXPECT_EQ(instrument.nextEvent(6000ms), std::nullopt);
}

// The block log is what a test compares the program's session log with: every block put
// on the line, as composed (line noise is not part of it), paused blocks included, and
// nothing once the instrument has fallen silent.
TEST(SimulatedInstrumentStream, BlockLogKeepsEveryBlockSentAndNothingElse) {
    TempDir dir;
    SimulatorOptions o;
    o.blockPeriod = 250ms;
    o.blockLog = dir.file("blocks.txt");
    o.enable(Fault::GarbageBetweenFrames).enable(Fault::SilentAfter, 4);
    SimulatedInstrument instrument{o, 0ms};
    TestLogFiles logs(o);
    instrument.setObserver(&logs);
    instrument.receive("#BM?MES*", 0ms); // an answer is not a block
    std::string received = instrument.read(100000, 100ms);
    instrument.receive("#BMSMBSv*", 100ms);
    received += instrument.read(100000, 700ms); // blocks of 350 and 600 ms
    instrument.receive("#BMSMPA*", 700ms);
    received += instrument.read(100000, 1200ms); // paused: 850 and 1100 ms
    instrument.receive("#BMSMBSv*", 1200ms);     // the fourth command, the last answered
    received += instrument.read(100000, 1400ms); // 1350 ms
    instrument.receive("#BMSMPA*", 1400ms);      // silent from here on
    received += instrument.read(100000, 5000ms);
    EXPECT_GT(instrument.memory().records.size(), 5u) << "the memory still fills";

    const std::string log = readFile(o.blockLog);
    std::vector<std::string> blocks;
    for (std::size_t from = 0, end; (end = log.find("*\r\n", from)) != std::string::npos;
         from = end + 3)
        blocks.push_back(log.substr(from, end + 3 - from));
    ASSERT_EQ(blocks.size(), 5u) << log;
    EXPECT_EQ(blocks[0].rfind("MES=", 0), 0u);
    EXPECT_EQ(blocks[1].rfind("MES=", 0), 0u);
    EXPECT_EQ(blocks[2], "PAUSED\r\n*\r\n");
    EXPECT_EQ(blocks[3], "PAUSED\r\n*\r\n");
    EXPECT_EQ(blocks[4].rfind("MES=", 0), 0u);
    std::size_t at = received.find("#BM MES=");
    ASSERT_NE(at, std::string::npos);
    for (const std::string& block : blocks) {
        const std::size_t found = received.find(block, at);
        ASSERT_NE(found, std::string::npos) << "in the order sent: " << block;
        EXPECT_GT(found, at) << "line noise came before it, and is not in the log";
        at = found + block.size();
    }
    EXPECT_EQ(received.find("MES=", at), std::string::npos);
}

// --- What the instrument reports -------------------------------------------------------

namespace {

struct Recorder : InstrumentObserver {
    std::vector<std::string> commands, blocks;
    void commandReceived(const std::string& command) override { commands.push_back(command); }
    void blockSent(const std::string& block) override { blocks.push_back(block); }
};

// Arrival of n bytes on a free 115200-baud line, rounded up to the millisecond.
SimTime lineTime(std::size_t n) {
    return SimTime((static_cast<long long>(n) * 1000 + 11519) / 11520);
}

} // namespace

// Every command taken from the input is reported, known or not, answered or not; blocks
// are reported as composed, and none once the instrument has fallen silent or is gone.
TEST(SimulatedInstrumentReports, CommandsAndBlocksAsTheyHappen) {
    SimulatorOptions o;
    o.blockPeriod = 250ms;
    o.enable(Fault::SilentAfter, 3).enable(Fault::SplitFrames).enable(Fault::Unplug, 5);
    SimulatedInstrument instrument{o, 0ms};
    Recorder heard;
    instrument.setObserver(&heard);
    instrument.receive("noise*#BM?XYZ*#BMSM", 0ms);
    instrument.receive("BSv*", 10ms);
    const std::string received = instrument.read(100000, 700ms); // blocks of 260 and 510 ms
    instrument.receive("#BMSMPA*", 700ms);                       // the last one acted on
    instrument.read(100000, 950ms);                              // a paused block at 760
    instrument.receive("#BM?MDM*", 950ms);                       // silent from here on
    EXPECT_EQ(instrument.read(100000, 4000ms), "");
    instrument.receive("#BM?IDNF*", 6000ms); // unplugged: nothing is taken

    const std::vector<std::string> commands = {"#BM?XYZ*", "#BMSMBSv*", "#BMSMPA*", "#BM?MDM*"};
    EXPECT_EQ(heard.commands, commands);
    EXPECT_EQ(instrument.commands(), commands);
    ASSERT_EQ(heard.blocks.size(), 3u);
    EXPECT_EQ(heard.blocks[0], instrument.blockText(instrument.measurementAt(260ms)));
    EXPECT_EQ(heard.blocks[1], instrument.blockText(instrument.measurementAt(510ms)));
    EXPECT_EQ(heard.blocks[2], "PAUSED\r\n*\r\n");
    EXPECT_EQ(received, heard.blocks[0] + heard.blocks[1]) << "split, but whole once read";
    EXPECT_GT(instrument.memory().records.size(), 10u) << "a silent instrument still logs";
}

// Blocks wait for the N-th and then cross the line together, each made at its own time.
// Anything else the instrument sends lets the held blocks out ahead of it.
TEST(SimulatedInstrumentFaults, BurstBlocksReachTheLineTogether) {
    SimulatorOptions o;
    o.blockPeriod = 250ms;
    o.enable(Fault::BurstBlocks, 3);
    SimulatedInstrument instrument{o, 0ms};
    Recorder heard;
    instrument.setObserver(&heard);
    instrument.receive("#BMSMBSv*", 0ms); // blocks due at 250, 500, 750, 1000, ...

    EXPECT_EQ(instrument.pending(749ms), 0u);
    EXPECT_EQ(heard.blocks.size(), 2u);
    EXPECT_EQ(instrument.memory().records.size(), 2u);
    EXPECT_FALSE(instrument.quiet(749ms)) << "two blocks are on their way";
    EXPECT_EQ(instrument.nextEvent(600ms), 750ms);

    ASSERT_EQ(heard.blocks.size(), 2u);
    const std::string first = instrument.blockText(instrument.measurementAt(250ms));
    const std::string second = instrument.blockText(instrument.measurementAt(500ms));
    const std::string third = instrument.blockText(instrument.measurementAt(750ms));
    ASSERT_NE(first, second);
    // All leave at 750 ms, one behind the other at line speed.
    EXPECT_EQ(instrument.pending(750ms + lineTime(first.size()) - 1ms), 0u);
    EXPECT_EQ(instrument.read(100000, 750ms + lineTime(first.size())), first);
    const SimTime allThere =
        750ms + lineTime(first.size()) + lineTime(second.size()) + lineTime(third.size());
    EXPECT_EQ(instrument.read(100000, allThere), second + third);
    EXPECT_EQ(heard.blocks, (std::vector<std::string>{first, second, third}));

    // The block of 1000 ms is held when the poll comes; it goes out first.
    instrument.receive("#BM?MDM*", 1100ms);
    const std::string fourth = instrument.blockText(instrument.measurementAt(1000ms));
    EXPECT_EQ(instrument.read(100000, 1200ms), fourth + "#BM MDM=1*\r\n");
    // And the count starts again: 1250, 1500, 1750.
    EXPECT_EQ(instrument.pending(1749ms), 0u);
    EXPECT_EQ(instrument.nextEvent(1749ms), 1750ms);
    EXPECT_EQ(instrument.read(100000, 1999ms),
              instrument.blockText(instrument.measurementAt(1250ms)) +
                  instrument.blockText(instrument.measurementAt(1500ms)) +
                  instrument.blockText(instrument.measurementAt(1750ms)));
    EXPECT_EQ(instrument.memory().records.size(), 7u);
}

// The paused line comes before every answer, running, paused or stopped; it is neither a
// block for the log nor a memory record.
TEST(SimulatedInstrumentFaults, PausedLineBeforeEveryAnswerIsNoBlock) {
    SimulatorOptions o;
    o.blockPeriod = 250ms;
    o.enable(Fault::PausedBeforeAnswer);
    SimulatedInstrument instrument{o, 0ms};
    Recorder heard;
    instrument.setObserver(&heard);
    const std::string paused = "PAUSED\r\n*\r\n";

    instrument.receive("#BM?MDM*", 0ms);
    EXPECT_EQ(instrument.read(100000, 100ms), paused + "#BM MDM=1*\r\n");
    instrument.receive("#BMSMBSv*", 100ms); // no answer, so no paused line
    instrument.receive("#BM?PRB*", 400ms);  // after the block of 350 ms
    EXPECT_EQ(instrument.read(100000, 500ms),
              heard.blocks.at(0) + paused + "#BM PRB=EZ-4K-72:12/11/19;V/m:0.20:200.00*\r\n");
    instrument.receive("#BMSMPA*", 500ms);
    instrument.receive("#BM?MES*", 700ms); // after the paused block of 600 ms
    const std::string stop = instrument.read(100000, 800ms);
    EXPECT_EQ(stop.substr(0, 2 * paused.size() + 8), paused + paused + "#BM MES=") << stop;

    EXPECT_EQ(heard.blocks.size(), 2u);
    EXPECT_EQ(heard.blocks.at(1), paused) << "the paused block of 600 ms";
    ASSERT_EQ(instrument.memory().records.size(), 2u);
    EXPECT_EQ(instrument.memory().records[1].pauseFlag, 1);
    EXPECT_EQ(instrument.read(100000, 5000ms), "");
}
