/*
 * Lays out the logging memory byte by byte at fixed offsets. The encoders start from a zero-filled
 * string of the final size and the put functions overwrite single fields in it, so gaps and short
 * texts read as zero. MemoryImage::bytes() then joins the parts: erased filler first, block 1,
 * block 2 over it, and the records in their stored order. The offsets passed to the put functions
 * must lie within the string, since they are not checked.
 */
#include "MemoryImage.h"

#include <cmath>
#include <cstring>

namespace kestrova::sim {

namespace {

// The name field ends at 215 + 42 = 257, one byte past its 256-byte block.
constexpr std::size_t nameAt = 215;
constexpr std::size_t nameLength = 42;
constexpr std::size_t unusedHeaderAt = 2 * probeBlockBytes;
// Erased flash: the header's unused half reads 0xFF.
constexpr char erasedByte = '\xFF';

void put8(std::string& out, std::size_t at, std::uint8_t v) {
    out[at] = static_cast<char>(v);
}

// Splitting by shifts puts the low byte first whatever the byte order of the host.
void put16(std::string& out, std::size_t at, std::uint16_t v) {
    put8(out, at, static_cast<std::uint8_t>(v & 0xFF));
    put8(out, at + 1, static_cast<std::uint8_t>(v >> 8));
}

void putFloat(std::string& out, std::size_t at, float f) {
    std::uint32_t bits;
    // Copies the bit pattern without converting the value: 100.0f is 0x42C80000 and is stored as
    // 00 00 C8 42.
    std::memcpy(&bits, &f, sizeof bits);
    put16(out, at, static_cast<std::uint16_t>(bits & 0xFFFF));
    put16(out, at + 2, static_cast<std::uint16_t>(bits >> 16));
}

// Writes no terminator and leaves the rest of the field alone; shorter texts end in zeros only
// because the buffer was filled with them.
void putText(std::string& out, std::size_t at, const std::string& text, std::size_t maxLength) {
    for (std::size_t i = 0; i < text.size() && i < maxLength; ++i)
        out[at + i] = text[i];
}

void putCoordinate(std::string& out, std::size_t at, const MemoryCoordinate& c) {
    // The mask keeps the minutes out of the two flag bits. 33 minutes south are 0x21 with 0x80
    // set, stored as 0xA1.
    std::uint8_t flags = static_cast<std::uint8_t>(c.wholeMinutes & 0x3F);
    if (c.southOrWest)
        flags |= 0x80;
    if (c.noFix)
        flags |= 0x40;
    put8(out, at, flags);
    put8(out, at + 1, c.degrees);
    put16(out, at + 2, c.fraction);
}

void appendTwoDigits(std::string& out, int v) {
    // Out-of-range parts keep their last two digits: the field is six bytes wide.
    v = ((v % 100) + 100) % 100;
    out += static_cast<char>('0' + v / 10);
    out += static_cast<char>('0' + v % 10);
}

} // namespace

ProbeBlock ProbeBlock::none() {
    ProbeBlock p;
    p.valid = false;
    p.divisor = 0.0f;
    p.fullScale = 0.0f;
    p.minimumField = 0.0f;
    p.name.clear();
    return p;
}

// The hemisphere is taken from the flag alone, so a negative count passed with `false` is stored
// as north or east.
MemoryCoordinate MemoryCoordinate::fromUnits(std::int64_t units, bool southOrWest) {
    if (units < 0)
        units = -units;
    MemoryCoordinate c;
    c.southOrWest = southOrWest;
    // The remainder keeps an oversized count within the byte; a real position never reaches 256
    // degrees.
    c.degrees = static_cast<std::uint8_t>(units / 600000 % 256);
    c.wholeMinutes = static_cast<std::uint8_t>(units % 600000 / 10000);
    c.fraction = static_cast<std::uint16_t>(units % 10000);
    return c;
}

MemoryCoordinate MemoryCoordinate::fromDegrees(double x) {
    // Everything in units of 0.0001 minute, so rounding never yields 60 minutes.
    const double units = std::fabs(x) * 600000.0;
    // Written as a negated comparison because every comparison with NaN is false; this also keeps
    // llround() within its range.
    if (!(units < 1e15)) // NaN or absurd: no position
        return fromUnits(0, false);
    // Rounding the total first lets it carry: 10.99999999 degrees round to 6600000 units, stored
    // as 11 degrees and 0 minutes.
    return fromUnits(std::llround(units), x < 0);
}

MemoryCoordinate MemoryCoordinate::of(std::uint8_t degrees, std::uint8_t wholeMinutes,
                                      std::uint16_t fraction, bool southOrWest) {
    MemoryCoordinate c;
    c.southOrWest = southOrWest;
    c.degrees = degrees;
    c.wholeMinutes = wholeMinutes;
    c.fraction = fraction;
    return c;
}

std::string twoDigitTriple(int first, int second, int third) {
    std::string t;
    appendTwoDigits(t, first);
    appendTwoDigits(t, second);
    appendTwoDigits(t, third);
    return t;
}

std::string encodeProbeBlock(const ProbeBlock& probe) {
    // The extra byte takes the 42nd name byte at index 256; bytes() decides whether it survives.
    std::string block(probeBlockBytes + 1, '\0');
    put8(block, 0, probe.valid ? 0x64 : 0x00);
    put8(block, 2, static_cast<std::uint8_t>(probe.unitCode));
    putFloat(block, 6, probe.divisor);
    putFloat(block, 10, probe.fullScale);
    putFloat(block, 60, probe.minimumField);
    put8(block, 85, probe.headCode);
    putText(block, nameAt, probe.name, nameLength);
    return block;
}

// Signed fields are cast to the unsigned type of the same width, which keeps their two's
// complement bits: a humidity of -1 would be stored as 0xFF.
std::string encodeMemoryRecord(const MemoryRecord& r) {
    std::string out(memoryRecordSize, '\0');
    for (std::size_t ch = 0; ch < r.raw.size(); ++ch)
        put16(out, 2 * ch, r.raw[ch]);
    put8(out, 8, static_cast<std::uint8_t>(r.battery));
    put8(out, 12, r.pauseFlag);
    put8(out, 14, static_cast<std::uint8_t>(r.temperature));
    put8(out, 15, static_cast<std::uint8_t>(r.humidity));
    for (std::size_t axis = 0; axis < r.acceleration.size(); ++axis)
        put16(out, 16 + 2 * axis, static_cast<std::uint16_t>(r.acceleration[axis]));
    putText(out, 24, r.instrumentTime, 6);
    putFloat(out, 32, r.speedKnots);
    putText(out, 40, r.gpsDate, 6);
    putText(out, 48, r.gpsTime, 6);
    putCoordinate(out, 56, r.latitude);
    putCoordinate(out, 60, r.longitude);
    return out;
}

MemoryImage::MemoryImage() : block2(ProbeBlock::none()) {}

std::string MemoryImage::bytes() const {
    std::string out(memoryHeaderSize, '\0');
    out.replace(unusedHeaderAt, memoryHeaderSize - unusedHeaderAt,
                memoryHeaderSize - unusedHeaderAt, erasedByte);
    const std::string first = encodeProbeBlock(block1);
    const std::string second = encodeProbeBlock(block2);
    // Writes 257 bytes, so the last one lands on the first byte of block 2 until that block is
    // written. Swapping the two steps would destroy block 2's marker.
    out.replace(0, first.size(), first);
    // Block 2 goes on top, so its marker byte replaces a 42nd name byte of block 1. Its
    // own spill byte is written only for a name that reaches it; otherwise the unused
    // half stays erased.
    const std::size_t secondLength =
        block2.name.size() >= nameLength ? second.size() : probeBlockBytes;
    // With a name of 42 bytes or more this covers 257 bytes and reaches offset 512, the first of
    // the unused half; with a shorter one it stops at 511.
    out.replace(probeBlockBytes, secondLength, second, 0, secondLength);
    out.reserve(memoryHeaderSize + records.size() * memoryRecordSize);
    for (const MemoryRecord& r : records)
        out += encodeMemoryRecord(r);
    return out;
}

} // namespace kestrova::sim
