#pragma once

#include "MeasurementRecord.h"

#include <string>

namespace kestrova {

// The program's logo as a complete SVG document (with its XML declaration).
extern const std::string logoSvg;

// The balloon every point style carries: style block, logo, "<h2>$[name]</h2>$[description]".
std::string makeBalloonTemplate();
// The HTML table of one record's readings.
std::string makePointDescription(const MeasurementRecord& record);

} // namespace kestrova
