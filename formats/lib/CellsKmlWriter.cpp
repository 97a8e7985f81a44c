#include "CellsKmlWriter.h"

#include "CellOutline.h"
#include "KmlBalloon.h"
#include "KmlWriter.h"
#include "NumberText.h"
#include "ReportHtml.h"
#include "SafeText.h"
#include "XmlOutput.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrova {

namespace {

const char* const kmlNamespace = "http://www.opengis.net/kml/2.2";
const char* const noValueStyleId = "no_value";
const char* const noValueFolderName = "No value";
// Squares are filled three quarters opaque, so the streets under them still show, and
// outlined in their full colour, so neighbours of one range stay apart.
const char* const fillAlpha = "bf";
const char* const outlineAlpha = "ff";
constexpr int outlineWidth = 1;

// "#rrggbb" as a KML colour (aabbggrr) of the given opacity.
std::string kmlColour(const std::string& rgb, const char* alpha) {
    return alpha + rgb.substr(5, 2) + rgb.substr(3, 2) + rgb.substr(1, 2);
}

// One colour of the map: a range of the band, or the cells without a value.
struct MapClass {
    std::string name;
    std::string styleId;
    std::string rgb;                // "#rrggbb"
    std::vector<std::size_t> cells; // in the order given
};

pugi::xml_node appendTextElement(pugi::xml_node parent, const char* name, const std::string& text) {
    pugi::xml_node element = parent.append_child(name);
    element.text().set(text.data(), text.size());
    return element;
}

// One row of the balloon's table: a label and its value, as HTML.
void appendTableRow(std::string& out, std::string_view label, const std::string& html) {
    out.append("<tr><th>").append(label).append("</th><td>").append(html).append("</td></tr>");
}

std::string cellName(const CampaignCell& cell) {
    return "Cell " + std::to_string(cell.column) + ", " + std::to_string(cell.row);
}

// The balloon's table: where the cell is, how much was measured there and every band's
// figures, with the unit after each level.
std::string cellDescription(const CampaignCell& cell, const std::vector<std::string>& bandNames,
                            const std::string& unitText) {
    std::string html = "<table>";
    appendTableRow(html,
                   "Column, row: ", std::to_string(cell.column) + ", " + std::to_string(cell.row));
    appendTableRow(html, "Samples: ", std::to_string(cell.samples));
    appendTableRow(html, "Surveys: ", std::to_string(cell.surveys));
    html += "</table><table><tr><th>Band</th><th>Max</th><th>Mean</th><th>RMS</th><th>P95</th>"
            "<th>At or above limit</th></tr>";
    const std::string unit = escaped(unitText);
    const auto level = [&](double value) {
        std::string text = "<td>";
        appendFixed(text, value, 2);
        return text + unit + "</td>";
    };
    const std::size_t bands = std::min<std::size_t>(bandNames.size(), channelSlots);
    for (std::size_t b = 0; b < bands; ++b) {
        html += "<tr><td>";
        appendText(html, bandNames[b]);
        html += "</td>";
        if (const std::optional<BandCellFigures>& f = cell.bands[b]) {
            html += level(f->max) + level(f->mean) + level(f->rms) + level(f->p95);
            html += "<td>" + std::to_string(f->atOrAbove) + " of " + std::to_string(f->samples) +
                    "</td></tr>";
        } else {
            html += "<td colspan=\"5\">No value</td></tr>";
        }
    }
    html += "</table>";
    return html;
}

// The legend: what colours the squares, on which grid, and a row per colour with its
// range and how many cells it holds.
std::string legendDescription(const std::string& title, const CampaignGrid& grid,
                              std::size_t cellCount, const std::vector<MapClass>& classes) {
    std::string html = "<p>";
    appendText(html, title);
    html += " per ";
    appendGeneral(html, grid.size, 6);
    html += " m cell, UTM zone " + std::to_string(grid.zone) + (grid.north ? " north" : " south") +
            " (EPSG:" + std::to_string(grid.epsg()) + "), " + std::to_string(cellCount) +
            " cells.</p><table><tr><th>Colour</th><th>Range</th><th>Cells</th></tr>";
    for (const MapClass& c : classes) {
        html +=
            "<tr><td style=\"background-color:" + c.rgb + "\">&#160;&#160;&#160;&#160;</td><td>";
        appendText(html, c.name);
        html += "</td><td>" + std::to_string(c.cells.size()) + "</td></tr>";
    }
    html += "</table>";
    return html;
}

void addCellStyle(pugi::xml_node document, const MapClass& c, const std::string& balloon) {
    pugi::xml_node style = addStyle(document, c.styleId);
    addLineStyle(style, kmlColour(c.rgb, outlineAlpha), outlineWidth);
    appendTextElement(style.append_child("PolyStyle"), "color", kmlColour(c.rgb, fillAlpha));
    addBalloonStyle(style, balloon);
}

// A cell's placemark, its elements in the order KML 2.2 gives them.
pugi::xml_node addCellPlacemark(pugi::xml_node parent, const std::string& name,
                                const std::string& description, const std::string& styleId,
                                const CampaignCell& cell) {
    pugi::xml_node placemark = parent.append_child("Placemark");
    appendTextElement(placemark, "name", name);
    addDescription(placemark, description);
    appendTextElement(placemark, "styleUrl", "#" + styleId);
    // A cell across the antimeridian is two polygons, cut there.
    const std::vector<std::vector<GeoPoint>> rings = cellOutline(cell);
    pugi::xml_node parts = rings.size() == 1 ? placemark : placemark.append_child("MultiGeometry");
    for (const std::vector<GeoPoint>& part : rings) {
        std::string ring;
        for (const GeoPoint& corner : part)
            ring += formatCoordinate(KmlPosition{corner.latitude, corner.longitude, 0.0});
        appendTextElement(parts.append_child("Polygon")
                              .append_child("outerBoundaryIs")
                              .append_child("LinearRing"),
                          "coordinates", ring);
    }
    return placemark;
}

} // namespace

std::optional<double> colouringValue(const CampaignCell& cell, std::size_t band,
                                     CellColouring colouring) {
    if (band >= cell.bands.size() || !cell.bands[band])
        return std::nullopt;
    return colouringFigure(*cell.bands[band], colouring);
}

WriteOutcome writeCellsKml(const std::string& path, const std::vector<CampaignCell>& cells,
                           const CampaignGrid& grid, const std::vector<std::string>& bandNames,
                           const CellsMapStyle& style) {
    WriteOutcome outcome;
    XmlOutput out(path);
    if (!out.isOpen()) {
        outcome.failures.push_back({out.name(), out.error()});
        return outcome;
    }

    const std::string unitText = " " + (style.unit.empty() ? unitName(UnknownUnit) : style.unit);
    // A band the campaign does not have colours no cell: every one goes without a value.
    const bool knownBand = style.band < std::min<std::size_t>(bandNames.size(), channelSlots);
    const std::string bandName = knownBand ? bandNames[style.band] : std::string();
    const std::string title = bandName + (style.colouring == CellColouring::Rms ? " rms" : " max");

    std::vector<LevelRange> ranges;
    if (knownBand)
        ranges = bandLevelRanges(style.levels, style.limits[style.band],
                                 minimumFieldStrength(style.probeName), unitText,
                                 static_cast<int>(style.band) + 1);
    std::vector<MapClass> classes;
    for (const LevelRange& range : ranges) {
        MapClass c;
        c.name = xmlText(range.folderName);
        c.styleId = range.styleId;
        c.rgb = rgbColour(range.colour);
        if (c.rgb.empty())
            c.rgb = unclassifiedRgb;
        classes.push_back(std::move(c));
    }
    classes.push_back(MapClass{noValueFolderName, noValueStyleId, unclassifiedRgb, {}});
    // Each cell goes to the range its figure falls in, as the KML map sorts its points.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::optional<double> value = colouringValue(cells[i], style.band, style.colouring);
        classes[value && !ranges.empty() ? rangeIndex(*value, ranges) : ranges.size()]
            .cells.push_back(i);
    }
    // The grey of cells without a value is shown only where there are such cells.
    if (classes.back().cells.empty())
        classes.pop_back();

    // The tree holds everything but the cells, which are printed one by one where their
    // folder's placeholder stands, so a campaign of many cells never sits in memory as a
    // tree.
    pugi::xml_document skeleton;
    pugi::xml_node document = addDocument(skeleton, xmlText("Campaign cells: " + title));
    document.parent().append_attribute("xmlns").set_value(kmlNamespace);
    addDescription(document, legendDescription(title, grid, cells.size(), classes));
    const std::string balloon = makeBalloonTemplate();
    for (const MapClass& c : classes)
        addCellStyle(document, c, balloon);
    std::vector<std::size_t> placeholders;
    for (std::size_t c = 0; c < classes.size(); ++c) {
        const pugi::xml_node folder = addFolder(document, classes[c].name, false);
        std::string swatch = "<span style=\"color:" + classes[c].rgb + "\">&#9632;</span> " +
                             classes[c].rgb + ", cells: " + std::to_string(classes[c].cells.size());
        addDescription(folder, swatch);
        if (!classes[c].cells.empty()) {
            appendPlaceholder(folder);
            placeholders.push_back(c);
        }
    }

    BulkPrinter printer(out);
    const auto printFolder = [&](std::size_t index, unsigned depth) {
        if (index >= placeholders.size())
            return;
        const MapClass& c = classes[placeholders[index]];
        for (const std::size_t i : c.cells) {
            const CampaignCell& cell = cells[i];
            std::string name = cellName(cell) + ": ";
            if (const std::optional<double> value =
                    colouringValue(cell, style.band, style.colouring)) {
                appendFixed(name, *value, 2);
                name += unitText;
            } else {
                name += "no value";
            }
            printer.print(addCellPlacemark(printer.parent(), xmlText(name),
                                           cellDescription(cell, bandNames, unitText), c.styleId,
                                           cell),
                          depth);
        }
    };
    if (out.writeSkeleton(skeleton, printFolder) != placeholders.size())
        out.fail();
    if (!out.finish())
        outcome.failures.push_back({out.name(), out.error()});
    return outcome;
}

} // namespace kestrova
