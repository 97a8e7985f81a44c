/*
 * Shows a survey on a pannable, zoomable map, painted in two stages: a cached layer image holds
 * the ground, grid, base tiles and survey, and the overlays go on top at each paint. The shared
 * state is a centre, a whole zoom level and a flag telling that the layer is stale. Input handlers
 * and setters change the centre or zoom, then call viewMoved, which raises the flag, schedules a
 * paint and tells listeners. The next paint, or a lookup that needs placed points, rebuilds the
 * layer first. A live point inside the view skips the rebuild and is added to the layer in place.
 */
#include "MapCanvas.h"

#include "MapView.h"
#include "TileGrid.h"
#include "TileSource.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

const QColor landColour(0xEC, 0xEA, 0xE4);
const QColor gridColour(0xC8, 0xC4, 0xBA);
const QColor gridTextColour(0x80, 0x7C, 0x74);
// Below the base map's highest level its tiles are drawn smaller, as long as the view needs
// at most this many: well under the tiles kept in memory (see TileSource), so the view's
// tiles are never pushed out by each other and asked for again and again.
constexpr std::size_t mostSmallTiles = 96;
// The vehicle is followed once it comes this close (in parts of the view) to an edge.
constexpr double followMargin = 0.2;
// The zoom a live drive starts at: streets and blocks, a few metres a pixel.
constexpr int liveZoom = 16;

// Degrees between grid lines: the finest 1-2-5 step that leaves lines at least this far apart.
double gridStep(double pixelsPerDegree, double leastPixels) {
    // With 100 pixels to a degree and 90 wanted, 0.5 gives 50 and is passed over, and 1.0 gives
    // 100 and is taken. The list must stay ascending, since the first match wins.
    for (double step :
         {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 30.0})
        if (step * pixelsPerDegree >= leastPixels)
            return step;
    return 45.0;
}

QString degreesText(double degrees, double step) {
    // Just enough decimals to tell neighbouring lines apart: a step of 0.5 prints one, 0.05 two,
    // 0.002 three.
    const int decimals = step >= 1.0 ? 0 : step >= 0.1 ? 1 : step >= 0.01 ? 2 : 3;
    return QString::number(degrees, 'f', decimals) + QChar(0x00B0);
}

} // namespace

MapCanvas::MapCanvas(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setMinimumSize(160, 120);
    // Qt then skips clearing the widget before a paint, so render has to cover all of it; the
    // layer does, as drawBase fills the whole rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

MapCanvas::~MapCanvas() = default;

void MapCanvas::setTileSource(TileSource* source) {
    // Without this a replaced source that still lives would go on marking the layer stale for
    // tiles no longer shown.
    if (tiles_)
        disconnect(tiles_, nullptr, this, nullptr);
    tiles_ = source;
    layerDirty_ = true;
    if (tiles_)
        // The base map is part of the layer: a burst of tiles makes one redraw.
        connect(tiles_, &TileSource::tileArrived, this, [this] {
            layerDirty_ = true;
            update();
        });
    update();
}

void MapCanvas::setRecords(std::vector<MapRecord> records) {
    scene_.setRecords(std::move(records));
    // The selection is an index into the old records and would point at an unrelated one in the
    // new survey.
    selected_ = -1;
    fitToSurvey();
    fitWanted_ = true;
}

void MapCanvas::appendRecord(const MapRecord& record) {
    const std::size_t index = scene_.appendRecord(record);
    const QPointF at = screenPosition(int(index));
    // In a view 1000 pixels wide, a point left of 200 or right of 800 counts as near the edge, and
    // so does one already outside.
    const bool nearEdge =
        at.x() < width() * followMargin || at.x() > width() * (1 - followMargin) ||
        at.y() < height() * followMargin || at.y() > height() * (1 - followMargin);
    // The first point is centred even when following is off, but the zoom changes only when it is
    // on, and never outwards: a user already at 18 stays there.
    if (index == 0 || (follow_ && nearEdge)) {
        // The first point, or a vehicle about to leave the view: the view moves to it and
        // the layer is drawn anew. A drive starts seen at street level.
        if (index == 0 && follow_)
            zoom_ = std::max(zoom_, liveZoom);
        centre_ = {record.longitude, record.latitude};
        viewMoved();
        return;
    }
    // Only what the new point adds, drawn into the layer as it stands.
    if (!layerDirty_ && !layer_.isNull())
        scene_.drawNewest(layer_);
    update();
}

void MapCanvas::clear() {
    scene_.clear();
    selected_ = -1;
    layerDirty_ = true;
    update();
}

void MapCanvas::setRanges(std::vector<std::vector<LevelRange>> ranges, QStringList bandNames,
                          QString unit, std::vector<float> limits) {
    // The ranges colour the points and fill the legend, so both the layer and the prepared legend
    // have to go.
    scene_.setRanges(std::move(ranges), std::move(bandNames), std::move(unit), std::move(limits));
    overlays_.forgetLegend();
    layerDirty_ = true;
    update();
}

void MapCanvas::setBand(int band) {
    if (!scene_.setBand(band))
        return;
    overlays_.forgetLegend();
    layerDirty_ = true;
    update();
}

void MapCanvas::setVehicleShown(bool shown) {
    vehicleShown_ = shown;
    update();
}

void MapCanvas::setFollow(bool follow) {
    if (follow == follow_)
        return;
    follow_ = follow;
    // Switching on jumps to the newest record at once instead of waiting for the next live point;
    // the zoom is left alone.
    if (follow_ && !records().empty()) {
        centre_ = {records().back().longitude, records().back().latitude};
        viewMoved();
    }
    emit followChanged(follow_);
}

void MapCanvas::setView(LonLat centre, int zoom) {
    centre_ = {WebMercator::wrapLongitude(centre.longitude),
               WebMercator::clampLatitude(centre.latitude)};
    zoom_ = std::clamp(zoom, minimumZoom, maximumZoom);
    viewMoved();
}

void MapCanvas::zoomBy(int steps) {
    zoomAbout(steps, QPointF(width() / 2.0, height() / 2.0));
}

void MapCanvas::fitToSurvey() {
    // With nothing to fit, centre and zoom stay as they are, but the map is still redrawn and
    // viewChanged sent.
    if (records().empty()) {
        viewMoved();
        return;
    }
    std::vector<LonLat> places;
    places.reserve(records().size());
    for (const MapRecord& r : records())
        places.push_back({r.longitude, r.latitude});
    const MapView view = MapView::fitting(places, std::max(width(), 160), std::max(height(), 120),
                                          24.0, minimumZoom, maximumZoom - 2);
    centre_ = view.centre;
    // The zoom is rounded down, as 13.8 to 13: rounding up would enlarge the map beyond the fitted
    // size and could push outer points off the canvas.
    zoom_ = std::clamp(int(std::floor(view.zoom)), minimumZoom, maximumZoom);
    viewMoved();
}

void MapCanvas::setSelected(int index) {
    // An index outside the records means no selection, just as -1 does. No signal is sent from
    // here; a click sends its own. The ring is an overlay, so the layer stays valid.
    if (index < -1 || index >= int(records().size()))
        index = -1;
    selected_ = index;
    update();
}

MapScene::View MapCanvas::view() const {
    return MapScene::View::around(centre_, zoom_, std::max(width(), 1), std::max(height(), 1),
                                  devicePixelRatioF());
}

QPointF MapCanvas::screenPosition(int index) const {
    return scene_.screenPosition(index, view());
}

int MapCanvas::recordAt(QPointF position) {
    // The scene searches the points as last placed, so a pending view change must be applied
    // before the lookup. This is why the method is not const.
    if (layerDirty_)
        refreshLayer();
    return scene_.recordAt(position);
}

int MapCanvas::drawnPoints() {
    if (layerDirty_)
        refreshLayer();
    return scene_.drawnPoints();
}

void MapCanvas::zoomAbout(int steps, QPointF anchor) {
    // Cleared before the limit check, so even a zoom request that changes nothing ends the
    // automatic refitting on resize.
    fitWanted_ = false;
    const int zoom = std::clamp(zoom_ + steps, minimumZoom, maximumZoom);
    if (zoom == zoom_)
        return;
    // The place under the anchor stays under it.
    const MapScene::View now = view();
    const LonLat under =
        WebMercator::toLonLat({now.originX + anchor.x(), now.originY + anchor.y()}, double(zoom_));
    const WorldPixel after = WebMercator::toWorld(under, zoom);
    // If the anchored place lies at world x 50000 after the zoom and the anchor is at 700 in a
    // 1000 pixel wide view, the middle becomes 49800; the place is then 200 right of centre, at
    // 700 again. The old zoom_ is needed up to here, so it is replaced only afterwards.
    const WorldPixel middle{after.x - anchor.x() + width() / 2.0,
                            after.y - anchor.y() + height() / 2.0};
    zoom_ = zoom;
    centre_ = WebMercator::toLonLat(middle, zoom_);
    centre_.longitude = WebMercator::wrapLongitude(centre_.longitude);
    viewMoved();
}

void MapCanvas::panBy(QPointF delta) {
    fitWanted_ = false;
    const WorldPixel middle = WebMercator::toWorld(centre_, zoom_);
    // The delta is how far the picture moves, so the centre goes the other way: dragging 30 pixels
    // right moves it 30 pixels west. Following is not touched here; callers switch it off
    // themselves.
    centre_ = WebMercator::toLonLat({middle.x - delta.x(), middle.y - delta.y()}, zoom_);
    centre_.longitude = WebMercator::wrapLongitude(centre_.longitude);
    centre_.latitude = WebMercator::clampLatitude(centre_.latitude);
    viewMoved();
}

void MapCanvas::viewMoved() {
    // Call this after centre_ and zoom_ are final, since directly connected listeners read them
    // during the signal. The redraw waits for the next paint, so several moves in a row can share
    // one.
    layerDirty_ = true;
    update();
    emit viewChanged();
}

void MapCanvas::refreshLayer() {
    const MapScene::View at = view();
    const QSize size(at.width, at.height);
    // The image is sized in device pixels, 1600 by 1200 for an 800 by 600 canvas at ratio 2, while
    // its ratio lets the painting code keep using canvas coordinates.
    if (layer_.size() != size * at.ratio || layer_.devicePixelRatio() != at.ratio) {
        layer_ = QImage(size * at.ratio, QImage::Format_RGB32);
        layer_.setDevicePixelRatio(at.ratio);
    }
    // Lowered before drawing, because drawBase asks for tiles: should one be announced during that
    // call, the flag it raises survives and brings another redraw.
    layerDirty_ = false;
    scene_.place(at);
    {
        // The block ends this painter before the scene draws into the same image, as a QImage
        // takes one active painter at a time.
        QPainter painter(&layer_);
        drawBase(painter);
    }
    scene_.draw(layer_);
}

void MapCanvas::render(QPainter& painter) {
    if (layerDirty_)
        refreshLayer();
    painter.drawImage(QPointF(0, 0), layer_);
    drawOverlays(painter);
}

void MapCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    render(painter);
}

void MapCanvas::drawBase(QPainter& painter) {
    painter.fillRect(rect(), landColour);
    // The grid lies under the tiles, so it shows where tiles are absent or still on their way.
    drawGrid(painter);
    if (!tiles_ || tiles_->maximumZoom() < tiles_->minimumZoom())
        return;
    // Beyond the source's deepest level its tiles are drawn larger; further out than its
    // highest level (a file made for one town) that level's tiles are drawn smaller, while
    // the view needs few enough of them.
    const int tileZoom = std::clamp(zoom_, tiles_->minimumZoom(), tiles_->maximumZoom());
    // At zoom 18 with a deepest level of 16 the scale is 4, and a quarter of the view's width in
    // tile pixels is enough. At zoom 8 with a highest level of 10 it is 0.25, and four times the
    // width is needed.
    const double scale = std::exp2(zoom_ - tileZoom);
    const TileRange range =
        TileGrid::covering(centre_, tileZoom, width() / scale, height() / scale);
    const std::vector<TileId> tiles = range.tiles();
    if (scale < 1.0 && tiles.size() > mostSmallTiles)
        return;
    const MapScene::View o = view();
    const double side = WebMercator::tileSize * scale;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale != 1.0);
    for (const TileId& unwrapped : tiles) {
        // Past the date line the column is wrapped to find the tile, while the unwrapped one
        // places it, so the picture continues across the line.
        const TileId id{unwrapped.zoom, TileGrid::wrapColumn(unwrapped.x, unwrapped.zoom),
                        unwrapped.y};
        const QImage image = tiles_->tile(id);
        if (image.isNull()) {
            // The gap is filled later: the source's tileArrived marks the layer stale and this
            // method runs again.
            tiles_->request(id);
            continue;
        }
        painter.drawImage(
            QRectF(unwrapped.x * side - o.originX, unwrapped.y * side - o.originY, side, side),
            image);
    }
}

void MapCanvas::drawGrid(QPainter& painter) const {
    const MapScene::View o = view();
    const LonLat topLeft = WebMercator::toLonLat({o.originX, o.originY}, zoom_);
    const LonLat bottomRight =
        WebMercator::toLonLat({o.originX + width(), o.originY + height()}, zoom_);
    const double pixelsPerDegree = WebMercator::worldSize(zoom_) / 360.0;
    // The step is measured along longitude. Mercator stretches latitude away from the equator, so
    // the horizontal lines are at least as far apart.
    const double step = gridStep(pixelsPerDegree, 90.0);
    painter.setPen(gridTextColour);
    QFont font = painter.font();
    font.setPointSizeF(7.5);
    painter.setFont(font);
    const auto x = [&](double longitude) {
        return WebMercator::toWorld({longitude, 0.0}, zoom_).x - o.originX;
    };
    const auto y = [&](double latitude) {
        return WebMercator::toWorld({0.0, latitude}, zoom_).y - o.originY;
    };
    // Starts at the first multiple of the step inside the view: a left edge at 12.3 with step 0.5
    // gives 12.5.
    for (double lon = std::ceil(topLeft.longitude / step) * step; lon <= bottomRight.longitude;
         lon += step) {
        // Straight lines a pixel wide as rectangles: far cheaper than stroking them.
        painter.fillRect(QRectF(std::floor(x(lon)), 0, 1, height()), gridColour);
        painter.drawText(QPointF(x(lon) + 3, height() - 4), degreesText(lon, step));
    }
    for (double lat = std::ceil(bottomRight.latitude / step) * step; lat <= topLeft.latitude;
         lat += step) {
        painter.fillRect(QRectF(0, std::floor(y(lat)), width(), 1), gridColour);
        painter.drawText(QPointF(3, y(lat) - 3), degreesText(lat, step));
    }
}

void MapCanvas::drawOverlays(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    if (selected_ >= 0 && selected_ < int(records().size())) {
        const QPointF at = screenPosition(selected_);
        painter.setBrush(Qt::NoBrush);
        // The white ring is 4 wide and the black one 2 on the same radius, leaving a white rim on
        // both sides that keeps the mark visible on dark and light ground.
        painter.setPen(QPen(Qt::white, 4.0));
        painter.drawEllipse(at, 8.0, 8.0);
        painter.setPen(QPen(Qt::black, 2.0));
        painter.drawEllipse(at, 8.0, 8.0);
    }
    if (vehicleShown_ && !records().empty()) {
        const QPointF at = screenPosition(int(records().size()) - 1);
        painter.setPen(QPen(Qt::white, 2.0));
        painter.setBrush(QColor(0x10, 0x10, 0x10));
        painter.drawEllipse(at, 6.0, 6.0);
        painter.setBrush(QColor(0x2B, 0x8C, 0xFF));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(at, 3.0, 3.0);
    }
    overlays_.drawLegend(painter, width(), scene_, devicePixelRatioF());
    MapOverlays::drawScaleBar(painter, WebMercator::metresPerPixel(centre_.latitude, zoom_),
                              height());
    MapOverlays::drawAttribution(painter, tiles_ ? tiles_->attribution() : QString(), width(),
                                 height());
}

void MapCanvas::resizeEvent(QResizeEvent*) {
    layerDirty_ = true;
    if (fitWanted_)
        fitToSurvey();
}

void MapCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    dragging_ = false;
    pressedAt_ = event->pos();
    lastDragAt_ = event->pos();
}

void MapCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_)
        return;
    // A move of (2, 1) still counts as a click, while (2, 2) starts a drag. Once dragging, small
    // moves count too, and the first step covers the whole way from the press.
    if (!dragging_ && (event->pos() - pressedAt_).manhattanLength() < 4)
        return;
    dragging_ = true;
    panBy(QPointF(event->pos()) - lastDragAt_);
    lastDragAt_ = event->pos();
    // The user looks elsewhere: the view no longer chases the vehicle.
    setFollow(false);
}

void MapCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    if (dragging_)
        return;
    // A click on empty ground gives -1, which clears the selection and is also signalled. In a
    // double click the second release stops above, since mouseDoubleClickEvent does not set
    // pressed_.
    const int index = recordAt(event->pos());
    setSelected(index);
    emit pointSelected(index);
}

void MapCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    zoomAbout(1, event->pos());
}

void MapCanvas::wheelEvent(QWheelEvent* event) {
    // Qt reports 120 for one notch of an ordinary wheel, so 240 zooms in two levels and -120 zooms
    // out one.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0)
        return;
#if QT_VERSION >= QT_VERSION_CHECK(5, 14, 0)
    const QPointF at = event->position();
#else
    const QPointF at = event->pos();
#endif
    zoomAbout(steps, at);
    event->accept();
}

void MapCanvas::changeEvent(QEvent* event) {
    // The legend's texts are the program's language's.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::FontChange) {
        overlays_.forgetLegend();
        update();
    }
    QWidget::changeEvent(event);
}

void MapCanvas::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomBy(1);
        break;
    case Qt::Key_Minus:
        zoomBy(-1);
        break;
    case Qt::Key_Left:
        // The picture moves right by a quarter of the width, so the view travels left, as the key
        // says; the other arrows work alike.
        panBy({width() / 4.0, 0});
        setFollow(false);
        break;
    case Qt::Key_Right:
        panBy({-width() / 4.0, 0});
        setFollow(false);
        break;
    case Qt::Key_Up:
        panBy({0, height() / 4.0});
        setFollow(false);
        break;
    case Qt::Key_Down:
        panBy({0, -height() / 4.0});
        setFollow(false);
        break;
    default:
        // Passing other keys on lets Qt offer them to the parent widget.
        QWidget::keyPressEvent(event);
    }
}

} // namespace kestrova
