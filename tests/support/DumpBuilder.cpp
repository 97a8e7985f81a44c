#include "DumpBuilder.h"

#include <cmath>
#include <cstring>

namespace kestrova::test {

namespace {

constexpr std::size_t headerSize = 1024;
constexpr std::size_t blockSize = 256;
constexpr std::size_t recordSize = 64;
constexpr std::size_t nameAt = 215;
constexpr std::size_t nameLength = 42;

void put8(std::string& out, std::size_t at, std::uint8_t v) {
    out[at] = static_cast<char>(v);
}

void put16(std::string& out, std::size_t at, std::uint16_t v) {
    put8(out, at, static_cast<std::uint8_t>(v & 0xFF));
    put8(out, at + 1, static_cast<std::uint8_t>(v >> 8));
}

void putFloat(std::string& out, std::size_t at, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    put16(out, at, static_cast<std::uint16_t>(bits & 0xFFFF));
    put16(out, at + 2, static_cast<std::uint16_t>(bits >> 16));
}

void putText(std::string& out, std::size_t at, const std::string& text, std::size_t maxLength) {
    for (std::size_t i = 0; i < text.size() && i < maxLength; ++i)
        out[at + i] = text[i];
}

void putCoordinate(std::string& out, std::size_t at, const DumpCoordinate& c) {
    std::uint8_t flags = static_cast<std::uint8_t>(c.wholeMinutes & 0x3F);
    if (c.southOrWest)
        flags |= 0x80;
    if (c.noFix)
        flags |= 0x40;
    put8(out, at, flags);
    put8(out, at + 1, c.degrees);
    put16(out, at + 2, c.fraction);
}

// hhmmss of a count of seconds within a day.
std::string clockText(int seconds) {
    seconds %= 86400;
    const int parts[] = {seconds / 3600, seconds / 60 % 60, seconds % 60};
    std::string t;
    for (int p : parts) {
        t += static_cast<char>('0' + p / 10);
        t += static_cast<char>('0' + p % 10);
    }
    return t;
}

} // namespace

DumpCoordinate DumpCoordinate::fromDegrees(double x) {
    // Everything in units of 0.0001 minute, so rounding never yields 60 minutes.
    const long long total = std::llround(std::fabs(x) * 600000.0);
    DumpCoordinate c;
    c.southOrWest = x < 0;
    c.degrees = static_cast<std::uint8_t>(total / 600000);
    c.wholeMinutes = static_cast<std::uint8_t>(total % 600000 / 10000);
    c.fraction = static_cast<std::uint16_t>(total % 10000);
    return c;
}

DumpCoordinate DumpCoordinate::of(std::uint8_t degrees, std::uint8_t wholeMinutes,
                                  std::uint16_t fraction, bool southOrWest) {
    DumpCoordinate c;
    c.southOrWest = southOrWest;
    c.degrees = degrees;
    c.wholeMinutes = wholeMinutes;
    c.fraction = fraction;
    return c;
}

DumpRecord DumpRecord::at(double latitude, double longitude) {
    DumpRecord r;
    r.raw = {150, 40, 30, 60};
    r.latitude = DumpCoordinate::fromDegrees(latitude);
    r.longitude = DumpCoordinate::fromDegrees(longitude);
    return r;
}

DumpRecord DumpRecord::pause() {
    DumpRecord r;
    r.pauseFlag = 1;
    return r;
}

std::string encodeProbeBlock(const DumpProbe& probe) {
    // One byte longer than the block: block 1's name field reaches into block 2.
    std::string block(blockSize + 1, '\0');
    put8(block, 0, probe.valid ? 0x64 : 0x00);
    put8(block, 2, static_cast<std::uint8_t>(probe.unitCode));
    putFloat(block, 6, probe.divisor);
    putFloat(block, 10, probe.fullScale);
    putFloat(block, 60, probe.minimumField);
    put8(block, 85, probe.headCode);
    putText(block, nameAt, probe.name, nameLength);
    return block;
}

std::string encodeDumpRecord(const DumpRecord& r) {
    std::string out(recordSize, '\0');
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

DumpBuilder::DumpBuilder() {
    block2_.valid = false;
    block2_.name.clear();
    block2_.divisor = 0.0f;
    block2_.fullScale = 0.0f;
    block2_.minimumField = 0.0f;
}

DumpBuilder& DumpBuilder::block1(const DumpProbe& probe) {
    block1_ = probe;
    return *this;
}

DumpBuilder& DumpBuilder::block2(const DumpProbe& probe) {
    block2_ = probe;
    return *this;
}

DumpBuilder& DumpBuilder::add(const DumpRecord& record) {
    records_.push_back(record);
    return *this;
}

DumpBuilder& DumpBuilder::addPause() {
    return add(DumpRecord::pause());
}

DumpBuilder& DumpBuilder::addDrive(const std::vector<std::pair<double, double>>& positions) {
    for (std::size_t k = 0; k < positions.size(); ++k) {
        DumpRecord r = DumpRecord::at(positions[k].first, positions[k].second);
        r.gpsTime = clockText(9 * 3600 + static_cast<int>(k));
        r.instrumentTime = clockText(10 * 3600 + static_cast<int>(k));
        add(r);
    }
    return *this;
}

std::string DumpBuilder::bytes() const {
    std::string out(headerSize, '\0');
    const std::string first = encodeProbeBlock(block1_);
    const std::string second = encodeProbeBlock(block2_);
    out.replace(0, first.size(), first);
    // Block 2 goes on top, so its marker byte replaces a 42nd name byte of block 1.
    out.replace(blockSize, second.size(), second);
    out.reserve(headerSize + records_.size() * recordSize);
    for (const DumpRecord& r : records_)
        out += encodeDumpRecord(r);
    return out;
}

} // namespace kestrova::test
