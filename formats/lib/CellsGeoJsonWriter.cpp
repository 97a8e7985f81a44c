/*
 * Turns campaign cells into GeoJSON text and streams it to a file. writeCellsGeoJson opens the
 * collection, then has appendCellFeature add one feature at a time to a chunk that is offered to
 * the OutputFile after each. A feature takes its geometry from cellOutline and its band members
 * from appendFigure. Brackets and commas are written by hand, so the JSON is valid only if the
 * pieces are appended in this order.
 */
#include "CellsGeoJsonWriter.h"

#include "CellOutline.h"
#include "JsonText.h"
#include "OutputFile.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <type_traits>

namespace kestrova {

namespace {

// The bands a cell's figures can hold: the campaign's, up to the record's slots.
std::size_t bandCountOf(const std::vector<std::string>& bandNames) {
    // Names past channelSlots are dropped, which keeps the index into a cell's bands below the
    // slot count.
    return std::min<std::size_t>(bandNames.size(), channelSlots);
}

// ',"<band><suffix>":' and one figure of the band, null when the cell has none of it.
template <class Figure>
void appendFigure(std::string& out, const std::string& band, const char* suffix,
                  const std::optional<BandCellFigures>& figures, Figure BandCellFigures::*member) {
    // The comma can come first because appendCellFeature has already written "surveys" by then.
    out += ',';
    appendJsonString(out, band + suffix);
    out += ':';
    // The key is already out, so a cell without the band still carries all five members, each
    // null.
    if (!figures)
        out += "null";
    else if constexpr (std::is_integral_v<Figure>)
        out += std::to_string((*figures).*member);
    else
        appendJsonNumber(out, (*figures).*member);
}

} // namespace

void appendCellFeature(std::string& out, const CampaignCell& cell,
                       const std::vector<std::string>& bandNames) {
    // A cell across the antimeridian is two polygons, cut there.
    const std::vector<std::vector<GeoPoint>> rings = cellOutline(cell);
    // The MultiPolygon opening has one bracket more, closed after the loop. cellOutline returns at
    // least one ring, so anything but one means several.
    out += rings.size() == 1
               ? R"({"type":"Feature","geometry":{"type":"Polygon","coordinates":)"
               : R"({"type":"Feature","geometry":{"type":"MultiPolygon","coordinates":[)";
    for (std::size_t r = 0; r < rings.size(); ++r) {
        // Each ring is a polygon of its own: the first bracket opens the polygon, the second its
        // outer ring. One ring gives [[[lon,lat],...]], two give
        // [[[[lon,lat],...]],[[[lon,lat],...]]].
        out += r > 0 ? ",[[" : "[[";
        for (std::size_t i = 0; i < rings[r].size(); ++i) {
            if (i > 0)
                out += ',';
            // GeoJSON puts longitude first.
            out += '[';
            appendJsonNumber(out, rings[r][i].longitude);
            out += ',';
            appendJsonNumber(out, rings[r][i].latitude);
            out += ']';
        }
        out += "]]";
    }
    if (rings.size() > 1)
        out += ']';
    out += R"(},"properties":{"column":)";
    out += std::to_string(cell.column);
    out += R"(,"row":)";
    out += std::to_string(cell.row);
    out += R"(,"samples":)";
    out += std::to_string(cell.samples);
    out += R"(,"surveys":)";
    out += std::to_string(cell.surveys);
    const std::size_t bands = bandCountOf(bandNames);
    for (std::size_t b = 0; b < bands; ++b) {
        const std::string& band = bandNames[b];
        const std::optional<BandCellFigures>& figures = cell.bands[b];
        appendFigure(out, band, "_max", figures, &BandCellFigures::max);
        appendFigure(out, band, "_mean", figures, &BandCellFigures::mean);
        appendFigure(out, band, "_rms", figures, &BandCellFigures::rms);
        appendFigure(out, band, "_p95", figures, &BandCellFigures::p95);
        appendFigure(out, band, "_at_or_above", figures, &BandCellFigures::atOrAbove);
    }
    out += "}}";
}

WriteOutcome writeCellsGeoJson(const std::string& path, const std::vector<CampaignCell>& cells,
                               const CampaignGrid& grid,
                               const std::vector<std::string>& bandNames) {
    WriteOutcome outcome;
    OutputFile out(path);
    if (out.isOpen()) {
        std::string chunk;
        chunk.reserve(OutputFile::pieceSize + 4096);
        // The grid comes first, a foreign member (RFC 7946, 6.1) that readers pass over.
        chunk += R"({"type":"FeatureCollection","grid":{"size":)";
        appendJsonNumber(chunk, grid.size);
        chunk += R"(,"zone":)";
        chunk += std::to_string(grid.zone);
        chunk += grid.north ? R"(,"hemisphere":"north"},)" : R"(,"hemisphere":"south"},)";
        chunk += "\"features\":[";
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // The separator goes before each feature, so no comma trails the last; without cells
            // the array holds just a line end.
            chunk += i > 0 ? ",\n" : "\n";
            appendCellFeature(chunk, cells[i], bandNames);
            out.writePiece(chunk);
        }
        chunk += "\n]}\n";
        out.write(chunk);
    }
    // finish is also called when the file did not open; this is the only place where the outcome
    // gets a failure.
    if (!out.finish())
        outcome.failures.push_back({path, out.error()});
    return outcome;
}

} // namespace kestrova
