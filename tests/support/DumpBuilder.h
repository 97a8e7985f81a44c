#pragma once

// Assembles instrument memory dumps for the decoder's tests. The bytes come from the
// simulated instrument's encoder (sim/MemoryImage.h), so there is one writer of the
// layout; this adds the tests' defaults and shorthands.

#include "MemoryImage.h"

#include <string>
#include <utility>
#include <vector>

namespace kestrova::test {

// One probe block of the header; by default a valid EZ-4K-72, divisor 100.
using DumpProbe = sim::ProbeBlock;
// One position component as stored.
using DumpCoordinate = sim::MemoryCoordinate;

// One 64-byte record with the tests' defaults: a full battery, 22 degrees Celsius, 40 %,
// instrument clock 10:00:00, GPS 05/03/20 09:00:00, position 0/0.
struct DumpRecord : sim::MemoryRecord {
    DumpRecord();

    // A valid fix at the given decimal degrees, with the other fields at their defaults.
    static DumpRecord at(double latitude, double longitude);
    static DumpRecord pause();
};

// Raw encoders, for tests that patch single bytes.
std::string encodeProbeBlock(const DumpProbe& probe);
std::string encodeDumpRecord(const DumpRecord& record);

class DumpBuilder {
public:
    DumpBuilder& block1(const DumpProbe& probe);
    DumpBuilder& block2(const DumpProbe& probe); // unused (no marker) unless set
    DumpBuilder& add(const DumpRecord& record);
    DumpBuilder& addPause();
    // Records at the given positions (decimal degrees), one second apart from gpsTime 09:00:00.
    DumpBuilder& addDrive(const std::vector<std::pair<double, double>>& positions);

    // Header (1024 bytes) followed by the records.
    std::string bytes() const { return image_.bytes(); }

private:
    sim::MemoryImage image_;
};

} // namespace kestrova::test
