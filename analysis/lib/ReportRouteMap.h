#pragma once

#include "MapThinning.h"
#include "ReportBaseMap.h"
#include "ReportHtml.h"
#include "ReportNotation.h"
#include "ReportTexts.h"
#include "SurveyStatistics.h"
#include "TrackShape.h"
#include "WebMercator.h"

#include <string>
#include <vector>

namespace kestrova {

// The report's map of the route: a point per record the maps draw (isDrawn), coloured by the
// ranges of one band and thinned to at most reportMapPoints, the start and the end, a scale
// bar and a north arrow, on the base map's tiles where they are at hand; the legend below.
class ReportRouteMap {
public:
    ReportRouteMap(ReportHtml& page, const ReportTexts& texts, const ReportNotation& notation,
                   const TrackShape& shape, ReportBaseMap* baseMap);

    // A point of the map, at a record the maps draw, with the value that colours it.
    void add(const MeasurementRecord& record, double value);
    // The points thinned; after the last add.
    void finish();
    // The figure, coloured by the ranges of band (number bandNumber, from 1), the statistics'
    // own or else the KML map's default ones; none, in grey, for a survey without bands.
    void write(const LoggedTrack& track, const BandStatistics* band, int bandNumber);

private:
    // Longitude and latitude to map units: the Web Mercator projection of the window's map and
    // of the base map's tiles, north up, fitted into the picture. A route across the
    // antimeridian is drawn with the longitudes counted eastward from 0 to 360, so that its two
    // sides meet in the middle rather than at the picture's edges.
    struct Projection {
        double width = pictureWidth;
        double height = 0.0;
        double west = 0.0, north = 0.0; // world pixels at zoom 0 of the fitted span's corner
        double scale = 1.0;             // units per world pixel at zoom 0
        double left = 0.0, top = 0.0;
        double metresPerWorldPixel = 1.0; // on the ground, at the route's mean latitude
        bool fromZero = false;            // longitudes counted eastward from 0 to 360

        WorldPixel world(double longitude, double latitude) const {
            return WebMercator::toWorld({fromZero ? eastward(longitude) : longitude, latitude},
                                        0.0);
        }
        double x(double longitude) const { return unitsX(world(longitude, 0.0).x); }
        double y(double latitude) const { return unitsY(world(0.0, latitude).y); }
        double unitsX(double worldX) const { return left + (worldX - west) * scale; }
        double unitsY(double worldY) const { return top + (worldY - north) * scale; }
        double metresPerUnit() const { return metresPerWorldPixel / scale; }
    };

    static Projection fitted(const TrackShape& shape);
    std::string baseMapTiles() const;
    void legend(const std::vector<RangeCount>& ranges, const std::string& bandName);
    void text(const char* words) { appendText(html_, words); }

    ReportHtml& page_;
    std::string& html_;
    const ReportTexts& t_;
    const ReportNotation& notation_;
    const TrackShape& shape_;
    ReportBaseMap* baseMap_;
    Projection projection_;
    MapThinning dots_;
    std::vector<MapPoint> points_;
    double cell_ = 2.0;
    bool thinned_ = false;
};

} // namespace kestrova
