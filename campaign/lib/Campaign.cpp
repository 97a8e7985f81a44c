#include "Campaign.h"

#include "SurveyRecords.h"
#include "SurveyStatistics.h"
#include "UtmGrid.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>

namespace kestrova {

std::optional<BandCellFigures> bandFigures(std::vector<float> values, float limit) {
    values.erase(
        std::remove_if(values.begin(), values.end(), [](float v) { return !std::isfinite(v); }),
        values.end());
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    BandCellFigures f;
    f.samples = values.size();
    double sum = 0.0, sumOfSquares = 0.0;
    for (const float v : values) {
        sum += v;
        sumOfSquares += static_cast<double>(v) * v;
        if (v >= limit)
            ++f.atOrAbove;
    }
    const double n = static_cast<double>(values.size());
    f.max = values.back();
    f.mean = sum / n;
    f.rms = std::sqrt(sumOfSquares / n);
    f.p95 = nearestRank(values, 95.0);
    return f;
}

Campaign::Campaign(double size, const std::array<float, channelSlots>& limits) : limits_(limits) {
    grid_.size = size;
}

Campaign Campaign::restored(const CampaignGrid& grid, const std::array<float, channelSlots>& limits,
                            std::vector<CampaignSurvey> surveys,
                            std::vector<CampaignRecord> records) {
    Campaign c(grid.size, limits);
    c.grid_ = grid;
    c.surveys_ = std::move(surveys);
    c.records_ = std::move(records);
    for (const CampaignRecord& r : c.records_)
        c.bandCount_ = std::max<int>(c.bandCount_, r.bandCount);
    return c;
}

std::optional<std::string> Campaign::add(const std::string& fileName, const std::string& sha256,
                                         const LoggedTrack& track) {
    const std::string name = std::filesystem::path(fileName).filename().string();
    for (const CampaignSurvey& s : surveys_)
        if (s.sha256 == sha256)
            return name + ": the same survey as " + s.fileName +
                   " (the same bytes), which the campaign holds already";

    const SurveyStatistics statistics = surveyStatistics(track, limits_);
    if (statistics.records == 0 || !statistics.unit)
        return name + ": no record with a GPS fix at a changing position";
    if (!surveys_.empty() && *statistics.unit != surveys_.front().unit)
        return name + ": its values are in " + *statistics.unit + ", the campaign's in " +
               surveys_.front().unit + " (those of " + surveys_.front().fileName +
               "); a campaign holds one unit";

    CampaignSurvey survey;
    survey.fileName = name;
    survey.sha256 = sha256;
    survey.probe = track.probeName;
    survey.unit = *statistics.unit;
    survey.start = statistics.start;
    survey.end = statistics.end;
    survey.records = statistics.records;
    survey.distanceM = statistics.distanceM;
    survey.serialNumber = track.serialNumber;
    survey.calibrationDate = track.calibrationDate;

    const std::size_t index = surveys_.size();
    if (index == 0)
        bandNames_ = track.bandNames;
    const auto bands = static_cast<std::uint8_t>(std::min<int>(track.channelCount, channelSlots));
    records_.reserve(records_.size() + statistics.records);
    forEachSurveyRecord(track, [&](const MeasurementRecord& record, int segment) {
        CampaignRecord r;
        r.survey = index;
        r.segment = segment;
        r.time = isoTime(record.gpsTime);
        r.place = {toDecimalDegrees(record.longitude), toDecimalDegrees(record.latitude)};
        if (grid_.zone == 0)
            grid_ = utmGridAt(grid_.size, r.place);
        r.values = record.values;
        r.bandCount = bands;
        const CellIndex cell = cellIndexOf(grid_, gridPosition(grid_, r.place));
        r.column = cell.column;
        r.row = cell.row;
        records_.push_back(std::move(r));
    });
    surveys_.push_back(std::move(survey));
    bandCount_ = std::max<int>(bandCount_, bands);
    return std::nullopt;
}

std::vector<CampaignCell> Campaign::cells() const {
    std::vector<std::size_t> order(records_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        const CampaignRecord &ra = records_[a], &rb = records_[b];
        return ra.column != rb.column ? ra.column < rb.column : ra.row < rb.row;
    });

    std::vector<CampaignCell> cells;
    std::vector<std::size_t> surveys;
    std::array<std::vector<float>, channelSlots> values;
    for (std::size_t first = 0; first < order.size();) {
        const CampaignRecord& head = records_[order[first]];
        std::size_t past = first;
        while (past < order.size() && records_[order[past]].column == head.column &&
               records_[order[past]].row == head.row)
            ++past;

        CampaignCell cell;
        cell.column = head.column;
        cell.row = head.row;
        cell.samples = past - first;
        surveys.clear();
        std::array<bool, channelSlots> measured{};
        for (std::vector<float>& v : values)
            v.clear();
        for (std::size_t i = first; i < past; ++i) {
            const CampaignRecord& r = records_[order[i]];
            surveys.push_back(r.survey);
            for (std::size_t b = 0; b < r.bandCount && b < channelSlots; ++b) {
                measured[b] = true;
                values[b].push_back(r.values[b]);
            }
        }
        std::sort(surveys.begin(), surveys.end());
        cell.surveys =
            static_cast<std::size_t>(std::unique(surveys.begin(), surveys.end()) - surveys.begin());
        // A band that no survey measured here, or measured only as values that are not
        // numbers, has no figures: never a zero.
        for (std::size_t b = 0; b < channelSlots; ++b)
            if (measured[b])
                cell.bands[b] = bandFigures(values[b], limits_[b]);
        cell.polygon = cellPolygon(grid_, cell.column, cell.row);
        cells.push_back(std::move(cell));
        first = past;
    }
    return cells;
}

} // namespace kestrova
