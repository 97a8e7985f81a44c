/*
 * Builds memory dumps byte by byte, decodes them and compares the result with what was put in. Two
 * probe blocks in the header give the name, unit and scale; readDumpRecord applies them to one
 * 64-byte record, and fromMemoryDump feeds the records in order into a track, which groups them by
 * position. Tests of a single field therefore read the record directly, while tests of order,
 * pauses and dropped records go through the whole track. The rest covers the date derived for the
 * instrument clock, and input that is cut short, damaged or unreadable.
 */
#include "MemoryDump.h"

#include "DumpBuilder.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Records start right after the header, so record k lies at 1024 + 64 * k. The two probe blocks
// sit inside the header, at offsets 0 and 256.
constexpr std::size_t headerSize = 1024;
constexpr std::size_t recordSize = 64;

// n positions a few metres apart (north-east), so every record opens a new group.
std::vector<std::pair<double, double>> drive(std::size_t n) {
    std::vector<std::pair<double, double>> positions;
    // 0.0001 degrees is 0.006 minutes, or 60 of the dump's units of 0.0001 minute, so these
    // positions fit the format exactly and can be checked to 1e-7 degrees.
    for (std::size_t k = 0; k < n; ++k)
        positions.emplace_back(45.70 + 0.0001 * k, 9.67 + 0.0001 * k);
    return positions;
}

DumpProbe probe(const std::string& name, float divisor, bool valid = true) {
    DumpProbe p;
    p.name = name;
    p.divisor = divisor;
    p.valid = valid;
    return p;
}

// A block without its marker, so the decoder falls back on block 1 for the scale of channel 1.
DumpProbe noProbe() {
    return probe("", 0.0f, false);
}

// The single record of a dump, decoded with the dump's own probe blocks.
MeasurementRecord decodeOne(const DumpRecord& r, const DumpProbe& b1 = probe("EZ-4K-72", 100.0f),
                            const DumpProbe& b2 = noProbe()) {
    // Skips the track on purpose: a single record has no second position and would not come out of
    // fromMemoryDump. The descriptors are read back from the same bytes, so the probe blocks are
    // tested along with the record.
    const std::string dump = DumpBuilder().block1(b1).block2(b2).add(r).bytes();
    return readDumpRecord(dump, headerSize, readProbeDescriptor(dump, 0),
                          readProbeDescriptor(dump, 256));
}

// Copies the bits instead of comparing floats, so a check can name the exact bytes that were read,
// even for a tiny value.
std::uint32_t bitsOf(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

} // namespace

// --- Size, header and record boundaries ------------------------------------------------

// A lone record can never reach the track (a track needs two positions), so the record
// boundary is shown on the second and third records: a record one byte short is ignored.
TEST(MemoryDumpSize, OnlyWholeRecordsAreDecoded) {
    const std::string full = DumpBuilder().addDrive(drive(3)).bytes();
    ASSERT_EQ(full.size(), headerSize + 3 * recordSize);
    const struct {
        std::size_t size;
        std::size_t trackRecords;
    } cases[] = {
        {0, 0},
        {headerSize, 0},
        {headerSize + 2 * recordSize - 1, 0}, // 1151: one record
        {headerSize + 2 * recordSize, 2},     // 1152: two
        {headerSize + 3 * recordSize - 1, 2}, // last record cut by one byte
        {headerSize + 3 * recordSize, 3},
    };
    // Each prefix comes from the same three-record dump. The expected count jumps from 0 to 2
    // because the first whole record alone gives no track, and the second gives it a direction.
    for (const auto& c : cases) {
        const LoggedTrack t = fromMemoryDump(std::string_view(full).substr(0, c.size));
        EXPECT_EQ(t.records.size(), c.trackRecords) << "size " << c.size;
    }
}

TEST(MemoryDumpSize, TrailingBytesAfterTheLastRecordAreIgnored) {
    const std::string dump = DumpBuilder().addDrive(drive(3)).bytes();
    // A 63-byte tail that would be a valid fix at a fourth position if it were read.
    std::string tail = encodeDumpRecord(DumpRecord::at(46.0, 10.0)).substr(0, recordSize - 1);
    // 63 bytes is the longest tail that is still no record. If it were decoded, the track would
    // have four records and end at latitude 46.
    const LoggedTrack t = fromMemoryDump(dump + tail);
    ASSERT_EQ(t.records.size(), 3u);
    EXPECT_NEAR(toDecimalDegrees(t.records.back().latitude), 45.7002, 1e-7);
}

TEST(MemoryDumpShortHeader, DecodesWhatIsThereAndNoRecords) {
    // The name field starts at offset 215, so a cut at 220 leaves five letters and one at 223 all
    // eight. Block 2 starts at 256, so 257 is the first size that includes its marker.
    const std::string header = DumpBuilder().block2(probe("EZ-4K-72", 10.0f)).bytes();
    const struct {
        std::size_t size;
        const char* name;
        std::uint8_t channelCount;
        bool block2Valid;
    } cases[] = {
        {0, "", 0, false},
        {6, "", 0, false},
        {220, "EZ-4K", 0, false},    // name cut after five bytes
        {223, "EZ-4K-72", 4, false}, // name complete, its NUL missing
        {256, "EZ-4K-72", 4, false},
        {257, "EZ-4K-72", 4, true}, // block 2 marker present, the rest of block 2 absent
        {1023, "EZ-4K-72", 4, true},
    };
    for (const auto& c : cases) {
        const std::string_view cut = std::string_view(header).substr(0, c.size);
        const LoggedTrack t = fromMemoryDump(cut);
        EXPECT_EQ(t.probeName, c.name) << "size " << c.size;
        // The channel count follows from the name as read: the cut name EZ-4K matches no model and
        // gives 0, while the full name gives 4 even without its NUL.
        EXPECT_EQ(t.channelCount, c.channelCount) << "size " << c.size;
        EXPECT_TRUE(t.records.empty());
        EXPECT_EQ(readProbeDescriptor(cut, 256).valid, c.block2Valid) << "size " << c.size;
    }
}

TEST(MemoryDumpShortHeader, MissingBytesOfANumberReadAsZero) {
    DumpProbe p = probe("EZ-4K-72", 100.0f); // 0x42C80000, stored 00 00 C8 42
    const std::string header = DumpBuilder().block1(p).bytes();
    EXPECT_EQ(bitsOf(readProbeDescriptor(header, 0).divisor), 0x42C80000u);
    // Cut after offset 8: the top byte (offset 9) reads as zero.
    EXPECT_EQ(bitsOf(readProbeDescriptor(std::string_view(header).substr(0, 9), 0).divisor),
              0x00C80000u);
}

TEST(MemoryDumpShortHeader, OffsetsFarBeyondTheInputReadAsZero) {
    const std::string dump = DumpBuilder().addDrive(drive(2)).bytes();
    // Adding a field offset of 4 or more to this number wraps round to the start of the dump. A
    // bounds check on the sum alone would then read real header bytes, and the zeros expected
    // below would not appear.
    const std::size_t far = std::numeric_limits<std::size_t>::max() - 3;
    const ProbeDescriptor p = readProbeDescriptor(dump, far);
    EXPECT_FALSE(p.valid);
    EXPECT_EQ(p.unit, VoltPerMetre); // unit code 0
    EXPECT_EQ(p.divisor, 0.0f);
    EXPECT_EQ(p.name, "");

    const ProbeDescriptor b1 = readProbeDescriptor(dump, 0);
    // The descriptor at the far offset has no marker, so its zero divisor is not used, and channel
    // 0 gives 0 divided by block 1's divisor.
    const MeasurementRecord r = readDumpRecord(dump, far, b1, p);
    EXPECT_FALSE(r.pauseMarker);
    EXPECT_FALSE(r.fixValid); // date bytes are zero, not digits
    EXPECT_EQ(r.latitude.hemisphere, Unknown);
    EXPECT_EQ(r.longitude.hemisphere, East);
    EXPECT_EQ(r.values[0], 0.0f);
}

// --- Probe blocks -----------------------------------------------------------------------

TEST(MemoryDumpProbe, ChannelCountComesFromTheExactModelName) {
    const struct {
        const char* name;
        std::uint8_t channels;
    } cases[] = {
        {"EZ-1K-73", 1},  {"EZ-1K-75", 1}, {"EZ-1K-76", 1}, {"HZ-1K-71", 1},
        {"EZ-4K-72", 4},  {"EZ-1K-71", 0}, {"EZ-4K-71", 0}, {"EZ-1K-78", 0},
        {"EZ-4K-72 ", 0}, {"ez-4k-72", 0}, {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(channelCountOfProbe(c.name), c.channels) << c.name;
}

TEST(MemoryDumpProbe, UnknownProbeStillDecodesItsRecords) {
    // The channel count does not decide whether records are read. With 0 channels the three
    // positions still reach the track.
    const std::string dump =
        DumpBuilder().block1(probe("EZ-1K-71", 100.0f)).addDrive(drive(3)).bytes();
    const LoggedTrack t = fromMemoryDump(dump);
    EXPECT_EQ(t.probeName, "EZ-1K-71");
    EXPECT_EQ(t.channelCount, 0);
    EXPECT_EQ(t.records.size(), 3u);
}

TEST(MemoryDumpProbe, UnitCodeIsASignedByte) {
    // Codes outside the known range must give UnknownUnit on both sides. Read as unsigned, -1
    // would be 255 and -128 would be 128.
    const struct {
        std::int8_t code;
        FieldUnit unit;
    } cases[] = {{0, VoltPerMetre},  {1, AmperePerMetre}, {3, KiloVoltPerMetre},
                 {4, MicroTesla},    {5, UnknownUnit},    {-1, UnknownUnit},
                 {127, UnknownUnit}, {-128, UnknownUnit}};
    for (const auto& c : cases) {
        DumpProbe p = probe("EZ-4K-72", 100.0f);
        p.unitCode = c.code;
        EXPECT_EQ(readProbeDescriptor(DumpBuilder().block1(p).bytes(), 0).unit, c.unit)
            << int(c.code);
    }
}

TEST(MemoryDumpProbe, NameEndsAtTheFirstNul) {
    std::string dump = DumpBuilder().bytes();
    const char raw[] = "EZ-4K-72\0garbage";
    // The size minus one leaves out the literal's closing NUL but keeps the one in the middle, so
    // the text behind the name really is in the field.
    dump.replace(215, sizeof raw - 1, raw, sizeof raw - 1);
    EXPECT_EQ(readProbeDescriptor(dump, 0).name, "EZ-4K-72");
}

// Block 1's 42-byte name field ends on block 2's first byte, its marker.
TEST(MemoryDumpProbe, LongNameReachesOneByteIntoBlockTwo) {
    // 41 letters fill offsets 215 to 255, which leaves the field's 42nd byte at offset 256, where
    // block 2 keeps its marker, the letter d.
    const std::string name41(41, 'N');
    const std::string withBlock2 =
        DumpBuilder().block1(probe(name41, 100.0f)).block2(probe("EZ-4K-72", 10.0f)).bytes();
    EXPECT_EQ(readProbeDescriptor(withBlock2, 0).name, name41 + "d");
    EXPECT_TRUE(readProbeDescriptor(withBlock2, 256).valid);

    // Without block 2 the byte at 256 is zero and ends the name after its 41 letters.
    const std::string withoutBlock2 = DumpBuilder().block1(probe(name41, 100.0f)).bytes();
    EXPECT_EQ(readProbeDescriptor(withoutBlock2, 0).name, name41);

    // The field stops after 42 bytes even when no NUL follows.
    std::string noNul = withoutBlock2;
    // X stands inside the field and is read as part of the name; Y is the first byte behind it and
    // must not be. X is also no valid marker, so block 2 stays invalid.
    noNul[256] = 'X';
    noNul[257] = 'Y';
    EXPECT_EQ(readProbeDescriptor(noNul, 0).name, name41 + "X");
    EXPECT_FALSE(readProbeDescriptor(noNul, 256).valid);
}

// --- Records --------------------------------------------------------------------------

TEST(MemoryDumpRecord, DecodesEveryField) {
    DumpRecord in;
    // Divided by the divisor 100, these give 12.34, 0, 655.35 and 0.07. The value 65535 shows that
    // the raw numbers are unsigned.
    in.raw = {1234, 0, 65535, 7};
    in.battery = 97;
    in.temperature = -10; // stored 0xF6: -10 - 40 degrees
    in.humidity = -128;   // 0x80, a signed byte
    // 590 counts make one unit of acceleration, with the sign kept: -590 gives -1 and 1180 gives
    // 2.
    in.acceleration = {-590, 1180, 32767};
    in.instrumentTime = "101530";
    in.speedKnots = 12.5f;
    in.gpsDate = "050320";
    in.gpsTime = "091528";
    in.latitude = DumpCoordinate::of(45, 30, 1234);
    in.longitude = DumpCoordinate::of(9, 12, 3456);

    DumpProbe b1 = probe("EZ-4K-72", 100.0f);
    b1.unitCode = 3;
    // Without its marker, block 2 contributes neither unit nor scale, so the record's unit stays
    // the kV/m of block 1's code 3.
    DumpProbe b2 = probe("EZ-4K-72", 100.0f, false);
    b2.unitCode = 1; // ignored: the unit is block 1's
    const MeasurementRecord r = decodeOne(in, b1, b2);

    EXPECT_FALSE(r.pauseMarker);
    EXPECT_TRUE(r.fixValid);
    EXPECT_FALSE(r.segmentStart);
    EXPECT_FLOAT_EQ(r.values[0], 12.34f);
    EXPECT_FLOAT_EQ(r.values[1], 0.0f);
    EXPECT_FLOAT_EQ(r.values[2], 655.35f);
    EXPECT_FLOAT_EQ(r.values[3], 0.07f);
    EXPECT_EQ(r.unit, KiloVoltPerMetre);
    EXPECT_FLOAT_EQ(r.batteryVoltage, 3.9382f);
    EXPECT_FLOAT_EQ(r.temperature, -50.0f);
    EXPECT_FLOAT_EQ(r.relativeHumidity, -128.0f);
    EXPECT_FLOAT_EQ(r.acceleration[0], -1.0f);
    EXPECT_FLOAT_EQ(r.acceleration[1], 2.0f);
    EXPECT_FLOAT_EQ(r.acceleration[2], 32767.0f / 590.0f);
    EXPECT_FLOAT_EQ(r.speedKnots, 12.5f);
    EXPECT_EQ(formatRecordTime(r.gpsTime), "05/03/20 09:15:28");
    // The record stores no date for the instrument clock. It is taken from the GPS date, unchanged
    // here because the clocks are only about an hour apart.
    EXPECT_EQ(formatRecordTime(r.instrumentTime), "05/03/20 10:15:30");
    EXPECT_EQ(r.latitude.degrees, 45);
    EXPECT_DOUBLE_EQ(r.latitude.minutes, 30.1234);
    EXPECT_EQ(r.latitude.hemisphere, North);
    EXPECT_EQ(r.longitude.degrees, 9);
    EXPECT_DOUBLE_EQ(r.longitude.minutes, 12.3456);
    EXPECT_EQ(r.longitude.hemisphere, East);
}

TEST(MemoryDumpRecord, BatteryIsASignedByte) {
    // One step is 0.0406 volts: 97 * 0.0406 = 3.9382. Bytes from 0x80 up count as negative, and
    // the result is not clamped at zero.
    const struct {
        std::int8_t stored;
        float volts;
    } cases[] = {{0, 0.0f}, {97, 3.9382f}, {127, 5.1562f}, {-1, -0.0406f}, {-128, -5.1968f}};
    for (const auto& c : cases) {
        DumpRecord in = DumpRecord::at(45.7, 9.67);
        in.battery = c.stored;
        EXPECT_FLOAT_EQ(decodeOne(in).batteryVoltage, c.volts) << int(c.stored);
    }
}

// Channel 1 (2140 MHz) has its own scale in block 2 when that block is valid.
TEST(MemoryDumpRecord, BlockTwoDivisorScalesChannelOneOnly) {
    // A raw value of 1000 gives 10 with block 1's divisor 100 and 100 with block 2's divisor 10. A
    // valid block 2 is used even when its divisor is zero, which makes channel 1 infinite instead
    // of falling back on block 1.
    const struct {
        const char* what;
        DumpProbe block2;
        float expected[4];
    } cases[] = {
        {"block 2 valid", probe("EZ-4K-72", 10.0f), {10.0f, 100.0f, 10.0f, 10.0f}},
        {"block 2 without marker", probe("EZ-4K-72", 10.0f, false), {10.0f, 10.0f, 10.0f, 10.0f}},
        {"block 2 valid, zero divisor",
         probe("EZ-4K-72", 0.0f),
         {10.0f, std::numeric_limits<float>::infinity(), 10.0f, 10.0f}},
    };
    for (const auto& c : cases) {
        DumpRecord in = DumpRecord::at(45.7, 9.67);
        in.raw = {1000, 1000, 1000, 1000};
        const MeasurementRecord r = decodeOne(in, probe("EZ-4K-72", 100.0f), c.block2);
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_FLOAT_EQ(r.values[ch], c.expected[ch]) << c.what << ", channel " << ch;
    }
}

TEST(MemoryDumpRecord, DamagedDivisorGivesNonFiniteValuesNotACrash) {
    DumpRecord in = DumpRecord::at(45.7, 9.67);
    in.raw = {0, 5, 0, 0};
    const MeasurementRecord zero = decodeOne(in, probe("EZ-4K-72", 0.0f));
    EXPECT_TRUE(std::isnan(zero.values[0])); // 0 / 0
    EXPECT_TRUE(std::isinf(zero.values[1]));
    // NaN in the divisor passes through to the value; the decoder neither rejects the record nor
    // replaces the number.
    const MeasurementRecord nan =
        decodeOne(in, probe("EZ-4K-72", std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(std::isnan(nan.values[1]));
}

// Exactly 1 at offset 12 makes a pause marker, whatever else the record holds.
TEST(MemoryDumpRecord, PauseFlag) {
    // The whole byte is compared, not its lowest bit: 0x81 and 0xFF have that bit set and still do
    // not mark a pause.
    const struct {
        std::uint8_t flag;
        bool pause;
    } cases[] = {{0, false}, {1, true}, {2, false}, {0x81, false}, {0xFF, false}};
    for (const auto& c : cases) {
        DumpRecord in = DumpRecord::at(45.7, 9.67);
        in.pauseFlag = c.flag;
        // The broken date tells the two paths apart: a measurement loses its fix over it, while a
        // pause marker is made before the date matters and stays valid.
        in.gpsDate = "05 320"; // would make a measurement invalid
        const MeasurementRecord r = decodeOne(in);
        EXPECT_EQ(r.pauseMarker, c.pause) << int(c.flag);
        EXPECT_EQ(r.fixValid, c.pause) << int(c.flag); // a pause marker counts as valid
        if (c.pause) {
            // A pause record comes back empty. The raw values, battery and position stored beside
            // the flag are not decoded.
            EXPECT_EQ(r.values[0], 0.0f);
            EXPECT_EQ(r.batteryVoltage, 0.0f);
            EXPECT_EQ(r.latitude.hemisphere, Unknown);
            EXPECT_EQ(r.longitude.hemisphere, Unknown);
        }
    }
}

TEST(MemoryDumpRecord, PauseRecordSplitsTheTrack) {
    const auto p = drive(4);
    DumpBuilder b;
    b.addDrive({p[0], p[1]});
    DumpRecord paused = DumpRecord::at(p[2].first, p[2].second); // position ignored
    paused.pauseFlag = 1;
    b.add(paused);
    b.addDrive({p[3]});
    // A position after p[3] is needed, because the segment behind the pause also stays empty until
    // it has two positions.
    b.add(DumpRecord::at(45.8, 9.8));
    const LoggedTrack t = fromMemoryDump(b.bytes());
    ASSERT_EQ(t.records.size(), 5u);
    EXPECT_TRUE(t.records[2].pauseMarker);
    EXPECT_TRUE(t.records[0].segmentStart);
    EXPECT_TRUE(t.records[3].segmentStart);
    EXPECT_FALSE(t.records[4].segmentStart);
}

// The date is read pair by pair; the first pair that is not two digits stops it.
TEST(MemoryDumpRecord, GpsDateDigits) {
    // Digits are checked, ranges are not, so 99/99/99 passes. The characters / and : are the
    // neighbours of 0 and 9 in ASCII and catch a comparison that is off by one. In the fourth case
    // reading stops at the month, and the year stays 0 although its own digits are good.
    const struct {
        const char* date;
        bool valid;
        std::int32_t day, month, year;
    } cases[] = {
        {"050320", true, 5, 3, 20}, {"000000", true, 0, 0, 0},  {"999999", true, 99, 99, 99},
        {"05 320", false, 5, 0, 0}, {" 50320", false, 0, 0, 0}, {"0503 0", false, 5, 3, 0},
        {"05032 ", false, 5, 3, 0}, {"05/320", false, 5, 0, 0}, {"05:320", false, 5, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        DumpRecord in = DumpRecord::at(45.7, 9.67);
        in.gpsDate = c.date;
        const MeasurementRecord r = decodeOne(in);
        EXPECT_EQ(r.fixValid, c.valid) << '"' << c.date << '"';
        EXPECT_EQ(r.gpsTime.day, c.day) << '"' << c.date << '"';
        EXPECT_EQ(r.gpsTime.month, c.month) << '"' << c.date << '"';
        EXPECT_EQ(r.gpsTime.year, c.year) << '"' << c.date << '"';
        // Without a good date the latitude is not read; the longitude always is.
        EXPECT_EQ(r.latitude.hemisphere, c.valid ? North : Unknown) << '"' << c.date << '"';
        EXPECT_EQ(r.latitude.degrees, c.valid ? 45 : 0);
        EXPECT_EQ(r.longitude.hemisphere, East);
        EXPECT_EQ(r.longitude.degrees, 9);
    }
}

TEST(MemoryDumpRecord, DateWithASpaceDropsTheRecordFromTheTrack) {
    const auto p = drive(4);
    DumpBuilder b;
    b.addDrive(p);
    std::string dump = b.bytes();
    // Overwrites one byte of the finished dump, so the other records keep their bytes. The damaged
    // record is skipped and p[2] follows p[0] directly.
    dump[headerSize + 1 * recordSize + 42] = ' '; // second record: "05 320"
    const LoggedTrack t = fromMemoryDump(dump);
    ASSERT_EQ(t.records.size(), 3u);
    EXPECT_NEAR(toDecimalDegrees(t.records[1].latitude), p[2].first, 1e-7);
}

TEST(MemoryDumpRecord, PositionBits) {
    // The minutes share their byte with two flags, which leaves six bits and a maximum of 63. The
    // fraction counts 0.0001 minute in 16 bits and can exceed one minute: 63 + 65535 / 10000 =
    // 69.5535. The decoder keeps such minutes as they are and does not carry them into the
    // degrees.
    const struct {
        const char* what;
        DumpCoordinate latitude, longitude;
        bool fixValid;
        Hemisphere latHemisphere, lonHemisphere;
        double latMinutes, lonMinutes;
    } cases[] = {
        {"plain", DumpCoordinate::of(45, 30, 1234), DumpCoordinate::of(9, 12, 3456), true, North,
         East, 30.1234, 12.3456},
        {"bit 7: south and west", DumpCoordinate::of(45, 30, 1234, true),
         DumpCoordinate::of(9, 12, 3456, true), true, South, West, 30.1234, 12.3456},
        {"63 whole minutes, largest fraction", DumpCoordinate::of(45, 63, 65535),
         DumpCoordinate::of(9, 0, 0), true, North, East, 69.5535, 0.0},
    };
    for (const auto& c : cases) {
        DumpRecord in = DumpRecord::at(0, 0);
        in.latitude = c.latitude;
        in.longitude = c.longitude;
        const MeasurementRecord r = decodeOne(in);
        EXPECT_EQ(r.fixValid, c.fixValid) << c.what;
        EXPECT_EQ(r.latitude.hemisphere, c.latHemisphere) << c.what;
        EXPECT_EQ(r.longitude.hemisphere, c.lonHemisphere) << c.what;
        EXPECT_DOUBLE_EQ(r.latitude.minutes, c.latMinutes) << c.what;
        EXPECT_DOUBLE_EQ(r.longitude.minutes, c.lonMinutes) << c.what;
    }
}

// Bit 6 means "no fix" on the latitude; on the longitude it is ignored, and it never
// leaks into the minutes.
TEST(MemoryDumpRecord, NoFixBitCountsOnTheLatitudeOnly) {
    DumpRecord latitudeFlagged = DumpRecord::at(0, 0);
    latitudeFlagged.latitude = DumpCoordinate::of(45, 30, 1234);
    latitudeFlagged.longitude = DumpCoordinate::of(9, 12, 3456);
    latitudeFlagged.latitude.noFix = true;
    const MeasurementRecord a = decodeOne(latitudeFlagged);
    EXPECT_FALSE(a.fixValid);
    // The latitude is decoded in spite of the flag. If bit 6 were not masked off, it would add 64
    // to the 30 whole minutes.
    EXPECT_DOUBLE_EQ(a.latitude.minutes, 30.1234);

    DumpRecord longitudeFlagged = latitudeFlagged;
    longitudeFlagged.latitude.noFix = false;
    longitudeFlagged.longitude.noFix = true;
    const MeasurementRecord b = decodeOne(longitudeFlagged);
    EXPECT_TRUE(b.fixValid);
    EXPECT_DOUBLE_EQ(b.longitude.minutes, 12.3456);
    EXPECT_EQ(b.longitude.hemisphere, East);

    // In a track: the latitude-flagged record is dropped, the longitude-flagged one kept.
    const auto p = drive(3);
    DumpBuilder builder;
    builder.addDrive(p);
    std::string dump = builder.bytes();
    // Sets bit 6 in the latitude's minutes byte of the second record, then, in a fresh copy, the
    // same bit of the longitude's byte at offset 60.
    dump[headerSize + recordSize + 56] |= 0x40;
    EXPECT_EQ(fromMemoryDump(dump).records.size(), 2u);
    dump = builder.bytes();
    dump[headerSize + recordSize + 60] |= 0x40;
    EXPECT_EQ(fromMemoryDump(dump).records.size(), 3u);
}

// The clock bytes are taken as they are, each as its byte value minus '0'.
TEST(MemoryDumpRecord, ClockBytesThatAreNoDigits) {
    DumpRecord in = DumpRecord::at(45.7, 9.67);
    in.instrumentTime = std::string(6, '\xFF');
    // The literal is split because a hex escape takes every hex digit that follows; joined, the 0
    // would become part of the escape and the string would be one byte short.
    in.gpsTime = "09 5\x01"
                 "0";
    const MeasurementRecord r = decodeOne(in);
    EXPECT_EQ(r.instrumentTime.hour, 2277); // 10 * (255 - 48) + (255 - 48)
    EXPECT_EQ(r.instrumentTime.minute, 2277);
    EXPECT_FLOAT_EQ(r.instrumentTime.second, 2277.0f);
    EXPECT_EQ(r.gpsTime.hour, 9);
    // A space is 16 below the digit 0, so the minute becomes 10 * -16 + 5 = -155. Negative and
    // oversized clock values are kept.
    EXPECT_EQ(r.gpsTime.minute, 10 * (' ' - '0') + 5);
    EXPECT_FLOAT_EQ(r.gpsTime.second, 10.0f * (1 - '0'));
    EXPECT_TRUE(r.fixValid) << "only the date decides the fix";
    // The instrument clock is far "ahead": its date goes back one day.
    EXPECT_EQ(r.instrumentTime.day, 4);
}

// --- Instrument date -------------------------------------------------------------------

namespace {
struct Hms {
    int h, m, s;
};
struct Dmy {
    int d, m, y;
};
// One case of the instrument date: the GPS date and time, the instrument's time of day, and the
// date expected for the instrument.
struct DateCase {
    const char* what;
    Dmy gpsDate;
    Hms gps;
    Hms instrument;
    Dmy expected;
};

MeasurementRecord withClocks(const DateCase& c) {
    MeasurementRecord r;
    // The initialiser follows the order of the time's fields: year, month, day, hour, minute,
    // second. The instrument's date stays at its default, so whatever date the checks find was set
    // by deriveInstrumentDate.
    r.gpsTime = {c.gpsDate.y, c.gpsDate.m, c.gpsDate.d, c.gps.h, c.gps.m, float(c.gps.s)};
    r.instrumentTime.hour = c.instrument.h;
    r.instrumentTime.minute = c.instrument.m;
    r.instrumentTime.second = float(c.instrument.s);
    return r;
}
} // namespace

TEST(MemoryDumpInstrumentDate, FollowsTheGpsDateAcrossMidnight) {
    // Clocks more than twelve hours apart are taken to lie on two sides of midnight: an instrument
    // ahead gets the day before, one behind the day after. In the first case 23:59:50 against
    // 00:00:10 turns 1 March 2020 into day 0, which becomes 29 February. A gap of exactly twelve
    // hours moves nothing.
    const DateCase cases[] = {
        {"instrument still before midnight, leap year",
         {1, 3, 20},
         {0, 0, 10},
         {23, 59, 50},
         {29, 2, 20}},
        {"the same in a common year", {1, 3, 19}, {0, 0, 10}, {23, 59, 50}, {28, 2, 19}},
        {"leap day, clocks an hour apart", {29, 2, 20}, {12, 0, 0}, {13, 0, 0}, {29, 2, 20}},
        {"instrument already in the new year", {31, 12, 19}, {23, 59, 58}, {0, 0, 5}, {1, 1, 20}},
        {"exactly twelve hours ahead: same day", {5, 3, 20}, {0, 0, 0}, {12, 0, 0}, {5, 3, 20}},
        {"twelve hours and a second ahead", {5, 3, 20}, {0, 0, 0}, {12, 0, 1}, {4, 3, 20}},
        {"exactly twelve hours behind: same day", {5, 3, 20}, {12, 0, 0}, {0, 0, 0}, {5, 3, 20}},
        {"twelve hours and a second behind", {5, 3, 20}, {12, 0, 1}, {0, 0, 0}, {6, 3, 20}},
        {"back from the first of January", {1, 1, 20}, {0, 0, 5}, {23, 0, 0}, {31, 12, 19}},
        {"forward from the last of April", {30, 4, 20}, {23, 0, 0}, {0, 30, 0}, {1, 5, 20}},
    };
    for (const auto& c : cases) {
        MeasurementRecord r = withClocks(c);
        deriveInstrumentDate(r);
        EXPECT_EQ(r.instrumentTime.day, c.expected.d) << c.what;
        EXPECT_EQ(r.instrumentTime.month, c.expected.m) << c.what;
        EXPECT_EQ(r.instrumentTime.year, c.expected.y) << c.what;
        EXPECT_EQ(r.instrumentTime.hour, c.instrument.h) << c.what << ": time of day untouched";
    }
}

// Dates that are impossible as logged are normalised once, whether or not the day moved.
TEST(MemoryDumpInstrumentDate, NormalisesOneStep) {
    // Equal clocks keep the day from moving, so these cases show the clean-up of the date alone.
    const Hms noon{12, 0, 0};
    // A day of exactly 0 becomes the last day of the month before, and a day past the month's end
    // becomes day 1 of the next. There is one such step, with no remainder carried over, so day 99
    // of May gives 1 June. Day 0 moved back is -1, which matches neither rule and stays.
    const DateCase cases[] = {
        {"day 0 of March, leap year", {0, 3, 20}, noon, noon, {29, 2, 20}},
        {"day 0 of March, year 00 is a leap year", {0, 3, 0}, noon, noon, {29, 2, 0}},
        {"day 0 of January", {0, 1, 20}, noon, noon, {31, 12, 19}},
        {"30 February", {30, 2, 20}, noon, noon, {1, 3, 20}},
        {"29 February of a common year", {29, 2, 19}, noon, noon, {1, 3, 19}},
        {"31 April", {31, 4, 20}, noon, noon, {1, 5, 20}},
        {"32 December", {32, 12, 19}, noon, noon, {1, 1, 20}},
        {"day 99 moves one month only", {99, 5, 20}, noon, noon, {1, 6, 20}},
        // A month outside 1..12 has no length: the date is left as it is.
        {"month 0", {0, 0, 20}, noon, noon, {0, 0, 20}},
        {"month 0, a day forward", {15, 0, 20}, {23, 0, 0}, {1, 0, 0}, {16, 0, 20}},
        {"month 13", {40, 13, 20}, noon, noon, {40, 13, 20}},
        {"month 13, day 0", {0, 13, 20}, noon, noon, {0, 13, 20}},
        {"month 99, day 0", {0, 99, 99}, noon, noon, {0, 99, 99}},
        {"day 0 and a day back is left negative", {0, 3, 20}, {0, 0, 0}, {23, 0, 0}, {-1, 3, 20}},
    };
    for (const auto& c : cases) {
        MeasurementRecord r = withClocks(c);
        deriveInstrumentDate(r);
        EXPECT_EQ(r.instrumentTime.day, c.expected.d) << c.what;
        EXPECT_EQ(r.instrumentTime.month, c.expected.m) << c.what;
        EXPECT_EQ(r.instrumentTime.year, c.expected.y) << c.what;
    }
}

// Any value a record can hold: no overflow, no out-of-range table index, no NaN cast.
TEST(MemoryDumpInstrumentDate, ExtremeFieldsStayDefined) {
    constexpr std::int32_t maxInt = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t minInt = std::numeric_limits<std::int32_t>::min();
    MeasurementRecord r;
    // These fields make the gap between the clocks as wide as the types allow. Worked out in
    // 32-bit integers, the hours alone would overflow once converted to seconds.
    r.gpsTime = {minInt, 2, maxInt, minInt, minInt, -std::numeric_limits<float>::infinity()};
    r.instrumentTime.hour = maxInt;
    r.instrumentTime.minute = maxInt;
    // The NaN second must not cancel the hours: the expected result still is the step back of one
    // day.
    r.instrumentTime.second = std::numeric_limits<float>::quiet_NaN();
    deriveInstrumentDate(r); // instrument far ahead: back one day, still past February
    EXPECT_EQ(r.instrumentTime.day, 1);
    EXPECT_EQ(r.instrumentTime.month, 3);
    EXPECT_EQ(r.instrumentTime.year, minInt);

    r.gpsTime = {maxInt, 12, maxInt, 0, 0, 0.0f};
    // Minute and second keep their extreme values from the first call. The hour outweighs them,
    // since an hour counts sixty times a minute, so the instrument is still far behind.
    r.instrumentTime.hour = minInt;
    deriveInstrumentDate(r); // far behind: forward one day, into January of year + 1
    EXPECT_EQ(r.instrumentTime.day, 1);
    EXPECT_EQ(r.instrumentTime.month, 1);
    EXPECT_EQ(r.instrumentTime.year, maxInt); // held at the largest year

    // The instrument clock is still the one from the previous call, so the day would move forward
    // from the largest value. Without the cap that addition would overflow.
    r.gpsTime = {20, maxInt, maxInt, 0, 0, 0.0f};
    deriveInstrumentDate(r); // month out of range: day moves, held at the largest value
    EXPECT_EQ(r.instrumentTime.day, maxInt);
    EXPECT_EQ(r.instrumentTime.month, maxInt);
}

// --- Whole dumps ----------------------------------------------------------------------

TEST(MemoryDumpTrack, RecordsEnterTheTrackInOrder) {
    const auto p = drive(4);
    const std::string dump = DumpBuilder().addDrive(p).bytes();
    const LoggedTrack t = fromMemoryDump(dump);
    EXPECT_EQ(t.probeName, "EZ-4K-72");
    EXPECT_EQ(t.channelCount, 4);
    EXPECT_EQ(t.bandNames[1], "UMTS 2140");
    // fromMemoryDump finishes the track itself, so the caller finds no records left waiting in the
    // open group.
    EXPECT_TRUE(t.openGroup.empty());
    ASSERT_EQ(t.records.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(toDecimalDegrees(t.records[k].latitude), p[k].first, 1e-7) << k;
        EXPECT_NEAR(toDecimalDegrees(t.records[k].longitude), p[k].second, 1e-7) << k;
        // The drive's records are one second apart on the instrument clock, which shows that each
        // kept its own time and not just its place in the order.
        EXPECT_EQ(formatRecordTime(t.records[k].instrumentTime),
                  "05/03/20 10:00:0" + std::to_string(k));
        EXPECT_EQ(t.records[k].segmentStart, k == 0);
        EXPECT_FLOAT_EQ(t.records[k].values[0], 1.5f);
        EXPECT_EQ(t.records[k].unit, VoltPerMetre);
    }
}

TEST(MemoryDumpStream, FileDecodesLikeItsBytes) {
    TempDir dir;
    // This position differs from the start of the drive, so the record forms the first group and
    // its values can be checked at index 0.
    DumpRecord r = DumpRecord::at(45.69, 9.66);
    // Bytes a text-mode read would mangle: CR LF, ^Z, NUL.
    r.raw = {0x0A0D, 0x001A, 0x0D00, 0x0A0A};
    DumpBuilder b;
    b.add(r);
    b.addDrive(drive(3));
    const std::string bytes = b.bytes();
    const std::string path = dir.file("Q470Data.bin");
    {
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::ifstream in(path, std::ios::binary);
    const LoggedTrack fromFile = fromMemoryDump(in);
    const LoggedTrack fromBytes = fromMemoryDump(bytes);
    EXPECT_EQ(fromFile.probeName, "EZ-4K-72");
    EXPECT_EQ(fromFile.channelCount, 4);
    ASSERT_EQ(fromFile.records.size(), 4u);
    ASSERT_EQ(fromBytes.records.size(), 4u);
    // The values are compared with the raw numbers put in, not with the other decode, so an error
    // common to both paths would still show.
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_FLOAT_EQ(fromFile.records[0].values[ch], r.raw[ch] / 100.0f) << ch;
}

TEST(MemoryDumpStream, UnreadableStreamGivesAnEmptyTrack) {
    TempDir dir;
    // The file does not exist, so the stream is in a failed state from the start. The result is a
    // usable empty track, band names included.
    std::ifstream missing(dir.file("absent.bin"), std::ios::binary);
    const LoggedTrack t = fromMemoryDump(missing);
    EXPECT_EQ(t.probeName, "");
    EXPECT_EQ(t.channelCount, 0);
    EXPECT_TRUE(t.records.empty());
    EXPECT_EQ(t.bandNames[0], "WIDEBAND");

    std::istringstream broken(DumpBuilder().addDrive(drive(3)).bytes());
    // The buffer holds a complete dump, but the bad state blocks reading, and no part of it may
    // turn up in the track.
    broken.setstate(std::ios::badbit);
    const LoggedTrack u = fromMemoryDump(broken);
    EXPECT_EQ(u.probeName, "");
    EXPECT_TRUE(u.records.empty());
}

// Whatever the bytes, decoding stays inside them (the sanitizer build checks the reads).
TEST(MemoryDumpRobustness, ArbitraryBytesDecode) {
    // The fixed seed repeats the same inputs on each run, so a failing round can be reproduced.
    std::mt19937 random(470);
    const std::string valid = DumpBuilder()
                                  .block2(probe("EZ-4K-72", 10.0f))
                                  .addDrive(drive(12))
                                  .addPause()
                                  .addDrive(drive(3))
                                  .bytes();
    for (int i = 0; i < 300; ++i) {
        std::string bytes;
        if (i % 2 == 0) {
            // Up to 1599 random bytes leave room for a header and eight whole records, and many
            // rounds end inside the header.
            bytes.resize(random() % 1600);
            for (char& c : bytes)
                c = static_cast<char>(random());
        } else {
            // Random bytes seldom form a good date, so every other round starts from a real dump,
            // cut at a random length, with up to 40 bytes overwritten. The + 1 lets the full
            // length occur too.
            bytes = valid.substr(0, random() % (valid.size() + 1));
            for (int flips = 0; flips < 40 && !bytes.empty(); ++flips)
                bytes[random() % bytes.size()] = static_cast<char>(random());
        }
        const LoggedTrack t = fromMemoryDump(bytes);
        EXPECT_LE(t.channelCount, 4);
        EXPECT_LE(t.probeName.size(), 42u);
        // One dump record adds at most one entry to the track. The size is compared first because
        // the subtraction is unsigned and would wrap for input shorter than the header.
        EXPECT_LE(t.records.size(),
                  bytes.size() > headerSize ? (bytes.size() - headerSize) / 64 : 0);
        EXPECT_TRUE(t.openGroup.empty());
    }
}

// The bundled sample: 50 records of which the first has no fix yet, one carries a damaged
// date and one is a pause (examples/README.md).
TEST(MemoryDumpSample, BundledDumpDecodes) {
    std::ifstream in(KESTROVA_SOURCE_DIR "/examples/survey-memory.bin", std::ios::binary);
    ASSERT_TRUE(in);
    const LoggedTrack t = fromMemoryDump(in);
    EXPECT_EQ(t.probeName, "EZ-4K-72");
    EXPECT_EQ(t.channelCount, 4);
    // The record without a fix and the one with the damaged date are dropped, while the pause
    // stays as a marker: 50 - 2 = 48.
    ASSERT_EQ(t.records.size(), 48u);
    int pauses = 0, segments = 0;
    for (const MeasurementRecord& r : t.records) {
        pauses += r.pauseMarker;
        segments += r.segmentStart;
    }
    EXPECT_EQ(pauses, 1);
    // One segment starts the track and the other follows the pause. The dropped records do not
    // open segments of their own.
    EXPECT_EQ(segments, 2);
    // The instrument clock runs one hour ahead of GPS, well within the twelve hours, so both show
    // the same date.
    EXPECT_EQ(formatRecordTime(t.records.front().instrumentTime), "06/03/20 15:20:01");
    EXPECT_EQ(formatRecordTime(t.records.front().gpsTime), "06/03/20 14:20:01");
}
