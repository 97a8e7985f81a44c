/*
 * Writes a track as one KML map with a folder per band, a subfolder per value range, a placemark
 * per reading, and the driven route as line strings. exportKml first builds a pugixml tree of
 * styles and folders, sorts the points of each band into ranges, and leaves a placeholder wherever
 * bulk data belongs. XmlOutput then prints that tree and calls back at each placeholder, where
 * placemarks or the route are produced straight from the records. The placeholders are told apart
 * only by their order, so the tree and the list describing them must be built in step.
 */
#include "KmlWriter.h"

#include "KmlBalloon.h"
#include "NumberText.h"
#include "SafeText.h"
#include "XmlOutput.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace kestrova {

// The standard white KML shapes: a viewer tints an icon with its style colour, so each
// range shows in its table colour, and the shape tells the bands apart on a shared map.
const std::array<std::string, channelSlots> bandIconAddresses = {
    "https://maps.google.com/mapfiles/kml/shapes/placemark_circle.png",
    "https://maps.google.com/mapfiles/kml/shapes/placemark_square.png",
    "https://maps.google.com/mapfiles/kml/shapes/triangle.png",
    "https://maps.google.com/mapfiles/kml/shapes/star.png",
};

namespace {

// Serves both as the id of the route's style and, after a "#", as the reference in its placemark;
// the two must stay the same or the route loses its colour and width.
const char* const routeStyleId = "tavrin";
const char* const routeColour = "ffff0000"; // opaque blue (aabbggrr)
constexpr int routeWidth = 3;
const char* const labelColour = "00ffffff"; // transparent: hides the labels on the map
constexpr double iconScale = 0.6;

// Sets an element's text without a strlen, so a name may hold any bytes.
void setText(pugi::xml_node node, const std::string& text) {
    node.text().set(text.data(), text.size());
}

pugi::xml_node appendTextElement(pugi::xml_node parent, const char* name, const std::string& text) {
    pugi::xml_node element = parent.append_child(name);
    setText(element, text);
    return element;
}

pugi::xml_node appendCdataElement(pugi::xml_node parent, const char* name,
                                  const std::string& text) {
    pugi::xml_node element = parent.append_child(name);
    // Markup inside CDATA is printed unescaped. The one sequence it cannot hold is "]]>", which
    // pugixml splits over two sections when it prints.
    element.append_child(pugi::node_cdata).set_value(text.data(), text.size());
    return element;
}

void appendCoordinate(std::string& out, const KmlPosition& point) {
    // KML wants longitude first, while KmlPosition is filled latitude first. Latitude 52.5 and
    // longitude 13.4 at height 0 give "13.4,52.5,0" and a trailing space, which separates it from
    // the next coordinate.
    appendGeneral(out, point.longitude, 15);
    out += ',';
    appendGeneral(out, point.latitude, 15);
    out += ',';
    appendGeneral(out, point.altitude, 15);
    out += ' ';
}

KmlPosition geoPointOf(const MeasurementRecord& record) {
    return KmlPosition{toDecimalDegrees(record.latitude), toDecimalDegrees(record.longitude), 0.0};
}

// The records that become points, in order.
std::vector<std::size_t> pointRecords(const LoggedTrack& track) {
    // Holds positions in track.records, not copies of records. Records that start a segment act
    // only as separators and get no placemark, so a point number and a record number differ after
    // the first of them.
    std::vector<std::size_t> index;
    index.reserve(track.records.size());
    for (std::size_t i = 0; i < track.records.size(); ++i)
        if (!startsSegment(track.records[i]))
            index.push_back(i);
    return index;
}

// Prints the route's line strings at depth straight from the records, exactly as
// addLineString and addCoordinateList print in the tree: a segment of a long drive holds
// millions of coordinates, more than should be held as one text.
void printRoute(XmlOutput& out, const LoggedTrack& track, unsigned depth) {
    const std::string indent(depth, '\t');
    std::string text;
    const auto open = [&] {
        text += indent + "<LineString>\n" + indent + "\t<tessellate>1</tessellate>\n" + indent +
                "\t<coordinates>";
    };
    const auto close = [&] {
        text += "</coordinates>\n" + indent + "</LineString>\n";
        out.write(text);
        text.clear();
    };
    // The first line string is opened before any record is seen, and each separator closes one and
    // opens the next, so n separators give n + 1 line strings. Records A, B, separator, C give one
    // line with A and B and one with C.
    open();
    for (const MeasurementRecord& record : track.records) {
        if (startsSegment(record)) {
            close();
            open();
            continue;
        }
        appendCoordinate(text, geoPointOf(record));
        text += '\n';
        // Handing over text after each coordinate lets a long segment leave memory while its
        // element is still open; close sends whatever remains.
        out.writePiece(text);
    }
    close();
}

// One band's ranges and which range each point goes to.
struct BandFolders {
    std::vector<LevelFolder> folders;
    // One entry per point, in the order of pointRecords; the value is an index into folders. The
    // 32-bit type keeps this list small, as it exists for each band at the same time.
    std::vector<std::uint32_t> folderOfPoint;
    std::vector<std::size_t> pointCount; // per folder
};

} // namespace

pugi::xml_node addDocument(pugi::xml_node document, const std::string& name) {
    pugi::xml_node doc = document.append_child("kml").append_child("Document");
    appendTextElement(doc, "name", name);
    return doc;
}

pugi::xml_node addStyle(pugi::xml_node parent, const std::string& id) {
    pugi::xml_node style = parent.append_child("Style");
    style.append_attribute("id").set_value(id.data(), id.size());
    return style;
}

pugi::xml_node addLineStyle(pugi::xml_node style, const std::string& colour, int width) {
    pugi::xml_node lineStyle = style.append_child("LineStyle");
    appendTextElement(lineStyle, "color", colour);
    appendTextElement(lineStyle, "width", std::to_string(width));
    return lineStyle;
}

pugi::xml_node addIconStyle(pugi::xml_node style, const std::string& href,
                            const std::string& colour, double scale) {
    std::string scaleText;
    // Six decimals turn 0.6 into "0.600000"; the same text is used for the icon style and for the
    // icon inside it.
    appendFixed(scaleText, scale, 6);
    pugi::xml_node iconStyle = style.append_child("IconStyle");
    appendTextElement(iconStyle, "scale", scaleText);
    pugi::xml_node icon = iconStyle.append_child("Icon");
    appendTextElement(icon, "href", href);
    appendTextElement(icon, "scale", scaleText);
    appendTextElement(iconStyle, "color", colour);
    return iconStyle;
}

pugi::xml_node addBalloonStyle(pugi::xml_node style, const std::string& text) {
    pugi::xml_node balloonStyle = style.append_child("BalloonStyle");
    appendCdataElement(balloonStyle, "text", text);
    return balloonStyle;
}

pugi::xml_node addLabelStyle(pugi::xml_node style, const std::string& colour) {
    pugi::xml_node labelStyle = style.append_child("LabelStyle");
    appendTextElement(labelStyle, "color", colour);
    return labelStyle;
}

pugi::xml_node addPointStyle(pugi::xml_node parent, const std::string& balloonText,
                             const std::string& id, const std::string& href,
                             const std::string& colour) {
    pugi::xml_node style = addStyle(parent, id);
    addIconStyle(style, href, colour, iconScale);
    addBalloonStyle(style, balloonText);
    addLabelStyle(style, labelColour);
    return style;
}

pugi::xml_node addFolder(pugi::xml_node parent, const std::string& name, bool hidden) {
    pugi::xml_node folder = parent.append_child("Folder");
    appendTextElement(folder, "name", name);
    // KML treats a missing "visibility" as shown, so the element is written only to hide
    // something.
    if (hidden)
        folder.append_child("visibility").text().set("0");
    return folder;
}

pugi::xml_node addPlacemark(pugi::xml_node parent, const std::string& name,
                            const std::string& styleReference, bool hidden) {
    pugi::xml_node placemark = parent.append_child("Placemark");
    // The order "name", "styleUrl", "visibility" is repeated in the text exportKml builds by hand,
    // and must be changed in both places.
    appendTextElement(placemark, "name", name);
    appendTextElement(placemark, "styleUrl", styleReference);
    if (hidden)
        placemark.append_child("visibility").text().set("0");
    return placemark;
}

pugi::xml_node addDescription(pugi::xml_node placemark, const std::string& html) {
    return appendCdataElement(placemark, "description", html);
}

pugi::xml_node addPoint(pugi::xml_node placemark, const KmlPosition& point) {
    pugi::xml_node pointElement = placemark.append_child("Point");
    appendTextElement(pointElement, "coordinates", formatCoordinate(point));
    return pointElement;
}

pugi::xml_node addPointPlacemark(pugi::xml_node parent, const std::string& name,
                                 const std::string& styleId, const KmlPosition& point,
                                 const std::string& html, bool hidden) {
    // The "#" that makes the id a reference within the document is added here, so styleId is
    // passed without it.
    pugi::xml_node placemark = addPlacemark(parent, name, "#" + styleId, hidden);
    addDescription(placemark, html);
    addPoint(placemark, point);
    return placemark;
}

pugi::xml_node addLineString(pugi::xml_node parent, bool tessellate) {
    pugi::xml_node lineString = parent.append_child("LineString");
    lineString.append_child("tessellate").text().set(tessellate ? "1" : "0");
    return lineString;
}

pugi::xml_node addCoordinateList(pugi::xml_node lineString, const std::vector<KmlPosition>& points) {
    std::string text;
    // 40 bytes a point is an estimate that saves reallocations; longer coordinates still fit, as
    // the string grows.
    text.reserve(points.size() * 40);
    for (const KmlPosition& point : points) {
        appendCoordinate(text, point);
        text += '\n';
    }
    return appendTextElement(lineString, "coordinates", text);
}

std::string formatCoordinate(const KmlPosition& point) {
    std::string text;
    appendCoordinate(text, point);
    return text;
}

LevelFolder findLevelFolder(double value, const std::vector<LevelFolder>& folders) {
    // Without ranges there is nothing to index, so the caller gets a default LevelFolder and has
    // to expect it.
    if (folders.empty())
        return LevelFolder{};
    return folders[rangeIndex(value, folders)];
}

WriteOutcome exportKml(const std::string& path, const LoggedTrack& track,
                       const std::vector<ColourLevel>& levels,
                       const std::array<float, channelSlots>& limits) {
    XmlOutput out(path);
    return exportKml(out, track, levels, limits);
}

WriteOutcome exportKml(XmlOutput& out, const LoggedTrack& track,
                       const std::vector<ColourLevel>& levels,
                       const std::array<float, channelSlots>& limits) {
    WriteOutcome outcome;
    // An output that did not open is reported before any of the tree is built.
    if (!out.isOpen()) {
        outcome.failures.push_back({out.name(), out.error()});
        return outcome;
    }

    // The clamp keeps b inside limits, bandIconAddresses and the values of a record, all of which
    // are indexed with it below.
    const std::size_t bandCount = std::min<std::size_t>(track.channelCount, channelSlots);
    const float minimum = minimumFieldStrength(track.probeName);
    const std::string unitText = kmlUnitText(track);
    const std::string balloon = makeBalloonTemplate();

    // The tree holds everything but the point placemarks; those are printed one by one
    // where their folder's placeholder stands, so a week of logging never sits in memory
    // as a tree. The output is the same as saving the whole tree.
    pugi::xml_document skeleton;
    pugi::xml_node document = addDocument(skeleton, xmlText(track.probeName));
    addLineStyle(addStyle(document, routeStyleId), routeColour, routeWidth);

    // With no bands there are no placemarks to sort, but the route is still written, since
    // printRoute reads the records themselves.
    const std::vector<std::size_t> points =
        bandCount > 0 ? pointRecords(track) : std::vector<std::size_t>();
    const std::size_t pointCount = points.size();

    std::vector<BandFolders> bands(bandCount);
    // Entry i tells which band and folder the i-th placeholder stands for. Entries are added as
    // the folders appear in the document, which is the order of the callbacks.
    std::vector<std::pair<std::size_t, std::size_t>> placeholders; // band, folder
    for (std::size_t b = 0; b < bandCount; ++b) {
        const int bandNumber = static_cast<int>(b) + 1;
        BandFolders& band = bands[b];
        pugi::xml_node bandFolder =
            addFolder(document, track.bandNames[b] + " [" + std::to_string(bandNumber) + "]", true);
        for (const LevelRange& range :
             bandLevelRanges(levels, limits[b], minimum, unitText, bandNumber)) {
            // Styles are children of the document while the folders sit under the band. Each
            // folder entry keeps the style id of its range, so its placemarks refer to the style
            // made in the same pass.
            addPointStyle(document, balloon, range.styleId, bandIconAddresses[b], range.colour);
            band.folders.push_back(LevelFolder{addFolder(bandFolder, range.folderName, true),
                                               range.styleId, range.lowerBound});
        }
        band.pointCount.assign(band.folders.size(), 0);
        band.folderOfPoint.resize(pointCount);
        for (std::size_t p = 0; p < pointCount; ++p) {
            float value = track.records[points[p]].values[b];
            // The result indexes pointCount unchecked, so rangeIndex must return less than the
            // number of folders for whatever value a record holds.
            std::size_t folder = rangeIndex(value, band.folders);
            band.folderOfPoint[p] = static_cast<std::uint32_t>(folder);
            ++band.pointCount[folder];
        }
        for (std::size_t f = 0; f < band.folders.size(); ++f) {
            // A range without points keeps its folder in the map but gets no placeholder, so the
            // callback is not run for nothing and the folder prints as it would from a full tree.
            if (band.pointCount[f] > 0) {
                appendPlaceholder(band.folders[f].folder);
                placeholders.emplace_back(b, f);
            }
        }
    }

    // Appended after all the band folders, so its placeholder comes last and has the index
    // placeholders.size(). Unlike the folders and points, the route is visible when the map opens.
    pugi::xml_node route = addPlacemark(document, "Path", std::string("#") + routeStyleId, false);
    // The route always has a first segment, so the placeholder always stands for something.
    appendPlaceholder(route.append_child("MultiGeometry"));

    // Points of the band being printed, grouped by folder in record order (a stable
    // counting sort): folder f holds order[start[f]] up to order[start[f + 1]].
    std::size_t sortedBand = bandCount;
    // One array serves all bands in turn, because each band has the same points and only their
    // grouping differs.
    std::vector<std::size_t> order(pointCount);
    std::vector<std::size_t> start;
    std::string name; // reused for every point name
    std::string text; // placemarks printed directly, written in pieces
    const std::string indent(64, '\t');
    const auto flushText = [&] {
        out.write(text);
        text.clear();
    };
    // Built again for each band rather than held for every record: a track of millions
    // of records would otherwise keep several times its own size in descriptions.
    std::string description;
    BulkPrinter printer(out);

    auto printFolder = [&](std::size_t index, unsigned depth) {
        if (index == placeholders.size()) {
            printRoute(out, track, depth);
            return;
        }
        // An index past the route belongs to no placeholder made here; nothing is printed, and the
        // count check at the end then marks the output as failed.
        if (index > placeholders.size())
            return;
        auto [b, f] = placeholders[index];
        const BandFolders& band = bands[b];
        // The folders of a band follow each other in the document, so the sort runs once per band
        // and not once per folder.
        if (sortedBand != b) {
            // With 2, 0 and 3 points in three folders, start becomes 0, 2, 2, 5: folder 0 owns
            // places 0 and 1, folder 1 is empty, and folder 2 owns places 2 to 4.
            start.assign(band.folders.size() + 1, 0);
            for (std::size_t k = 0; k < band.folders.size(); ++k)
                start[k + 1] = start[k] + band.pointCount[k];
            // A copy that moves on as points are placed, while start keeps the borders for the
            // loop below. In the example the first point of folder 2 goes to place 2 and the next
            // to place 3.
            std::vector<std::size_t> next(start.begin(), start.end() - 1);
            for (std::size_t p = 0; p < pointCount; ++p)
                order[next[band.folderOfPoint[p]]++] = p;
            sortedBand = b;
        }
        const std::string& bandName = track.bandNames[b];
        for (std::size_t i = start[f]; i < start[f + 1]; ++i) {
            // Two steps lead to the record: order gives the point number, and points turns that
            // into a position in track.records.
            const std::size_t p = order[i];
            const MeasurementRecord& record = track.records[points[p]];
            const float value = record.values[b];
            name.assign("Value ").append(bandName).append(": ");
            // The label depends on the probe's minimum, with the minimum itself counting as low;
            // the folder was already chosen by rangeIndex and is not affected.
            if (record.unit == VoltPerMetre && value <= minimum) {
                name += "Low V/m";
            } else {
                appendFixed(name, value, 2);
                name += unitText;
            }
            description = makePointDescription(record);
            const std::string& styleId = band.folders[f].styleId;
            // The deepest line, "coordinates", needs depth + 2 tabs, and a string_view past the 64
            // available would read outside the string. Name and style id must print without
            // escaping, while the description sits in CDATA and only has to be free of its end
            // mark.
            if (depth + 2 > indent.size() || !printsVerbatim(name) || !printsVerbatim(styleId) ||
                description.find("]]>") != std::string::npos) {
                // What was collected goes out before the library writes to the same output,
                // otherwise this placemark would overtake earlier ones.
                flushText();
                printer.print(addPointPlacemark(printer.parent(), name, styleId, geoPointOf(record),
                                                description, true),
                              depth);
                continue;
            }
            // The bytes the library prints for this placemark, made directly: most of a
            // map is placemarks, and building each as a tree costs several times more.
            const std::string_view in(indent.data(), depth), in1(indent.data(), depth + 1);
            // Mirrors addPointPlacemark with hidden set, down to tabs and line feeds. A change to
            // that method or the builders it calls must be repeated here, or placemarks would
            // differ depending on their text.
            text.append(in).append("<Placemark>\n").append(in1).append("<name>");
            text.append(name).append("</name>\n").append(in1).append("<styleUrl>#");
            text.append(styleId).append("</styleUrl>\n").append(in1);
            text.append("<visibility>0</visibility>\n").append(in1);
            text.append("<description><![CDATA[").append(description);
            text.append("]]></description>\n").append(in1).append("<Point>\n");
            text.append(in1).append("\t<coordinates>");
            appendCoordinate(text, geoPointOf(record));
            text.append("</coordinates>\n").append(in1).append("</Point>\n").append(in);
            text.append("</Placemark>\n");
            out.writePiece(text);
        }
        // The folder's closing tag is printed after this callback returns, so nothing may stay
        // behind in text.
        flushText();
    };
    // One callback is expected for each entry in the list and one more for the route.
    if (out.writeSkeleton(skeleton, printFolder) != placeholders.size() + 1)
        out.fail();
    // Called even after a count mismatch; its result decides whether the file is listed as failed.
    if (!out.finish())
        outcome.failures.push_back({out.name(), out.error()});
    return outcome;
}

} // namespace kestrova
