#pragma once

#include "LevelRanges.h"
#include "MapView.h"
#include "MeasurementRecord.h"
#include "PixelThinning.h"
#include "WebMercator.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <unordered_map>
#include <vector>

namespace kestrova {

class TileSource;

// A measurement as the map shows it: where, when, and the values of every band.
struct MapRecord {
    double longitude = 0.0;
    double latitude = 0.0;
    std::array<float, channelSlots> values{};
    RecordTime time;
    int segment = 0; // a new number starts a new line of the route
};

// The map itself: a base map under the survey's route and points, coloured by the chosen
// band's ranges as the KML map sorts them, with a legend, a scale bar and the base map's
// credit; north up, Web Mercator. Dragging pans, the wheel zooms about the pointer, a click
// selects the point under it.
//
// Drawing stays quick at survey sizes: the points are projected and thinned to one per
// screen pixel (the pixel's highest value) only when the view changes, into a layer image;
// a live point is drawn into that layer on its own, and the view follows the vehicle only
// when it nears the edge.
class MapCanvas : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumZoom = 1;
    static constexpr int maximumZoom = 19;

    explicit MapCanvas(QWidget* parent = nullptr);
    ~MapCanvas() override;

    // The base map; not owned. Null: no base map.
    void setTileSource(TileSource* source);

    // The survey: replaces what the map showed and fits the view to it.
    void setRecords(std::vector<MapRecord> records);
    // A live point at the end of the route.
    void appendRecord(const MapRecord& record);
    void clear();
    const std::vector<MapRecord>& records() const { return records_; }

    // The colour ranges of each band, as the KML map makes them; the unit for the details;
    // each band's alarm limit, for the legend.
    void setRanges(std::vector<std::vector<LevelRange>> ranges, QStringList bandNames, QString unit,
                   std::vector<float> limits = {});
    void setBand(int band);
    int band() const { return band_; }
    // The range of a value in the chosen band, and its colour.
    int rangeOf(float value) const;
    QColor colourOf(float value) const;
    // The edge a mark of this fill is drawn with so that it shows on white (a page, a pale
    // base map): a darker shade of a pale fill (the lowest range is white); invalid for a
    // fill that shows by itself.
    static QColor edgeOf(const QColor& fill);

    // The legend as drawn: the band's name and limit, its ranges from the highest down (the
    // KML map's folder names), then where a value equal to the limit belongs.
    QStringList legendTexts() const;

    // The newest point marked as the vehicle (while acquiring).
    void setVehicleShown(bool shown);
    // Follow keeps the vehicle in view; panning turns it off.
    void setFollow(bool follow);
    bool follow() const { return follow_; }

    void setView(LonLat centre, int zoom);
    LonLat centre() const { return centre_; }
    int zoom() const { return zoom_; }
    void zoomBy(int steps);
    void fitToSurvey();

    void setSelected(int index);
    int selected() const { return selected_; }
    // Where a record stands on the canvas now.
    QPointF screenPosition(int index) const;
    // The record under a canvas position (the highest value drawn within a few pixels), or -1.
    int recordAt(QPointF position);
    // Records drawn at the last refresh of the layer: one per pixel at most.
    int drawnPoints();

    // Time, position and every band's value of a record, on one line.
    QString detailsText(int index) const;

    // Draws the whole map as paintEvent does (benchmarks draw into images with it).
    void render(QPainter& painter);

signals:
    void pointSelected(int index);
    void followChanged(bool follow);
    void viewChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    using Placed = WorldPixel; // at zoom 0, where the world is 256 pixels across

    // The top left corner of the view in world pixels of the current zoom.
    QPointF origin() const;
    QPointF toScreen(const Placed& p) const;
    void zoomAbout(int steps, QPointF anchor);
    void panBy(QPointF delta);
    void viewMoved();
    void refreshLayer();
    void drawRoute(QPainter& painter, std::size_t from, std::size_t to) const;
    // The points at these places of screen_ (and candidates_).
    void drawDot(QPainter& painter, std::size_t index) const;
    // Small squares of the points' colours, written straight into the layer.
    void drawSquares(const std::uint32_t* indexes, std::size_t count);
    void takeBandValues();
    const std::vector<std::uint32_t>* level(int zoom);
    std::uint8_t rangeSlot(float value) const;
    void drawBase(QPainter& painter);
    void drawGrid(QPainter& painter) const;
    void drawOverlays(QPainter& painter) const;
    void drawLegend(QPainter& painter) const;
    QImage legendImage(QFont font) const;
    void drawScaleBar(QPainter& painter) const;
    void drawAttribution(QPainter& painter) const;
    void makeDots();

    QPointer<TileSource> tiles_;
    std::vector<MapRecord> records_;
    std::vector<Placed> placed_;
    std::vector<float> bandValues_;        // the chosen band's, record by record
    std::vector<std::uint8_t> bandRanges_; // their ranges (the last: unclassified)
    std::vector<std::uint32_t> drawOrder_; // the points drawn, low ranges first
    // What the last redraw thinned: all records, or a zoom level's few (see pixelLevel);
    // screen_ and the thinning's numbers count along it.
    std::vector<std::uint32_t> candidates_;
    bool levelUsed_ = false;
    // Zoom levels of a large survey, made when first shown; empty: not worth having.
    std::unordered_map<int, std::vector<std::uint32_t>> levels_;
    std::vector<std::uint32_t> segmentStarts_; // the first record of each line of the route
    std::vector<std::vector<LevelRange>> ranges_;
    std::vector<QColor> rangeColours_; // of the chosen band
    std::vector<QImage> dots_;         // one per range of the chosen band
    std::vector<QImage> plainDots_;    // the same without an outline
    QStringList bandNames_;
    QString unit_;
    std::vector<float> limits_;
    int band_ = 0;

    LonLat centre_{12.5, 42.0};
    int zoom_ = 5;
    bool follow_ = true;
    bool vehicleShown_ = false;
    int selected_ = -1;

    // The base map, the route and the points as last drawn, and the legend.
    QImage layer_;
    mutable QImage legend_;  // made at the first paint after a change
    bool denseDots_ = false; // drawn as squares
    bool crowded_ = false;   // most dots overlap: no route, no outlines
    bool layerDirty_ = true;
    PixelThinning thinning_;
    std::vector<ScreenPoint> screen_;

    QPoint pressedAt_;
    QPointF lastDragAt_;
    bool pressed_ = false;
    bool dragging_ = false;
    // A survey just set is fitted again when the canvas gets its size, until the user moves.
    bool fitWanted_ = false;
};

} // namespace kestrova
