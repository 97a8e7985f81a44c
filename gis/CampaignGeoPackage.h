#pragma once

#include "CampaignTypes.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

// A campaign as its GeoPackage keeps it: everything needed to show it in a GIS, and to add
// surveys to it later without reading the earlier survey files again.
//
// The file (OGC GeoPackage, written through GDAL) holds five tables:
// - "surveys", no geometry, one row per survey in the campaign's order (its fid is its place
//   in the list, from 1): file_name, sha256, probe, unit, start, end, records, distance_m,
//   serial_number, calibration_date (null where not known);
// - "records", points in WGS 84 (EPSG:4326), one per record in the order added: survey (the
//   fid of its row in "surveys"), segment, time, one field per band named as the band
//   (null where the record has no such band, or its value is no finite number), unit,
//   column, row, and bands (how many bands its survey's probe measures);
// - "routes", one LineString in WGS 84 per segment of a survey with at least two records:
//   survey, segment;
// - "cells", polygons in WGS 84: column, row, samples, surveys and per band
//   <band>_samples, <band>_max, <band>_mean, <band>_rms, <band>_p95, <band>_at_or_above
//   (null where no survey measured the band in the cell);
// - "settings", no geometry, key and value as text, which any GIS shows as a plain table:
//   grid_size_m, zone, hemisphere (north or south), epsg, band_1 to band_4 (the band names),
//   limit_1 to limit_4, limits_source, colour_by (max or rms), method and
//   sample_distance_m (no row when not known).
// Times are ISO 8601 UTC text, exactly as the campaign holds them (a damaged date stays
// visible, where a date field would lose it).
struct CampaignGeoPackage {
    CampaignGrid grid;
    std::array<float, channelSlots> limits{};
    std::string limitsSource; // where the limits came from, as the report states it
    CellColouring colouring = CellColouring::Max;
    std::array<std::string, channelSlots> bandNames; // in band order, as the surveys name them
    std::string method;                              // "ITU-T K.113 drive test"
    std::optional<double> sampleDistanceM;           // when known
    std::vector<CampaignSurvey> surveys;
    std::vector<CampaignRecord> records; // a value that is no finite number reads back as NaN
    std::vector<CampaignCell> cells;
};

// Writes the campaign into a new GeoPackage at path, replacing a previous file of that name
// only once the new one is complete (see GeoPackageOutput). Each table is written in one
// transaction. Throws GeoPackageError naming the file and the reason; nothing is left behind
// then.
void writeCampaignGeoPackage(const std::string& path, const CampaignGeoPackage& content);

// Reads a campaign's GeoPackage back whole. Throws GeoPackageError naming the file and the
// reason when it cannot be read or is not a campaign's GeoPackage.
CampaignGeoPackage readCampaignGeoPackage(const std::string& path);

// Adds surveys to the campaign's GeoPackage at path: their rows, records and routes, and the
// campaign's cells in place of the earlier ones. The records' survey is their survey's place
// in the whole campaign (the file's surveys first, then these). The file is changed on a
// copy that takes its name only once complete, so a failure leaves it as it was. A survey
// the file holds already (the same SHA-256) is refused. Throws GeoPackageError naming the
// file and the reason.
void appendToCampaignGeoPackage(const std::string& path, const std::vector<CampaignSurvey>& surveys,
                                const std::vector<CampaignRecord>& records,
                                const std::vector<CampaignCell>& cells);

} // namespace kestrova
