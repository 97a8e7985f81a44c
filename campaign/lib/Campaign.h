#pragma once

#include "CampaignTypes.h"
#include "LoggedTrack.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

// The figures of one band over some values (a cell's, or the whole campaign's): the finite
// values only, summed in ascending order so that the figures do not depend on the order the
// values came in. None when no value is finite.
std::optional<BandCellFigures> bandFigures(std::vector<float> values, float limit);

// Many surveys on one grid. Surveys are added one at a time (each read, added and let go);
// the campaign keeps each survey's facts and its records placed in the grid, and makes the
// cells from the records, so the cells depend only on the set of surveys, never on their
// order or on how they were added.
class Campaign {
public:
    // size: the cells' side in metres (smallestCellSize to largestCellSize); limits: the
    // bands' alarm limits, in band order.
    Campaign(double size, const std::array<float, channelSlots>& limits);

    // A stored campaign to add to: its grid, limits, surveys and records as they were.
    static Campaign restored(const CampaignGrid& grid,
                             const std::array<float, channelSlots>& limits,
                             std::vector<CampaignSurvey> surveys,
                             std::vector<CampaignRecord> records);

    // Adds a survey read from fileName (shown without its folders) whose bytes have the
    // digest sha256. Returns why it is refused, naming the file, and then leaves the
    // campaign as it was: the same bytes already in the campaign, a unit other than the
    // first survey's, or no record.
    std::optional<std::string> add(const std::string& fileName, const std::string& sha256,
                                   const LoggedTrack& track);

    const CampaignGrid& grid() const { return grid_; }
    const std::array<float, channelSlots>& limits() const { return limits_; }
    const std::vector<CampaignSurvey>& surveys() const { return surveys_; }
    const std::vector<CampaignRecord>& records() const { return records_; }
    // The most bands any survey measures. The bands are matched by their slot, named as the
    // first survey's track names them (as every track does: bandNameTable).
    int bandCount() const { return bandCount_; }
    const std::array<std::string, channelSlots>& bandNames() const { return bandNames_; }
    // The cells that hold a record, in column, then row order.
    std::vector<CampaignCell> cells() const;

private:
    CampaignGrid grid_;
    std::array<float, channelSlots> limits_;
    std::vector<CampaignSurvey> surveys_;
    std::vector<CampaignRecord> records_;
    int bandCount_ = 0;
    std::array<std::string, channelSlots> bandNames_ = bandNameTable;
};

} // namespace kestrova
