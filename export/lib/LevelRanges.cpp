#include "LevelRanges.h"

#include "NumberText.h"

#include <utility>

namespace kestrova {

namespace {

const char* const lowRangeColour = "#ffffffff";
// "≤" in UTF-8.
const char* const atMost = " < X \xE2\x89\xA4 ";

std::string levelStyleId(std::size_t counter, int bandNumber) {
    return "lvl_" + std::to_string(counter) + "_" + std::to_string(bandNumber);
}

// Default stream notation: six significant digits, no trailing zeros.
void appendFolderNumber(std::string& out, double x) {
    appendGeneral(out, x, 6);
}

} // namespace

std::string rgbColour(std::string_view kml) {
    if (!kml.empty() && kml.front() == '#')
        kml.remove_prefix(1);
    if (kml.size() != 8)
        return {};
    std::string hex;
    for (char c : kml) {
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c - 'A' + 'a');
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return {};
        hex += c;
    }
    return "#" + hex.substr(6, 2) + hex.substr(4, 2) + hex.substr(2, 2);
}

std::vector<ColourLevel> defaultColourLevels() {
    return {
        {0, "FFFBC273"},  {1, "FFFF901E"},  {2, "FFBE522A"},  {4, "FF90EE90"},  {8, "FF32CD32"},
        {15, "FF008000"}, {20, "FF00DFFF"}, {35, "FF00A5FF"}, {50, "FF0045FF"}, {100, "FF0000FF"},
    };
}

float minimumFieldStrength(const std::string& probeName) {
    if (probeName.empty())
        return 0.0f;
    if (probeName[0] == 'E')
        return 0.15f;
    if (probeName[0] == 'H')
        return 0.05f;
    return 0.0f;
}

std::string kmlUnitText(const LoggedTrack& track) {
    // Without records the folder names describe no value; a new record's unit is unknown.
    FieldUnit unit = track.records.empty() ? UnknownUnit : track.records.front().unit;
    return " " + unitName(unit);
}

std::vector<LevelRange> bandLevelRanges(const std::vector<ColourLevel>& levels, float limit,
                                        float minimum, const std::string& unitText,
                                        int bandNumber) {
    std::vector<LevelRange> ranges;
    LevelRange low;
    low.folderName = "[0" + unitText + atMost;
    appendFolderNumber(low.folderName, minimum);
    low.folderName += unitText + "]";
    low.styleId = levelStyleId(0, bandNumber);
    low.colour = lowRangeColour;
    ranges.push_back(std::move(low));
    if (levels.empty())
        return ranges;

    const double l = limit;
    const double minimumPercent = minimum / l * 100.0;
    std::vector<double> percent;
    percent.reserve(levels.size());
    for (const ColourLevel& level : levels)
        percent.push_back(level.percent);

    // The first range starts at the minimum: the row below the first one above it is
    // moved down (or up) to it, and the rows under that give no range. With no row
    // above the minimum every row gives a range, from row 0 unchanged.
    std::size_t first = 0;
    bool moved = false;
    for (std::size_t i = 1; i < percent.size(); ++i) {
        if (percent[i] > minimumPercent) {
            first = i - 1;
            percent[first] = minimumPercent;
            moved = true;
            break;
        }
    }

    std::size_t counter = 1;
    for (std::size_t j = first; j < percent.size(); ++j, ++counter) {
        LevelRange range;
        range.styleId = levelStyleId(counter, bandNumber);
        range.colour = levels[j].colour;
        // l * p / 100 can miss the minimum by a rounding step; a value at the minimum
        // must stay in the low range, as its "Low" name says.
        range.lowerBound = (moved && j == first) ? double(minimum) : l * percent[j] / 100.0;
        if (j + 1 < percent.size()) {
            range.folderName = "[";
            appendFolderNumber(range.folderName, range.lowerBound);
            range.folderName += unitText + atMost;
            appendFolderNumber(range.folderName, l * percent[j + 1] / 100.0);
            range.folderName += unitText + "]";
        } else {
            range.folderName = "[X > ";
            appendFolderNumber(range.folderName, range.lowerBound);
            range.folderName += unitText + "]";
        }
        ranges.push_back(std::move(range));
    }
    return ranges;
}

} // namespace kestrova
