#pragma once

#include "LoggedTrack.h"
#include "OutputFiles.h"

#include <pugixml.hpp>

#include <string>
#include <vector>

namespace kestrova {

// Namespace of the GPX style extension (version 0.2) that colours the track line.
extern const char* const gpxStyleNamespace;

// Writes folder + base + "_" + band name + ".gpx" for every channel below channelCount.
// A file that cannot be written is skipped (a previous file of its name stays as it was)
// and the others are still written; the outcome names the ones that failed.
WriteOutcome exportGpx(const std::string& folder, const std::string& base,
                       const LoggedTrack& track);

// The folder (ending in '/') and base name of the band files for an output named OUTPUT.gpx:
// the directory part ("./" when there is none) and the file name with every ".gpx" removed.
void splitGpxOutput(const std::string& output, std::string& folder, std::string& base);

// The file names exportGpx writes, in channel order.
std::vector<std::string> gpxFileNames(const std::string& folder, const std::string& base,
                                      const LoggedTrack& track);

// Waypoint name: "Low V/m" for a V/m value at or below 0.15, else "1.23 V/m".
std::string pointName(const MeasurementRecord& record, int channel);
// Waypoint description: nine lines, each ended by a line feed.
std::string pointDescription(const MeasurementRecord& record, const std::string& bandName,
                             int channel);

// Element builders of a channel's document; each appends one small subtree.
// "gpx" with its version and creator attributes.
pugi::xml_node addGpx(pugi::xml_node document, const std::string& creator);
// "trk" holding "trkseg" and the line style extension; returns the "trkseg".
pugi::xml_node addTrack(pugi::xml_node gpx);
// "trkpt" at the record's position.
pugi::xml_node addTrackPoint(pugi::xml_node trackSegment, const MeasurementRecord& record);
// "wpt" at the record's position with "name" and "desc".
pugi::xml_node addWaypoint(pugi::xml_node gpx, const MeasurementRecord& record,
                           const std::string& name, const std::string& description);

} // namespace kestrova
