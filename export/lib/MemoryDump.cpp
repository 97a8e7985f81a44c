#include "MemoryDump.h"

#include "InputBytes.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace kestrova {

namespace {

static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559,
              "the dump stores IEEE 754 single-precision floats");

// Probe block layout.
constexpr std::uint8_t probeMarker = 0x64; // 'd'
constexpr std::size_t probeValidAt = 0;
constexpr std::size_t probeUnitAt = 2;
constexpr std::size_t probeDivisorAt = 6;
constexpr std::size_t probeNameAt = 215;
// Block 1's name field runs one byte into block 2.
constexpr std::size_t probeNameLength = 42;

// Record layout.
constexpr std::size_t rawValuesAt = 0;
constexpr std::size_t batteryAt = 8;
constexpr std::size_t pauseFlagAt = 12;
constexpr std::size_t temperatureAt = 14;
constexpr std::size_t humidityAt = 15;
constexpr std::size_t accelerationAt = 16;
constexpr std::size_t instrumentTimeAt = 24;
constexpr std::size_t speedAt = 32;
constexpr std::size_t gpsDateAt = 40;
constexpr std::size_t gpsTimeAt = 48;
constexpr std::size_t latitudeAt = 56;
constexpr std::size_t longitudeAt = 60;

constexpr double voltsPerBatteryCount = 0.0406;
constexpr int temperatureOffset = 40;
constexpr float countsPerG = 590.0f;
constexpr double minutesPerFractionCount = 0.0001;
constexpr std::int64_t halfDay = 43200;

// Little-endian reads relative to a base offset. A byte beyond the end of the input
// reads as zero, whatever the offset, so a short or damaged dump never leads outside it.
class DumpReader {
public:
    DumpReader(std::string_view bytes, std::size_t base) : bytes_(bytes), base_(base) {}

    std::uint8_t u8(std::size_t at) const {
        if (base_ >= bytes_.size() || at >= bytes_.size() - base_)
            return 0;
        return static_cast<std::uint8_t>(bytes_[base_ + at]);
    }
    int s8(std::size_t at) const {
        const int v = u8(at);
        return v < 0x80 ? v : v - 0x100;
    }
    std::uint16_t u16(std::size_t at) const {
        return static_cast<std::uint16_t>(u8(at) | (u8(at + 1) << 8));
    }
    int s16(std::size_t at) const {
        const int v = u16(at);
        return v < 0x8000 ? v : v - 0x10000;
    }
    std::uint32_t u32(std::size_t at) const {
        return static_cast<std::uint32_t>(u16(at)) |
               (static_cast<std::uint32_t>(u16(at + 2)) << 16);
    }
    float f32(std::size_t at) const {
        const std::uint32_t bits = u32(at);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // Two ASCII digits as 10 * first + second, each taken as byte - '0' even when the
    // byte is no digit (the clock fields are stored unchecked).
    int digitPair(std::size_t at) const { return 10 * (u8(at) - '0') + (u8(at + 1) - '0'); }
    bool isDigitPair(std::size_t at) const { return isDigit(u8(at)) && isDigit(u8(at + 1)); }

private:
    static bool isDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }

    std::string_view bytes_;
    std::size_t base_;
};

FieldUnit unitFromCode(int code) {
    return code >= VoltPerMetre && code <= MicroTesla ? static_cast<FieldUnit>(code) : UnknownUnit;
}

// hhmmss: hour, minute, second.
void readClock(const DumpReader& record, std::size_t at, RecordTime& t) {
    t.hour = record.digitPair(at);
    t.minute = record.digitPair(at + 2);
    t.second = static_cast<float>(record.digitPair(at + 4));
}

// ddmmyy, pair by pair; the first pair that is not two digits ends the reading and
// marks the date bad.
bool readGpsDate(const DumpReader& record, std::size_t at, RecordTime& t) {
    std::int32_t* const parts[] = {&t.day, &t.month, &t.year};
    for (std::int32_t* part : parts) {
        if (!record.isDigitPair(at))
            return false;
        *part = record.digitPair(at);
        at += 2;
    }
    return true;
}

// Byte 0: bit 7 south/west, bit 6 no fix, bits 0-5 whole minutes; byte 1 degrees;
// bytes 2-3 the minute fraction in 0.0001 minute.
Coordinate readCoordinate(const DumpReader& record, std::size_t at, bool longitude) {
    const std::uint8_t flags = record.u8(at);
    Coordinate c;
    c.degrees = record.u8(at + 1);
    c.minutes = (flags & 0x3F) + record.u16(at + 2) * minutesPerFractionCount;
    if (flags & 0x80)
        c.hemisphere = longitude ? West : South;
    else
        c.hemisphere = longitude ? East : North;
    return c;
}

bool noFixBit(const DumpReader& record, std::size_t at) {
    return (record.u8(at) & 0x40) != 0;
}

// Whole seconds of a time of day. The fields may hold anything a record can hold, so the
// sum is formed in 64 bits and the seconds are bounded before they are truncated.
std::int64_t secondsOfDay(const RecordTime& t) {
    double s = std::trunc(t.second);
    if (std::isnan(s))
        s = 0.0;
    constexpr double bound = 1e15;
    if (s > bound)
        s = bound;
    if (s < -bound)
        s = -bound;
    return (static_cast<std::int64_t>(t.hour) * 60 + t.minute) * 60 + static_cast<std::int64_t>(s);
}

bool isLeapYear(std::int64_t year) {
    return year % 4 == 0;
}

// month must be 1..12.
std::int64_t monthLength(std::int64_t year, std::int64_t month) {
    static constexpr std::array<std::int64_t, 12> lengths = {31, 28, 31, 30, 31, 30,
                                                             31, 31, 30, 31, 30, 31};
    if (month == 2 && isLeapYear(year))
        return 29;
    return lengths[static_cast<std::size_t>(month - 1)];
}

// One step: day 0 becomes the last day of the previous month, a day past the month's end
// the first of the next. A month outside 1..12 (a damaged GPS date) has no length, so
// such a date is left as it is; so is a negative day.
void normaliseDate(std::int64_t& year, std::int64_t& month, std::int64_t& day) {
    if (month < 1 || month > 12)
        return;
    if (day == 0) {
        if (--month == 0) {
            month = 12;
            --year;
        }
        day = monthLength(year, month);
    } else if (day > monthLength(year, month)) {
        day = 1;
        if (++month == 13) {
            month = 1;
            ++year;
        }
    }
}

std::int32_t clampToInt32(std::int64_t v) {
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v < lo ? lo : (v > hi ? hi : v));
}

} // namespace

ProbeDescriptor readProbeDescriptor(std::string_view dump, std::size_t blockOffset) {
    const DumpReader block(dump, blockOffset);
    ProbeDescriptor probe;
    probe.valid = block.u8(probeValidAt) == probeMarker;
    probe.unit = unitFromCode(block.s8(probeUnitAt));
    probe.divisor = block.f32(probeDivisorAt);
    for (std::size_t i = 0; i < probeNameLength; ++i) {
        const std::uint8_t b = block.u8(probeNameAt + i);
        if (b == 0)
            break;
        probe.name += static_cast<char>(b);
    }
    return probe;
}

MeasurementRecord readDumpRecord(std::string_view dump, std::size_t recordOffset,
                                 const ProbeDescriptor& block1, const ProbeDescriptor& block2) {
    const DumpReader record(dump, recordOffset);
    if (record.u8(pauseFlagAt) == 1)
        return MeasurementRecord::makePauseMarker();

    MeasurementRecord r;
    // Block 2 carries its own scale for the 2140 MHz channel only. Float division: a zero
    // or NaN divisor from a damaged header gives infinity or NaN.
    const float channel1Divisor = block2.valid ? block2.divisor : block1.divisor;
    for (std::size_t ch = 0; ch < r.values.size(); ++ch) {
        const float divisor = ch == 1 ? channel1Divisor : block1.divisor;
        r.values[ch] = static_cast<float>(record.u16(rawValuesAt + 2 * ch)) / divisor;
    }
    r.unit = block1.unit;
    r.batteryVoltage = static_cast<float>(record.s8(batteryAt) * voltsPerBatteryCount);
    r.temperature = static_cast<float>(record.s8(temperatureAt) - temperatureOffset);
    r.relativeHumidity = static_cast<float>(record.s8(humidityAt));
    for (std::size_t axis = 0; axis < r.acceleration.size(); ++axis)
        r.acceleration[axis] =
            static_cast<float>(record.s16(accelerationAt + 2 * axis)) / countsPerG;
    readClock(record, instrumentTimeAt, r.instrumentTime);
    r.speedKnots = record.f32(speedAt);

    const bool dateGood = readGpsDate(record, gpsDateAt, r.gpsTime);
    readClock(record, gpsTimeAt, r.gpsTime);
    // The no-fix bit counts on the latitude only; without a good date the latitude is
    // not read at all.
    bool latitudeFix = false;
    if (dateGood) {
        r.latitude = readCoordinate(record, latitudeAt, false);
        latitudeFix = !noFixBit(record, latitudeAt);
    }
    r.longitude = readCoordinate(record, longitudeAt, true);
    r.fixValid = dateGood && latitudeFix;

    deriveInstrumentDate(r);
    return r;
}

void deriveInstrumentDate(MeasurementRecord& record) {
    const RecordTime& gps = record.gpsTime;
    std::int64_t year = gps.year;
    std::int64_t month = gps.month;
    std::int64_t day = gps.day;

    // The instrument clock runs on local time, the receiver on UTC: more than twelve hours
    // apart means the two sit on different sides of midnight.
    const std::int64_t ahead = secondsOfDay(record.instrumentTime) - secondsOfDay(gps);
    if (ahead > halfDay)
        --day;
    else if (-ahead > halfDay)
        ++day;

    normaliseDate(year, month, day);
    record.instrumentTime.year = clampToInt32(year);
    record.instrumentTime.month = clampToInt32(month);
    record.instrumentTime.day = clampToInt32(day);
}

LoggedTrack fromMemoryDump(std::string_view bytes) {
    LoggedTrack track;
    const ProbeDescriptor block1 = readProbeDescriptor(bytes, 0);
    const ProbeDescriptor block2 = readProbeDescriptor(bytes, probeBlockSize);
    track.probeName = block1.name;
    track.channelCount = channelCountOfProbe(block1.name);

    // Whole records only; a cut-off last record is ignored.
    const std::size_t count =
        bytes.size() > dumpHeaderSize ? (bytes.size() - dumpHeaderSize) / dumpRecordSize : 0;
    track.records.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t offset = dumpHeaderSize + k * dumpRecordSize;
        track.appendRecord(readDumpRecord(bytes, offset, block1, block2), false);
    }
    track.finishTrack();
    return track;
}

LoggedTrack fromMemoryDump(std::istream& in) {
    const std::optional<std::string> bytes = readAllBytes(in);
    if (!bytes)
        return LoggedTrack{};
    return fromMemoryDump(std::string_view(*bytes));
}

} // namespace kestrova
