#pragma once

#include "LiveBlock.h"

#include <optional>
#include <string>

namespace kestrova {

// One measurement block as the live side shows it, read once when it arrives: the window,
// the live map and the status strip display it and read nothing of the block themselves.
struct LiveReading {
    // The values and unit; none without a measurement line of six fields in the block's
    // first 44 characters.
    std::optional<MeasurementLine> measurement;
    std::optional<BatteryIndicator::Reading> battery; // when the block has a measurement line
    // The GPS lamp's class of the block; a void fix counts as no fix.
    GpsClass gps = GpsClass::NoFix;
    // The values are shown: a block with a fix sentence (valid or void) and a measurement
    // line.
    bool valuesShown = false;
    // Position and speed of a shown block whose fix is not void, as the speed supervision
    // judged it; with its place on the map when the fix is valid.
    std::optional<SpeedSupervisor::Result> fix;

    // The block places its values: the lamp is green for it and the strip counts it.
    bool positioned() const { return gps == GpsClass::FixSentence; }
};

// Reads the blocks of one program run in turn: the battery indicator's hysteresis and the
// speed averaged over each UTC second carry over from block to block.
class LiveReader {
public:
    // block: as the session log stores it (every CR LF replaced by ';'); sampleDistance:
    // the speed warning's threshold in metres per second.
    LiveReading read(const std::string& block, float sampleDistance);

private:
    BatteryIndicator battery_;
    SpeedSupervisor speed_;
};

} // namespace kestrova
