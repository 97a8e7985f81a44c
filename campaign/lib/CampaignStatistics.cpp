#include "CampaignStatistics.h"

#include "JsonText.h"

#include <cmath>

namespace kestrova {

CampaignStatistics campaignStatistics(const Campaign& campaign,
                                      const std::vector<CampaignCell>& cells,
                                      CellColouring colouring) {
    CampaignStatistics s;
    s.surveys = campaign.surveys().size();
    s.records = campaign.records().size();
    s.cells = cells.size();
    s.grid = campaign.grid();
    s.colouring = colouring;
    const auto bands = static_cast<std::size_t>(campaign.bandCount());
    std::vector<std::vector<float>> values(bands);
    s.bands.resize(bands);
    for (std::size_t b = 0; b < bands; ++b) {
        s.bands[b].name = campaign.bandNames()[b];
        s.bands[b].limit = campaign.limits()[b];
    }
    for (const CampaignRecord& r : campaign.records())
        for (std::size_t b = 0; b < r.bandCount && b < bands; ++b) {
            values[b].push_back(r.values[b]);
            if (!std::isfinite(r.values[b]))
                ++s.bands[b].nonFinite;
        }
    for (std::size_t b = 0; b < bands; ++b) {
        CampaignBandStatistics& band = s.bands[b];
        band.figures = bandFigures(std::move(values[b]), band.limit);
        for (const CampaignCell& cell : cells) {
            if (!cell.bands[b])
                continue;
            ++band.cells;
            if (static_cast<float>(colouringFigure(*cell.bands[b], colouring)) >= band.limit)
                ++band.cellsAtOrAboveLimit;
        }
    }
    return s;
}

namespace {

void appendKey(std::string& out, const char* key) {
    out += '"';
    out += key;
    out += "\":";
}

} // namespace

std::string campaignStatisticsJson(const CampaignStatistics& s) {
    std::string out = "{";
    appendKey(out, "surveys");
    out += std::to_string(s.surveys);
    out += ',';
    appendKey(out, "records");
    out += std::to_string(s.records);
    out += ',';
    appendKey(out, "cells");
    out += std::to_string(s.cells);
    out += ',';
    appendKey(out, "grid");
    out += '{';
    appendKey(out, "size");
    appendJsonNumber(out, s.grid.size);
    out += ',';
    appendKey(out, "zone");
    out += std::to_string(s.grid.zone);
    out += ',';
    appendKey(out, "hemisphere");
    appendJsonString(out, s.grid.north ? "north" : "south");
    out += "},";
    appendKey(out, "colour_by");
    appendJsonString(out, s.colouring == CellColouring::Rms ? "rms" : "max");
    out += ',';
    appendKey(out, "bands");
    out += '[';
    for (std::size_t i = 0; i < s.bands.size(); ++i) {
        const CampaignBandStatistics& b = s.bands[i];
        const std::optional<BandCellFigures>& f = b.figures;
        out += i ? ",{" : "{";
        appendKey(out, "name");
        appendJsonString(out, b.name);
        out += ',';
        appendKey(out, "limit");
        appendJsonNumber(out, b.limit);
        out += ',';
        appendKey(out, "count");
        out += std::to_string(f ? f->samples : 0);
        out += ',';
        appendKey(out, "non_finite");
        out += std::to_string(b.nonFinite);
        const auto figure = [&](const char* key, auto value) {
            out += ',';
            appendKey(out, key);
            if (f)
                appendJsonNumber(out, value(*f));
            else
                out += "null";
        };
        figure("max", [](const BandCellFigures& x) { return x.max; });
        figure("mean", [](const BandCellFigures& x) { return x.mean; });
        figure("rms", [](const BandCellFigures& x) { return x.rms; });
        figure("p95", [](const BandCellFigures& x) { return x.p95; });
        out += ',';
        appendKey(out, "at_or_above_limit");
        out += std::to_string(f ? f->atOrAbove : 0);
        out += ',';
        appendKey(out, "cells");
        out += std::to_string(b.cells);
        out += ',';
        appendKey(out, "cells_at_or_above_limit");
        out += std::to_string(b.cellsAtOrAboveLimit);
        out += '}';
    }
    out += "]}";
    return out;
}

} // namespace kestrova
