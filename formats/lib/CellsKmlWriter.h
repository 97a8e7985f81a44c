#pragma once

#include "CampaignTypes.h"
#include "LevelRanges.h"
#include "OutputFiles.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

// How the campaign's cell map is coloured and what its ranges are called.
struct CellsMapStyle {
    std::vector<ColourLevel> levels = defaultColourLevels();
    std::array<float, channelSlots> limits{200.0f, 200.0f, 200.0f, 200.0f}; // in band order
    std::size_t band = 0; // the band whose figure colours a cell
    CellColouring colouring = CellColouring::Max;
    std::string unit;      // the surveys' unit name ("V/m"); empty when none is known
    std::string probeName; // the first survey's probe: it sets the low range's bound
};

// The figure that colours a cell: the chosen band's max or rms; none when the cell holds no
// value of that band.
std::optional<double> colouringValue(const CampaignCell& cell, std::size_t band,
                                     CellColouring colouring);

// Writes the campaign's cells as a KML 2.2 map: a filled square per cell (two polygons for a
// cell across the antimeridian, as cellOutline cuts it) in the colour of the KML map's range
// (LevelRanges) that its colouring figure falls in, the cells of each range in a folder
// named as the KML map names it, cells without a value of the band in a grey folder of
// their own, a legend in the document's description, and a balloon per cell with its
// figures for every band. bandNames are the campaign's bands in the order of a
// cell's figures. A previous file of that name is replaced only by a complete one; the
// outcome names the file when it failed.
WriteOutcome writeCellsKml(const std::string& path, const std::vector<CampaignCell>& cells,
                           const CampaignGrid& grid, const std::vector<std::string>& bandNames,
                           const CellsMapStyle& style);

} // namespace kestrova
