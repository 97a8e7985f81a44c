#pragma once

#include "Campaign.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

// One band over the whole campaign.
struct CampaignBandStatistics {
    std::string name;
    float limit = 0.0f;
    std::size_t nonFinite = 0; // values that are infinite or not a number, left out
    // Over every finite value of the band in the campaign, as a cell's figures are taken;
    // none when there is none.
    std::optional<BandCellFigures> figures;
    std::size_t cells = 0; // cells with figures of the band
    // Cells whose colouring figure is at or above the limit, compared as floats.
    std::size_t cellsAtOrAboveLimit = 0;
};

struct CampaignStatistics {
    std::size_t surveys = 0;
    std::size_t records = 0;
    std::size_t cells = 0;
    CampaignGrid grid;
    CellColouring colouring = CellColouring::Max;
    std::vector<CampaignBandStatistics> bands; // the bands any survey measures, in band order
};

CampaignStatistics campaignStatistics(const Campaign& campaign,
                                      const std::vector<CampaignCell>& cells,
                                      CellColouring colouring);

// One JSON object: surveys, records, cells, grid {size, zone, hemisphere ("north" or
// "south")}, colour_by ("max" or "rms") and bands (name, limit, count, non_finite, max, mean,
// rms, p95, at_or_above_limit, cells, cells_at_or_above_limit; null where there is no
// figure).
std::string campaignStatisticsJson(const CampaignStatistics& statistics);

} // namespace kestrova
