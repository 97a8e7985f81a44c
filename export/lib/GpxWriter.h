#pragma once

#include "LoggedTrack.h"

#include <string>
#include <vector>

namespace kestrova {

// Writes folder + base + "_" + band name + ".gpx" for every channel below channelCount.
// Returns true when every file was written in full; a file that cannot be written is
// skipped and the others are still written.
bool exportGpx(const std::string& folder, const std::string& base, LoggedTrack track);

// The file names exportGpx writes, in channel order.
std::vector<std::string> gpxFileNames(const std::string& folder, const std::string& base,
                                      const LoggedTrack& track);

std::string pointName(const MeasurementRecord& record, int channel);
std::string pointDescription(const MeasurementRecord& record, const std::string& bandName,
                             int channel);

} // namespace kestrova
