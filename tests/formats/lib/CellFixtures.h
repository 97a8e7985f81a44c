#pragma once

// Hand-made campaign cells for the cell writers' tests: a southern grid (UTM zone 19 south,
// 25 m cells, near Santiago de Chile) with three bands, one of which a cell lacks.

#include "CampaignTypes.h"

#include <string>
#include <vector>

namespace kestrova::test {

inline CampaignGrid southernGrid() {
    CampaignGrid grid;
    grid.size = 25.0;
    grid.zone = 19;
    grid.north = false;
    return grid;
}

inline std::vector<std::string> cellBands() {
    return {"WIDEBAND", "UMTS 2140", "LTE 800"};
}

// A cell whose corners lean a little, as a UTM square does in degrees.
inline CampaignCell cellAt(std::int64_t column, std::int64_t row, double west, double south) {
    CampaignCell cell;
    cell.column = column;
    cell.row = row;
    const double dLon = 0.000268, dLat = 0.000225, lean = 0.0000021;
    cell.polygon = {GeoPoint{west, south}, GeoPoint{west + dLon, south + lean},
                    GeoPoint{west + dLon - lean, south + dLat + lean},
                    GeoPoint{west - lean, south + dLat}, GeoPoint{west, south}};
    return cell;
}

inline BandCellFigures figures(std::size_t samples, float max, double mean, double rms, float p95,
                               std::size_t atOrAbove) {
    return BandCellFigures{samples, max, mean, rms, p95, atOrAbove};
}

// Three cells: the first crossed by two surveys with every band; the second by one survey
// whose probe has no "LTE 800"; the third with a maximum on a range's upper bound (3 V/m of
// a 6 V/m limit, 50 %).
inline std::vector<CampaignCell> threeCells() {
    std::vector<CampaignCell> cells;
    CampaignCell a = cellAt(13912, 262970, -70.6612345678901, -33.4478);
    a.samples = 4;
    a.surveys = 2;
    a.bands[0] = figures(4, 6.5f, 3.0 / 1.5 + 0.1, 2.5, 6.5f, 1);
    a.bands[1] = figures(4, 0.1f, 1.0 / 30.0, 0.05, 0.1f, 0);
    a.bands[2] = figures(3, 1.25f, 1.0, 1.0606601717798212, 1.25f, 0);
    cells.push_back(a);
    CampaignCell b = cellAt(13913, 262970, -70.6609665678901, -33.4478);
    b.samples = 2;
    b.surveys = 1;
    b.bands[0] = figures(2, 0.2f, 0.175, 0.17677669529663687, 0.2f, 0);
    b.bands[1] = figures(2, 7.0f, 6.5, 6.519202405202649, 7.0f, 2);
    cells.push_back(b);
    CampaignCell c = cellAt(-1, -2, -70.6612345678901, -33.4480250);
    c.samples = 1;
    c.surveys = 1;
    c.bands[0] = figures(1, 3.0f, 3.0, 3.0, 3.0f, 0);
    cells.push_back(c);
    return cells;
}

} // namespace kestrova::test
