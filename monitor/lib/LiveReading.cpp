#include "LiveReading.h"

namespace kestrova {

LiveReading LiveReader::read(const std::string& block, float sampleDistance) {
    LiveReading r;
    if (block.find("MES=") != std::string::npos) {
        int parts = 0;
        r.measurement = readMeasurementLine(block, parts);
        r.battery = battery_.update(block);
    }
    r.gps = classifyGps(block);
    // Only a shown block's fix is supervised: the speed of each second averages the fixes of
    // the blocks whose values were shown.
    if (r.gps != GpsClass::FixSentence || !r.measurement)
        return r;
    r.valuesShown = true;
    SpeedSupervisor::Result fix = speed_.evaluate(block, sampleDistance);
    // A void fix places the block nowhere: its values are shown, position and speed stay.
    if (fix.voidFix)
        r.gps = GpsClass::NoFix;
    else
        r.fix = std::move(fix);
    return r;
}

} // namespace kestrova
