#pragma once

#include "LevelRanges.h"
#include "LoggedTrack.h"
#include "MapDots.h"
#include "MapRecord.h"
#include "PixelThinning.h"
#include "WebMercator.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class QPainter;

namespace kestrova {

// What the map draws of a survey, without a window: its records, coloured by the chosen
// band's ranges as the KML map sorts them, the points that show at a view (one per screen
// pixel, the pixel's highest value) and the route and dots drawn into an image. The map
// widget keeps the view, the base map and the overlays around it; a benchmark or a test
// drives the scene alone.
//
// Drawing stays quick at survey sizes: the records are projected once, the chosen band's
// values and ranges are held side by side, a large survey seen from afar is thinned from a
// zoom level's few points (see pixelLevel), and a live point is drawn on its own into the
// image last drawn.
class MapScene {
public:
    // A view as the scene draws it: the zoom, the top left corner in world pixels of that
    // zoom, and the size in pixels of the image drawn into (its device pixel ratio apart).
    struct View {
        int zoom = 0;
        double originX = 0.0;
        double originY = 0.0;
        int width = 0;
        int height = 0;
        qreal ratio = 1.0;

        // The view of a width x height canvas around centre. The corner is a whole pixel:
        // the screen's pixels then lie on the zoom level's grid (see pixelLevel).
        static View around(LonLat centre, int zoom, int width, int height, qreal ratio = 1.0) {
            const WorldPixel middle = WebMercator::toWorld(centre, zoom);
            return {zoom,
                    std::floor(middle.x - width / 2.0),
                    std::floor(middle.y - height / 2.0),
                    width,
                    height,
                    ratio};
        }
        // Where a place at zoom 0 stands in the view.
        QPointF toScreen(const WorldPixel& place) const {
            const double scale = std::exp2(zoom);
            return {place.x * scale - originX, place.y * scale - originY};
        }
    };

    MapScene();

    // The points of a track the KML map draws (a pause or a fresh start opens a new line of
    // the route and is not drawn itself), in order.
    static std::vector<MapRecord> recordsOf(const LoggedTrack& track);

    // The colour ranges the KML map gives each of a probe's bands (bandCount of them), against
    // their alarm limits.
    static std::vector<std::vector<LevelRange>>
    rangesOf(const std::string& probeName, FieldUnit unit,
             const std::array<float, channelSlots>& limits, int bandCount);

    // The survey: replaces what the scene held.
    void setRecords(std::vector<MapRecord> records);
    // A live point at the end of the route; its index.
    std::size_t appendRecord(const MapRecord& record);
    void clear();
    const std::vector<MapRecord>& records() const { return records_; }
    // Where a record stands in a view; a point off the list stands nowhere (0, 0).
    QPointF screenPosition(int index, const View& view) const;

    // The colour ranges of each band, as the KML map makes them; the unit for the details;
    // each band's alarm limit, for the legend. A band beyond the ranges goes back to the first.
    void setRanges(std::vector<std::vector<LevelRange>> ranges, QStringList bandNames, QString unit,
                   std::vector<float> limits = {});
    // False for a band there is no range for, or the band already chosen.
    bool setBand(int band);
    int band() const { return band_; }
    int bandCount() const { return int(ranges_.size()); }
    // The range of a value in the chosen band (-1: no ranges), and its colour.
    int rangeOf(float value) const;
    QColor colourOf(float value) const;
    // The colours of the chosen band's ranges, lowest first.
    const std::vector<QColor>& rangeColours() const { return rangeColours_; }
    // The edge a mark of this fill is drawn with so that it shows on white (a page, a pale
    // base map): a darker shade of a pale fill (the lowest range is white); invalid for a
    // fill that shows by itself.
    static QColor edgeOf(const QColor& fill);
    // How many records each range of the chosen band holds, lowest first.
    std::vector<std::size_t> pointsPerRange() const;

    // The legend's texts: the band's name and limit, its ranges from the highest down (the
    // KML map's folder names), then where a value equal to the limit belongs.
    QStringList legendTexts() const;
    // Time, position and every band's value of a record, on one line.
    QString detailsText(int index) const;

    // Chooses the points that show at the view: one per pixel at most. setRecords, clear,
    // setRanges and setBand leave nothing placed until the next placing (nothing drawn, no
    // record found); a live point joins the placing through drawNewest.
    void place(const View& view);
    // The view last placed.
    const View& placedView() const { return view_; }
    // Draws the route and the points placed into the image (of the view's size in device
    // pixels), over what it holds already.
    void draw(QImage& image);
    // Places and draws the record just appended into an image drawn at the view last placed,
    // as if it had been placed and drawn with the others: its line from the point before, and
    // its dot if it is its pixel's highest value. Called after every appendRecord while the
    // placing stands.
    void drawNewest(QImage& image);

    // The records placed, one per pixel at most, and how many of them each range holds.
    std::vector<std::uint32_t> drawnRecords() const;
    int drawnPoints() const { return placing_ ? int(thinning_.kept().size()) : 0; }
    std::vector<std::size_t> drawnPerRange() const;
    // Whether the last placing thinned a zoom level's few points instead of all records.
    bool levelUsed() const { return levelUsed_; }
    // The record placed nearest a position of the view (within a few pixels; of points
    // equally near, the one met first), or -1.
    int recordAt(QPointF position) const;

private:
    using Placed = WorldPixel; // at zoom 0, where the world is 256 pixels across

    void takeBandValues();
    void forgetPlacing();
    std::uint8_t rangeSlot(float value) const;
    void makeColours();
    // The dots of the chosen band's colours for the view last placed.
    void makeDots();
    const std::vector<std::uint32_t>* level(int zoom);
    void drawRoute(QPainter& painter, std::size_t from, std::size_t to) const;
    // The point at this place of screen_ (and candidates_).
    void drawDot(QPainter& painter, std::size_t index) const;

    std::vector<MapRecord> records_;
    std::vector<Placed> placed_;
    std::vector<float> bandValues_;            // the chosen band's, record by record
    std::vector<std::uint8_t> bandRanges_;     // their ranges (the last: unclassified)
    std::vector<std::uint32_t> segmentStarts_; // the first record of each line of the route
    // Zoom levels of a large survey, made when first shown; empty: not worth having.
    std::unordered_map<int, std::vector<std::uint32_t>> levels_;

    std::vector<std::vector<LevelRange>> ranges_;
    std::vector<QColor> rangeColours_; // of the chosen band
    QStringList bandNames_;
    QString unit_;
    std::vector<float> limits_;
    int band_ = 0;

    MapDots dots_; // one per range of the chosen band, and the unclassified

    // The last placing: what it thinned (all records, or a zoom level's few); screen_ and the
    // thinning's numbers count along candidates_.
    View view_;
    bool placing_ = false; // the records, band and ranges are those placed
    std::vector<std::uint32_t> candidates_;
    std::vector<ScreenPoint> screen_;
    PixelThinning thinning_;
    std::vector<std::uint32_t> drawOrder_; // the points drawn, low ranges first
    bool levelUsed_ = false;
    bool denseDots_ = false; // drawn as squares
    bool crowded_ = false;   // most dots overlap: no route, no outlines
};

} // namespace kestrova
