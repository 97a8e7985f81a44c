#pragma once

#include "LoggedTrack.h"
#include "OutputFiles.h"

#include <string>

namespace kestrova {

// Writes the survey as a GeoJSON FeatureCollection (RFC 7946), one feature a line: a Point
// for every survey record, properties "time", one per band named as the band, "unit",
// "battery_v", "speed_kn" and "segment"; then a MultiLineString "Route" with one line per
// segment. A segment of a single record has no line (a LineString needs two positions), so
// the route's lines are numbered apart from the points' segments; a line that crosses the
// antimeridian is cut there into two, which meet at +-180 degrees. A previous file of that
// name is replaced only by a complete one; the outcome names the file when it failed.
WriteOutcome exportGeoJson(const std::string& path, const LoggedTrack& track);

} // namespace kestrova
