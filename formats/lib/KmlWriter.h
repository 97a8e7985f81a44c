#pragma once

#include "LevelRanges.h"
#include "LoggedTrack.h"
#include "OutputFiles.h"

#include <pugixml.hpp>

#include <array>
#include <string>
#include <vector>

namespace kestrova {

// A place on the map in decimal degrees, with the altitude KML coordinates carry.
struct KmlPosition {
    double latitude = 0.0;
    double longitude = 0.0;
    double altitude = 0.0;
};

struct LevelFolder {
    pugi::xml_node folder;
    std::string styleId;
    double lowerBound = 0.0;
};

// Icon image of every point style, one per band in band order.
extern const std::array<std::string, channelSlots> bandIconAddresses;

class XmlOutput;

// Writes the KML map; a previous file of that name stays as it was unless the whole new
// file was written.
WriteOutcome exportKml(const std::string& path, const LoggedTrack& track,
                       const std::vector<ColourLevel>& levels,
                       const std::array<float, channelSlots>& limits);
// The same into an output opened beforehand (so that an unwritable name shows before a
// long read); finishes it.
WriteOutcome exportKml(XmlOutput& out, const LoggedTrack& track,
                       const std::vector<ColourLevel>& levels,
                       const std::array<float, channelSlots>& limits);

// Element builders: each appends one small subtree and returns its outer element.
pugi::xml_node addDocument(pugi::xml_node document, const std::string& name);
pugi::xml_node addStyle(pugi::xml_node parent, const std::string& id);
pugi::xml_node addLineStyle(pugi::xml_node style, const std::string& colour, int width);
pugi::xml_node addIconStyle(pugi::xml_node style, const std::string& href,
                            const std::string& colour, double scale);
pugi::xml_node addBalloonStyle(pugi::xml_node style, const std::string& text);
pugi::xml_node addLabelStyle(pugi::xml_node style, const std::string& colour);
pugi::xml_node addPointStyle(pugi::xml_node parent, const std::string& balloonText,
                             const std::string& id, const std::string& href,
                             const std::string& colour);
pugi::xml_node addFolder(pugi::xml_node parent, const std::string& name, bool hidden);
pugi::xml_node addPlacemark(pugi::xml_node parent, const std::string& name,
                            const std::string& styleReference, bool hidden);
pugi::xml_node addDescription(pugi::xml_node placemark, const std::string& html);
pugi::xml_node addPoint(pugi::xml_node placemark, const KmlPosition& point);
pugi::xml_node addPointPlacemark(pugi::xml_node parent, const std::string& name,
                                 const std::string& styleId, const KmlPosition& point,
                                 const std::string& html, bool hidden);
pugi::xml_node addLineString(pugi::xml_node parent, bool tessellate);
pugi::xml_node addCoordinateList(pugi::xml_node lineString, const std::vector<KmlPosition>& points);

// "lon,lat,alt " with 15 significant digits each.
std::string formatCoordinate(const KmlPosition& point);

// The range a value belongs to: the first whose successor's lower bound is at or above
// the value, else the last.
LevelFolder findLevelFolder(double value, const std::vector<LevelFolder>& folders);

} // namespace kestrova
