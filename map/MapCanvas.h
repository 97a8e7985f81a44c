#pragma once

#include "LevelRanges.h"
#include "MapOverlays.h"
#include "MapRecord.h"
#include "MapScene.h"
#include "WebMercator.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

namespace kestrova {

class TileSource;

// The map itself: a base map under the survey's route and points, coloured by the chosen
// band's ranges as the KML map sorts them, with a legend, a scale bar and the base map's
// credit; north up, Web Mercator. Dragging pans, the wheel zooms about the pointer, a click
// selects the point under it.
//
// The survey's points and route are the scene's (MapScene): the canvas keeps the view, the
// base map and the overlays, and answers the user. Drawing stays quick at survey sizes: the
// scene places and draws its points only when the view changes, into a layer image over the
// base map; a live point is drawn into that layer on its own, and the view follows the
// vehicle only when it nears the edge.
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
    const std::vector<MapRecord>& records() const { return scene_.records(); }
    // What the canvas draws of the survey.
    const MapScene& scene() const { return scene_; }

    // The colour ranges of each band, as the KML map makes them; the unit for the details;
    // each band's alarm limit, for the legend.
    void setRanges(std::vector<std::vector<LevelRange>> ranges, QStringList bandNames, QString unit,
                   std::vector<float> limits = {});
    void setBand(int band);
    int band() const { return scene_.band(); }
    // The range of a value in the chosen band, and its colour.
    int rangeOf(float value) const { return scene_.rangeOf(value); }
    QColor colourOf(float value) const { return scene_.colourOf(value); }
    // The edge a mark of this fill is drawn with so that it shows on white (a page, a pale
    // base map): a darker shade of a pale fill (the lowest range is white); invalid for a
    // fill that shows by itself.
    static QColor edgeOf(const QColor& fill) { return MapScene::edgeOf(fill); }

    // The legend as drawn: the band's name and limit, its ranges from the highest down (the
    // KML map's folder names), then where a value equal to the limit belongs.
    QStringList legendTexts() const { return scene_.legendTexts(); }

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
    QString detailsText(int index) const { return scene_.detailsText(index); }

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
    // The scene's view of the canvas as it stands.
    MapScene::View view() const;
    void zoomAbout(int steps, QPointF anchor);
    void panBy(QPointF delta);
    void viewMoved();
    void refreshLayer();
    void drawBase(QPainter& painter);
    void drawGrid(QPainter& painter) const;
    void drawOverlays(QPainter& painter);

    QPointer<TileSource> tiles_;
    MapScene scene_;
    MapOverlays overlays_;

    LonLat centre_{12.5, 42.0};
    int zoom_ = 5;
    bool follow_ = true;
    bool vehicleShown_ = false;
    int selected_ = -1;

    // The base map, the route and the points as last drawn.
    QImage layer_;
    bool layerDirty_ = true;

    QPoint pressedAt_;
    QPointF lastDragAt_;
    bool pressed_ = false;
    bool dragging_ = false;
    // A survey just set is fitted again when the canvas gets its size, until the user moves.
    bool fitWanted_ = false;
};

} // namespace kestrova
