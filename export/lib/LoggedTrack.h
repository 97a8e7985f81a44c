#pragma once

#include "MeasurementRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrova {

// Band names in channel order; the writers name files and folders after them.
extern const std::array<std::string, channelSlots> bandNameTable;

struct LoggedTrack {
    std::array<std::string, channelSlots> bandNames = bandNameTable;
    std::uint8_t channelCount = 0;
    std::string probeName;
    // The instrument's facts as its answers recorded them, for the report; empty when the
    // input holds none (the writers of tracks and maps leave them out).
    std::string serialNumber;
    std::string calibrationDate; // the probe's, as the instrument writes it: "dd/MM/yy"
    std::vector<MeasurementRecord> records;
    // Records with a valid fix whose position is outside +-90 / +-180 degrees: the builder
    // drops them as it drops a record without a fix, and counts them for the warnings.
    std::size_t positionsOutOfRange = 0;
    // Builder state: valid records received at one position, not yet moved to records.
    std::vector<MeasurementRecord> openGroup;

    // The track builder. Records logged while the GPS position did not change are
    // held in openGroup and spread evenly toward the next position when it changes.
    void appendRecord(const MeasurementRecord& r, bool discard);
    void finishTrack();
};

// channelCount of a probe model name: 1 or 4 for the known probes, else 0.
std::uint8_t channelCountOfProbe(const std::string& probeName);

// A pause or a fresh start opens a new line of the route; the maps draw no point for that
// record itself.
inline bool startsSegment(const MeasurementRecord& record) {
    return record.pauseMarker || record.segmentStart;
}

} // namespace kestrova
