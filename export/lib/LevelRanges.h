#pragma once

#include "LoggedTrack.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

// The colour ranges a band's values are sorted into: fixed fractions of the band's alarm
// limit, as the KML map's folders show them and the survey statistics count them.

// One row of the colour table: a percentage of the band's alarm limit and the
// KML colour (aabbggrr) of the range that starts there.
struct ColourLevel {
    double percent = 0.0;
    std::string colour;
};

// One range of a band as its folder and point style show it.
struct LevelRange {
    std::string folderName;
    std::string styleId;
    std::string colour;
    double lowerBound = 0.0;
};

// The colour of a point that no range holds (a value that is not a number), as "#rrggbb":
// grey on every map, page and legend.
inline constexpr const char* unclassifiedRgb = "#9aa0a6";

// The ten-row table the export dialog passes.
std::vector<ColourLevel> defaultColourLevels();

// Field strength at or below which a V/m value is named "Low": by the probe model's
// first letter, 0.15 for electric-field ('E') and 0.05 for magnetic-field ('H') probes.
float minimumFieldStrength(const std::string& probeName);
// " " + the unit name of the first record; " Unknown unit" when there is none.
std::string kmlUnitText(const LoggedTrack& track);
// The ranges of band number bandNumber (1 to 4): the low range from 0 to the minimum,
// then one range per level row from the first row that reaches above the minimum.
std::vector<LevelRange> bandLevelRanges(const std::vector<ColourLevel>& levels, float limit,
                                        float minimum, const std::string& unitText, int bandNumber);

// The range a value belongs to, of ranges in ascending order of their lowerBound: the
// first whose successor's lower bound is at or above the value, else the last (so a range
// holds the values above its lower bound up to and including the next one's). 0 for none.
// A KML colour (aabbggrr, with or without '#') as "#rrggbb" for screens and pages; empty
// when it is not one.
std::string rgbColour(std::string_view kmlColour);

template <class Range> std::size_t rangeIndex(double value, const std::vector<Range>& ranges) {
    for (std::size_t i = 0; i + 1 < ranges.size(); ++i)
        if (ranges[i + 1].lowerBound >= value)
            return i;
    return ranges.empty() ? 0 : ranges.size() - 1;
}

} // namespace kestrova
