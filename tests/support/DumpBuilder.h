#pragma once

// Assembles instrument memory dumps byte by byte: a 1024-byte header with two probe
// blocks, then 64-byte records written from readable fields. Standard library only, so
// the tests, the fuzz seed generator and the simulated instrument can all use it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrova::test {

// One probe block of the header.
struct DumpProbe {
    bool valid = true;         // writes the marker byte 'd'
    std::int8_t unitCode = 0;  // FieldUnit code; 0 = V/m
    float divisor = 100.0f;    // raw counts per unit
    float fullScale = 200.0f;  // not decoded by the export
    float minimumField = 0.2f; // not decoded by the export
    std::uint8_t headCode = 0; // not decoded by the export
    // Written from offset 215, at most 42 bytes; shorter names are NUL-terminated. Block
    // 1's 42nd byte would land on block 2's marker, which is written after it and wins.
    std::string name = "EZ-4K-72";
};

// One position component as stored: flags, degrees and the minutes in 0.0001 minute.
struct DumpCoordinate {
    bool southOrWest = false;      // bit 7
    bool noFix = false;            // bit 6
    std::uint8_t wholeMinutes = 0; // bits 0-5, 0..63
    std::uint8_t degrees = 0;
    std::uint16_t fraction = 0; // 0.0001 minute

    // Signed decimal degrees, rounded to 0.0001 minute (negative: south or west).
    static DumpCoordinate fromDegrees(double x);
    static DumpCoordinate of(std::uint8_t degrees, std::uint8_t wholeMinutes,
                             std::uint16_t fraction, bool southOrWest = false);
};

// One 64-byte record. The clock and date fields are written byte for byte (at most six
// bytes; missing bytes are zero), so damaged digits can be written as easily as good ones.
struct DumpRecord {
    std::array<std::uint16_t, 4> raw{};         // channel counts, wideband first
    std::int8_t battery = 97;                   // x 0.0406 V
    std::uint8_t pauseFlag = 0;                 // 1 = pause marker
    std::int8_t temperature = 62;               // degrees Celsius + 40
    std::int8_t humidity = 40;                  // percent
    std::array<std::int16_t, 3> acceleration{}; // raw, 590 per g
    std::string instrumentTime = "100000";      // hhmmss, local clock
    float speedKnots = 0.0f;
    std::string gpsDate = "050320"; // ddmmyy
    std::string gpsTime = "090000"; // hhmmss, UTC
    DumpCoordinate latitude;
    DumpCoordinate longitude;

    // A valid fix at the given decimal degrees, with the other fields at their defaults.
    static DumpRecord at(double latitude, double longitude);
    static DumpRecord pause();
};

// Raw encoders, for tests that patch single bytes.
std::string encodeProbeBlock(const DumpProbe& probe);
std::string encodeDumpRecord(const DumpRecord& record);

class DumpBuilder {
public:
    DumpBuilder();

    DumpBuilder& block1(const DumpProbe& probe);
    DumpBuilder& block2(const DumpProbe& probe);
    DumpBuilder& add(const DumpRecord& record);
    DumpBuilder& addPause();
    // Records at the given positions (decimal degrees), one second apart from gpsTime 09:00:00.
    DumpBuilder& addDrive(const std::vector<std::pair<double, double>>& positions);

    // Header (1024 bytes) followed by the records.
    std::string bytes() const;

private:
    DumpProbe block1_;
    DumpProbe block2_;
    std::vector<DumpRecord> records_;
};

} // namespace kestrova::test
