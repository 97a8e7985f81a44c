#pragma once

#include "LoggedTrack.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

namespace kestrova {

// Layout of the instrument's memory dump: a 1024-byte header holding two probe
// blocks, then 64-byte records. All numbers little-endian.
constexpr std::size_t dumpHeaderSize = 1024;
constexpr std::size_t dumpRecordSize = 64;
constexpr std::size_t probeBlockSize = 256;

struct ProbeDescriptor {
    bool valid = false;
    // Codes outside 0..4 are kept as UnknownUnit.
    FieldUnit unit = UnknownUnit;
    // Raw counts per unit; may be zero or NaN in a damaged dump (the values then come
    // out infinite or NaN, never undefined).
    float divisor = 0.0f;
    std::string name;
};

// Decodes a memory dump. Nothing in a dump is a parse error; a stream that cannot be
// read gives an empty track. The stream must deliver the bytes untranslated.
LoggedTrack fromMemoryDump(std::istream& in);
LoggedTrack fromMemoryDump(std::string_view bytes);

// Bytes beyond the end of the dump read as zero, for any offset.
ProbeDescriptor readProbeDescriptor(std::string_view dump, std::size_t blockOffset);
MeasurementRecord readDumpRecord(std::string_view dump, std::size_t recordOffset,
                                 const ProbeDescriptor& block1, const ProbeDescriptor& block2);
// Dates the record's instrument time from its GPS date, one day back or forward when
// the two clocks are more than twelve hours apart, then rolls day 0 or a day past the
// month's end into the neighbouring month. A month outside 1..12 is left alone.
void deriveInstrumentDate(MeasurementRecord& record);

} // namespace kestrova
