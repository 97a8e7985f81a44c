#pragma once

// The instrument's logging memory as it answers the memory read command: a 1024-byte
// header holding two probe blocks, then one 64-byte record per logged period. All numbers
// little-endian. Standard library only: the simulated instrument builds its memory with
// it, and the decoder's tests write their dumps with it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrova::sim {

constexpr std::size_t memoryHeaderSize = 1024;
constexpr std::size_t memoryRecordSize = 64;
constexpr std::size_t probeBlockBytes = 256;

// One probe block of the header.
struct ProbeBlock {
    bool valid = true;         // writes the marker byte 'd'
    std::int8_t unitCode = 0;  // 0 V/m, 1 A/m, 2 mT, 3 kV/m, 4 uT
    float divisor = 100.0f;    // raw counts per unit
    float fullScale = 200.0f;  // in the unit; not read by the export
    float minimumField = 0.2f; // in the unit; not read by the export
    std::uint8_t headCode = 0; // not read by the export
    // Written from offset 215, at most 42 bytes; shorter names are NUL-terminated. Block
    // 1's 42nd byte would land on block 2's marker, which is written after it and wins.
    std::string name = "EZ-4K-72";

    // An unused block: no marker, every field zero.
    static ProbeBlock none();
};

// One position component as stored: flags, degrees and the minutes in 0.0001 minute.
struct MemoryCoordinate {
    bool southOrWest = false;      // bit 7
    bool noFix = false;            // bit 6; the decoder looks at it on the latitude only
    std::uint8_t wholeMinutes = 0; // bits 0-5, 0..59 in a real position
    std::uint8_t degrees = 0;
    std::uint16_t fraction = 0; // 0.0001 minute

    // From a count of 0.0001-minute units (the NMEA ddmm.mmmm resolution), sign aside.
    static MemoryCoordinate fromUnits(std::int64_t units, bool southOrWest);
    // Signed decimal degrees, rounded to 0.0001 minute (negative: south or west).
    static MemoryCoordinate fromDegrees(double x);
    static MemoryCoordinate of(std::uint8_t degrees, std::uint8_t wholeMinutes,
                               std::uint16_t fraction, bool southOrWest = false);
};

// One 64-byte record. The clock and date fields are written byte for byte (at most six
// bytes; missing bytes are zero), so damaged digits can be written as easily as good ones.
struct MemoryRecord {
    std::array<std::uint16_t, 4> raw{};         // channel counts, wideband first
    std::int8_t battery = 0;                    // x 0.0406 V
    std::uint8_t pauseFlag = 0;                 // 1 = pause marker
    std::int8_t temperature = 40;               // degrees Celsius + 40
    std::int8_t humidity = 0;                   // percent
    std::array<std::int16_t, 3> acceleration{}; // raw, 590 per g
    std::string instrumentTime;                 // hhmmss, the instrument's own clock
    float speedKnots = 0.0f;
    std::string gpsDate; // ddmmyy
    std::string gpsTime; // hhmmss, UTC
    MemoryCoordinate latitude;
    MemoryCoordinate longitude;
};

// hhmmss (or ddmmyy) of three two-digit numbers.
std::string twoDigitTriple(int first, int second, int third);

// Raw encoders. A probe block comes out one byte longer than its 256 bytes, because block
// 1's name field reaches into block 2.
std::string encodeProbeBlock(const ProbeBlock& probe);
std::string encodeMemoryRecord(const MemoryRecord& record);

class MemoryImage {
public:
    MemoryImage();

    ProbeBlock block1;
    ProbeBlock block2; // ProbeBlock::none() unless set
    std::vector<MemoryRecord> records;

    // Header followed by the records, as the instrument sends them.
    std::string bytes() const;
};

} // namespace kestrova::sim
