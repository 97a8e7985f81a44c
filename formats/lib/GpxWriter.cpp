/*
 * Turns a logged track into GPX 1.1 documents, one per channel, each holding the whole path as one
 * track segment and the channel's readings as waypoints. exportGpx takes the names from
 * gpxFileNames and hands each to writeChannel, which builds a small pugixml tree with placeholders
 * and has XmlOutput call back to print the points there. A point is normally appended as text, but
 * one whose text needs the library goes through addTrackPoint or addWaypoint, so both ways must
 * give the same bytes. Pause markers are skipped and do not split the segment.
 */
#include "GpxWriter.h"

#include "NumberText.h"
#include "SafeText.h"
#include "XmlOutput.h"

#include <algorithm>
#include <cstddef>

namespace kestrova {

const char* const gpxStyleNamespace = "http://www.topografix.com/GPX/gpx_style/0/2";

namespace {

// Electric-field values at or below this are under the probe's sensitivity.
constexpr float lowFieldLimit = 0.15f;

bool isLow(const MeasurementRecord& record, float value) {
    // The limit itself counts as low, and a value in another unit never does. NaN compares false
    // here, so it takes the number branch of the callers.
    return record.unit == VoltPerMetre && value <= lowFieldLimit;
}

float channelValue(const MeasurementRecord& record, int channel) {
    // An invalid channel reads as 0 instead of running past the array, so in V/m its point is
    // labelled low.
    return channel >= 0 && channel < channelSlots ? record.values[channel] : 0.0f;
}

void setText(pugi::xml_node element, const std::string& text) {
    element.text().set(text.data(), text.size());
}

// "lat" and "lon" as signed decimal degrees, 17 significant digits ("%.17g").
void setPosition(pugi::xml_node element, const MeasurementRecord& record) {
    std::string text;
    // 17 significant digits are enough to read back the same double. writeChannel prints the same
    // two numbers directly, so a change of precision has to be made in both places.
    appendGeneral(text, toDecimalDegrees(record.latitude), 17);
    element.append_attribute("lat").set_value(text.data(), text.size());
    text.clear();
    appendGeneral(text, toDecimalDegrees(record.longitude), 17);
    element.append_attribute("lon").set_value(text.data(), text.size());
}

bool writeChannel(XmlOutput& out, const LoggedTrack& track, int channel) {
    if (!out.isOpen())
        return false;
    // The index is not checked here as it is in channelValue: channel must be one that
    // gpxFileNames made a name for.
    const std::string& bandName = track.bandNames[channel];

    // The points are printed one by one where the placeholders stand, instead of being
    // held in the tree; the bytes are those of saving the whole tree.
    pugi::xml_document skeleton;
    pugi::xml_node gpx = addGpx(skeleton, xmlText(track.probeName) + " - " + bandName);
    pugi::xml_node segment = addTrack(gpx);
    const bool hasPoints = std::any_of(track.records.begin(), track.records.end(),
                                       [](const MeasurementRecord& r) { return !r.pauseMarker; });
    std::size_t expected = 0;
    // A track with no records, or with pause markers only, gets no placeholder. pugixml prints an
    // element without children in its short form, and a placeholder child would change that. The
    // order of the two calls fixes the index printPoints receives: 0 inside "trkseg", 1 for the
    // waypoints.
    if (hasPoints) {
        appendPlaceholder(segment); // the track points
        appendPlaceholder(gpx);     // the waypoints, after the track
        expected = 2;
    }

    BulkPrinter printer(out);
    std::string text; // points printed directly, written in pieces
    const std::string indent(64, '\t');
    auto printPoints = [&](std::size_t index, unsigned depth) {
        for (const MeasurementRecord& record : track.records) {
            if (record.pauseMarker)
                continue;
            const std::string name = index == 0 ? std::string() : pointName(record, channel);
            const std::string description =
                index == 0 ? std::string() : pointDescription(record, bandName, channel);
            // The direct way is taken only if the tabs reach the deepest line, one level below the
            // point, and neither text needs escaping. For track points both texts are empty, so
            // only the depth can rule it out.
            if (depth + 1 > indent.size() || !printsVerbatim(name) ||
                !printsVerbatim(description)) {
                // The library prints straight to the output, so the points already collected must
                // go out first or they would land after this one.
                out.write(text);
                text.clear();
                pugi::xml_node node =
                    index == 0 ? addTrackPoint(printer.parent(), record)
                               : addWaypoint(printer.parent(), record, name, description);
                printer.print(node, depth);
                continue;
            }
            // The bytes the library prints for this point, made directly: the points are
            // most of the file, and building each as a tree costs several times more.
            const std::string_view in(indent.data(), depth);
            text.append(in).append(index == 0 ? "<trkpt lat=\"" : "<wpt lat=\"");
            appendGeneral(text, toDecimalDegrees(record.latitude), 17);
            text.append("\" lon=\"");
            appendGeneral(text, toDecimalDegrees(record.longitude), 17);
            if (index == 0) {
                text.append("\" />\n");
            } else {
                text.append("\">\n").append(in).append("\t<name>").append(name);
                text.append("</name>\n").append(in).append("\t<desc>").append(description);
                text.append("</desc>\n").append(in).append("</wpt>\n");
            }
            out.writePiece(text);
        }
        // Sends what is still collected before the skeleton's closing tags follow; the second
        // placeholder then starts with an empty text.
        out.write(text);
        text.clear();
    };
    // A different count means a placeholder was missed or met twice, so points would be missing or
    // doubled; the output is then marked as failed.
    if (out.writeSkeleton(skeleton, printPoints) != expected)
        out.fail();
    return out.finish();
}

} // namespace

void splitGpxOutput(const std::string& output, std::string& folder, std::string& base) {
    const std::size_t slash = output.rfind('/');
    if (slash == std::string::npos)
        folder = "./";
    else
        folder = output.substr(0, slash + 1);
    base = output.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string suffix = ".gpx";
    // Searches from the start after each removal, so a suffix formed by the removal goes too:
    // ".g.gpxpx" becomes ".gpx" and then an empty base. For "out/run.gpx" the folder is "out/" and
    // the base "run".
    for (std::size_t at; (at = base.find(suffix)) != std::string::npos;)
        base.erase(at, suffix.size());
}

std::vector<std::string> gpxFileNames(const std::string& folder, const std::string& base,
                                      const LoggedTrack& track) {
    std::vector<std::string> names;
    // The clamp keeps the index inside the per-channel arrays; a count of zero or less gives no
    // names, and exportGpx then writes nothing and reports no failure.
    const int channels = std::min<int>(track.channelCount, channelSlots);
    for (int i = 0; i < channels; ++i)
        names.push_back(folder + base + "_" + track.bandNames[i] + ".gpx");
    return names;
}

WriteOutcome exportGpx(const std::string& folder, const std::string& base,
                       const LoggedTrack& track) {
    WriteOutcome outcome;
    const std::vector<std::string> names = gpxFileNames(folder, base, track);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A file that cannot be written does not stop the other channels.
        XmlOutput out(names[i]);
        // The position in names is also the channel number, so the order of gpxFileNames must not
        // change. The error is read while the output object still exists.
        if (!writeChannel(out, track, static_cast<int>(i)))
            outcome.failures.push_back({names[i], out.error()});
    }
    return outcome;
}

std::string pointName(const MeasurementRecord& record, int channel) {
    const float value = channelValue(record, channel);
    if (isLow(record, value))
        return "Low V/m";
    std::string name;
    appendFixed(name, value, 2);
    name += ' ';
    name += unitName(record.unit);
    return name;
}

std::string pointDescription(const MeasurementRecord& record, const std::string& bandName,
                             int channel) {
    const float value = channelValue(record, channel);
    std::string text;
    text.reserve(256);
    text += "Value ";
    text += bandName;
    text += ": ";
    if (isLow(record, value)) {
        text += "Low V/m";
    } else {
        appendFixed(text, value, 2);
        text += unitName(record.unit); // no space before the unit on this line
    }
    text += "\nDate and time: ";
    text += formatRecordTime(record.instrumentTime);
    text += "\nTemperature: ";
    appendTruncated(text, record.temperature);
    // A hex escape takes in every hex digit after it, so the line feed following \xB0 also ends
    // the escape.
    text += " C\xC2\xB0\nRelative humidity: "; // the degree sign U+00B0 in UTF-8
    appendTruncated(text, record.relativeHumidity);
    text += " %\nBattery: ";
    appendFixed(text, record.batteryVoltage, 2);
    text += " V\nSpeed: ";
    // 10 knots become 18.52 km/h here, before the value is shortened for display.
    appendTruncated(text, record.speedKnots * 1.852); // knots to km/h
    text += " km/h\nAcceleration x: ";
    appendFixed(text, record.acceleration[0], 2);
    text += " g\nAcceleration y: ";
    appendFixed(text, record.acceleration[1], 2);
    text += " g\nAcceleration z: ";
    appendFixed(text, record.acceleration[2], 2);
    text += " g\n";
    return text;
}

pugi::xml_node addGpx(pugi::xml_node document, const std::string& creator) {
    pugi::xml_node gpx = document.append_child("gpx");
    gpx.append_attribute("version").set_value("1.1");
    gpx.append_attribute("creator").set_value(creator.data(), creator.size());
    return gpx;
}

pugi::xml_node addTrack(pugi::xml_node gpx) {
    pugi::xml_node track = gpx.append_child("trk");
    // "trkseg" is appended before "extensions" because children print in that order. The returned
    // node is a light handle into the tree, usable only while the document lives.
    pugi::xml_node segment = track.append_child("trkseg");
    pugi::xml_node line = track.append_child("extensions").append_child("line");
    line.append_attribute("xmlns").set_value(gpxStyleNamespace);
    line.append_child("color").text().set("ff0000");
    line.append_child("width").text().set("3");
    return segment;
}

pugi::xml_node addTrackPoint(pugi::xml_node trackSegment, const MeasurementRecord& record) {
    pugi::xml_node point = trackSegment.append_child("trkpt");
    setPosition(point, record);
    return point;
}

pugi::xml_node addWaypoint(pugi::xml_node gpx, const MeasurementRecord& record,
                           const std::string& name, const std::string& description) {
    // The order position, "name", "desc" is repeated in the text writeChannel builds by hand; a
    // child added here has to be added there as well.
    pugi::xml_node waypoint = gpx.append_child("wpt");
    setPosition(waypoint, record);
    setText(waypoint.append_child("name"), name);
    setText(waypoint.append_child("desc"), description);
    return waypoint;
}

} // namespace kestrova
