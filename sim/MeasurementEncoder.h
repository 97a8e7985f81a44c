#pragma once

// The texts and records the instrument makes of a measurement: the fields of the poll
// answer, the measurement block of the stream (with its fix sentence), the paused block,
// and the 64-byte memory records. Which GPS sentences a block carries is set by the GPS
// faults; nothing here knows of the serial line or the commands.

#include "Measurement.h"
#include "MemoryImage.h"
#include "SimulatorOptions.h"

#include <string>
#include <string_view>

namespace kestrova::sim {

class MeasurementEncoder {
public:
    // Takes the GPS faults (void fixes, a GSA sentence, no GPS sentence) from `options`.
    explicit MeasurementEncoder(const SimulatorOptions& options);

    // "0.38;0.18;0.10;0.08;V/m;3.98V": the bands a one-band probe lacks are left empty.
    std::string measurementFields(const Measurement& m) const;
    // "MES=..." CR LF, the fix sentence(s), the instrument's own line, "*" CR LF.
    std::string blockText(const Measurement& m) const;
    // What a paused instrument sends each period instead of a block.
    static std::string pausedBlockText();

    // `fineSecondChannel`: a four-band probe's memory header gives channel 1 its own,
    // ten times finer divisor.
    MemoryRecord memoryRecord(const Measurement& m, bool fineSecondChannel) const;
    // The record of a paused period: only the flag and the instrument's time.
    static MemoryRecord pauseRecord(const Measurement& m);

private:
    bool voidFixes_;
    bool gsaSentence_;
    bool noGpsSentence_;
};

// XOR of the bytes between '$' and '*', as two upper-case hex digits.
std::string nmeaChecksum(std::string_view body);

} // namespace kestrova::sim
