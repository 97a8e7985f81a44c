#pragma once

#include "MeasurementRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

// A campaign puts many surveys on one grid: square cells of `size` metres in one UTM zone
// of WGS 84, the zone of the first record of the first survey.
struct CampaignGrid {
    double size = 50.0; // metres, 5 to 5,000
    int zone = 0;       // 1 to 60; 0 until a record fixes it
    bool north = true;  // false: the southern hemisphere (false northing 10,000,000 m)

    // The EPSG code of the grid's projection: 326zz in the north, 327zz in the south.
    int epsg() const { return (north ? 32600 : 32700) + zone; }
};

inline constexpr double smallestCellSize = 5.0;
inline constexpr double largestCellSize = 5000.0;

// Which figure of a cell colours the campaign's map.
enum class CellColouring { Max, Rms };

// A place in WGS 84 decimal degrees.
struct GeoPoint {
    double longitude = 0.0;
    double latitude = 0.0;
};

// The figures of one band in one cell, over the band's finite values there.
struct BandCellFigures {
    std::size_t samples = 0;
    float max = 0.0f;
    double mean = 0.0;
    double rms = 0.0;          // the square root of the mean of the squares
    float p95 = 0.0f;          // nearest rank, as the survey statistics take it
    std::size_t atOrAbove = 0; // values at or above the band's limit, compared as floats
};

// The figure of a cell's band that colours the map and is held against the band's limit.
inline double colouringFigure(const BandCellFigures& figures, CellColouring colouring) {
    return colouring == CellColouring::Rms ? figures.rms : double(figures.max);
}

struct CampaignCell {
    std::int64_t column = 0; // floor(easting / size)
    std::int64_t row = 0;    // floor(northing / size)
    std::size_t samples = 0; // records in the cell
    std::size_t surveys = 0; // distinct surveys with a record in it
    // In band order; empty where no survey measured the band in this cell, or measured only
    // values that are not numbers.
    std::array<std::optional<BandCellFigures>, channelSlots> bands;
    // The cell's corners taken back to WGS 84, counter-clockwise from the south-west
    // corner, closed: five points.
    std::array<GeoPoint, 5> polygon;
};

// One survey of a campaign, as its table and its layer show it.
struct CampaignSurvey {
    std::string fileName; // as given, without its folders
    std::string sha256;   // of the file's bytes, lower-case hex
    std::string probe;
    std::string unit;
    std::optional<std::string> start, end; // first and last GPS time, ISO 8601 UTC
    std::size_t records = 0;
    double distanceM = 0.0; // as the survey statistics define it
    std::string serialNumber;
    std::string calibrationDate;
};

// One record of a campaign: a survey record (not a pause marker) placed in the grid.
struct CampaignRecord {
    std::size_t survey = 0; // its survey's place in the campaign's list
    int segment = 1;        // of its survey, from 1
    std::string time;       // GPS time, ISO 8601 UTC
    GeoPoint place;
    std::array<float, channelSlots> values{};
    std::uint8_t bandCount = 0; // the bands its survey's probe measures
    std::int64_t column = 0;
    std::int64_t row = 0;
};

} // namespace kestrova
