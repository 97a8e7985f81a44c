#pragma once

#include "KmlWriter.h"
#include "OutputFiles.h"

#include <array>
#include <string>
#include <vector>

namespace kestrova {

class OutputFile;

// Where globe viewers look for the map inside a KMZ archive.
extern const char* const kmzMapName;

// Writes the KML map zipped: a KMZ archive that holds the map's bytes, exactly as
// exportKml writes them, as "doc.kml", deflated. A long survey's map shrinks to a small
// part of its size. A previous file of that name stays as it was unless the whole archive
// was written.
WriteOutcome exportKmz(const std::string& path, const LoggedTrack& track,
                       const std::vector<ColourLevel>& levels,
                       const std::array<float, channelSlots>& limits);
// The same into an output opened beforehand (so that an unwritable name shows before a
// long read); finishes it.
WriteOutcome exportKmz(OutputFile& out, const LoggedTrack& track,
                       const std::vector<ColourLevel>& levels,
                       const std::array<float, channelSlots>& limits);

} // namespace kestrova
