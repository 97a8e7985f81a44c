#pragma once

#include "CampaignTypes.h"
#include "OutputFiles.h"

#include <string>
#include <vector>

namespace kestrova {

// Writes a campaign's cells as a GeoJSON FeatureCollection (RFC 7946), one feature a line:
// a Polygon for every cell, its ring the cell's five corners (longitude, latitude), or for a
// cell across the antimeridian a MultiPolygon of its two parts (cellOutline), with the
// properties "column", "row", "samples", "surveys" and, for each band named as the surveys
// name it, "<band>_max", "<band>_mean", "<band>_rms", "<band>_p95" and "<band>_at_or_above"
// (null where the cell holds no value of the band). bandNames are the campaign's bands in
// the order of a cell's figures. The collection's "grid" member holds the grid's "size",
// "zone" and "hemisphere" ("north" or "south"), so a reader can lay the same grid again.
// A previous file of that name is replaced only by a complete one; the outcome names the
// file when it failed.
WriteOutcome writeCellsGeoJson(const std::string& path, const std::vector<CampaignCell>& cells,
                               const CampaignGrid& grid, const std::vector<std::string>& bandNames);

// One cell's feature, as writeCellsGeoJson writes it (without the line end).
void appendCellFeature(std::string& out, const CampaignCell& cell,
                       const std::vector<std::string>& bandNames);

} // namespace kestrova
