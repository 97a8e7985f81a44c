#include "MapCanvas.h"

#include "ScaleBar.h"
#include "SurveyRecords.h"
#include "TileGrid.h"
#include "TileSource.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

const QColor landColour(0xEC, 0xEA, 0xE4);
const QColor gridColour(0xC8, 0xC4, 0xBA);
const QColor gridTextColour(0x80, 0x7C, 0x74);
const QColor routeColour(0x1F, 0x4E, 0x9C);
const QColor unclassifiedColour(0x9A, 0xA0, 0xA6);
constexpr int dotRadius = 4;
constexpr int pickRadius = 8;
// The vehicle is followed once it comes this close (in parts of the view) to an edge.
constexpr double followMargin = 0.2;
// The zoom a live drive starts at: streets and blocks, a few metres a pixel.
constexpr int liveZoom = 16;

// Degrees between grid lines: the finest 1-2-5 step that leaves lines at least this far apart.
double gridStep(double pixelsPerDegree, double leastPixels) {
    for (double step :
         {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 30.0})
        if (step * pixelsPerDegree >= leastPixels)
            return step;
    return 45.0;
}

QString degreesText(double degrees, double step) {
    const int decimals = step >= 1.0 ? 0 : step >= 0.1 ? 1 : step >= 0.01 ? 2 : 3;
    return QString::number(degrees, 'f', decimals) + QChar(0x00B0);
}

QString lengthText(double metres) {
    if (metres >= 1000.0)
        return QString::number(metres / 1000.0, 'g', 6) + QStringLiteral(" km");
    return QString::number(metres, 'g', 6) + QStringLiteral(" m");
}

} // namespace

MapCanvas::MapCanvas(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setMinimumSize(160, 120);
    setAttribute(Qt::WA_OpaquePaintEvent);
    makeDots();
}

MapCanvas::~MapCanvas() = default;

void MapCanvas::setTileSource(TileSource* source) {
    if (tiles_)
        disconnect(tiles_, nullptr, this, nullptr);
    tiles_ = source;
    if (tiles_)
        connect(tiles_, &TileSource::tileArrived, this, [this] { update(); });
    update();
}

void MapCanvas::setRecords(std::vector<MapRecord> records) {
    records_ = std::move(records);
    placed_.clear();
    placed_.reserve(records_.size());
    for (const MapRecord& r : records_) {
        const WorldPixel w = WebMercator::toWorld({r.longitude, r.latitude}, 0.0);
        placed_.push_back({w.x, w.y});
    }
    selected_ = -1;
    fitToSurvey();
    fitWanted_ = true;
}

void MapCanvas::appendRecord(const MapRecord& record) {
    const WorldPixel w = WebMercator::toWorld({record.longitude, record.latitude}, 0.0);
    records_.push_back(record);
    placed_.push_back({w.x, w.y});
    const std::size_t index = records_.size() - 1;

    const QPointF at = toScreen(placed_.back());
    const bool nearEdge =
        at.x() < width() * followMargin || at.x() > width() * (1 - followMargin) ||
        at.y() < height() * followMargin || at.y() > height() * (1 - followMargin);
    if (index == 0 || (follow_ && nearEdge)) {
        // The first point, or a vehicle about to leave the view: the view moves to it and
        // the layer is drawn anew. A drive starts seen at street level.
        if (index == 0 && follow_)
            zoom_ = std::max(zoom_, liveZoom);
        centre_ = {record.longitude, record.latitude};
        viewMoved();
        return;
    }
    if (!layerDirty_ && !layer_.isNull()) {
        // Only what the new point adds: its line from the point before and its dot, drawn
        // into the layer if it is its pixel's highest value.
        screen_.push_back({float(at.x()), float(at.y()), record.values[std::size_t(band_)]});
        QPainter painter(&layer_);
        painter.setRenderHint(QPainter::Antialiasing);
        drawRoute(painter, index - 1, index + 1);
        if (thinning_.add(index, screen_.back()))
            drawDot(painter, index);
    }
    update();
}

void MapCanvas::clear() {
    records_.clear();
    placed_.clear();
    selected_ = -1;
    layerDirty_ = true;
    update();
}

void MapCanvas::setRanges(std::vector<std::vector<LevelRange>> ranges, QStringList bandNames,
                          QString unit) {
    ranges_ = std::move(ranges);
    bandNames_ = std::move(bandNames);
    unit_ = std::move(unit);
    if (band_ >= int(ranges_.size()))
        band_ = 0;
    makeDots();
    layerDirty_ = true;
    update();
}

void MapCanvas::setBand(int band) {
    if (band < 0 || band >= int(ranges_.size()) || band == band_)
        return;
    band_ = band;
    makeDots();
    layerDirty_ = true;
    update();
}

int MapCanvas::rangeOf(float value) const {
    if (band_ >= int(ranges_.size()) || ranges_[std::size_t(band_)].empty())
        return -1;
    return int(rangeIndex(value, ranges_[std::size_t(band_)]));
}

QColor MapCanvas::colourOf(float value) const {
    const int range = rangeOf(value);
    return range < 0 ? unclassifiedColour : rangeColours_[std::size_t(range)];
}

void MapCanvas::makeDots() {
    rangeColours_.clear();
    if (band_ < int(ranges_.size()))
        for (const LevelRange& range : ranges_[std::size_t(band_)]) {
            const QColor colour(QString::fromStdString(rgbColour(range.colour)));
            rangeColours_.push_back(colour.isValid() ? colour : unclassifiedColour);
        }
    // One image per colour, stamped for every point: far quicker than drawing ellipses.
    dots_.clear();
    const qreal ratio = devicePixelRatioF();
    const int side = 2 * dotRadius + 1;
    std::vector<QColor> colours = rangeColours_;
    colours.push_back(unclassifiedColour);
    for (const QColor& colour : colours) {
        QImage dot(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
        dot.setDevicePixelRatio(ratio);
        dot.fill(Qt::transparent);
        QPainter painter(&dot);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0x30, 0x30, 0x30, 200), 1.0));
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(side / 2.0, side / 2.0), dotRadius - 0.5, dotRadius - 0.5);
        dots_.push_back(dot);
    }
}

const QImage& MapCanvas::dotImage(int range) const {
    return range < 0 || range >= int(dots_.size()) - 1 ? dots_.back() : dots_[std::size_t(range)];
}

void MapCanvas::setVehicleShown(bool shown) {
    vehicleShown_ = shown;
    update();
}

void MapCanvas::setFollow(bool follow) {
    if (follow == follow_)
        return;
    follow_ = follow;
    if (follow_ && !records_.empty()) {
        centre_ = {records_.back().longitude, records_.back().latitude};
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
    if (records_.empty()) {
        viewMoved();
        return;
    }
    std::vector<LonLat> places;
    places.reserve(records_.size());
    for (const MapRecord& r : records_)
        places.push_back({r.longitude, r.latitude});
    const MapView view = MapView::fitting(places, std::max(width(), 160), std::max(height(), 120),
                                          24.0, minimumZoom, maximumZoom - 2);
    centre_ = view.centre;
    zoom_ = std::clamp(int(std::floor(view.zoom)), minimumZoom, maximumZoom);
    viewMoved();
}

void MapCanvas::setSelected(int index) {
    if (index < -1 || index >= int(records_.size()))
        index = -1;
    selected_ = index;
    update();
}

QPointF MapCanvas::origin() const {
    const WorldPixel middle = WebMercator::toWorld(centre_, zoom_);
    return {middle.x - width() / 2.0, middle.y - height() / 2.0};
}

QPointF MapCanvas::toScreen(const Placed& p) const {
    const double scale = std::exp2(zoom_);
    const QPointF o = origin();
    return {p.x * scale - o.x(), p.y * scale - o.y()};
}

QPointF MapCanvas::screenPosition(int index) const {
    if (index < 0 || index >= int(placed_.size()))
        return {};
    return toScreen(placed_[std::size_t(index)]);
}

int MapCanvas::recordAt(QPointF position) {
    if (layerDirty_)
        refreshLayer();
    // Among the points drawn: what the user sees is what can be picked.
    int best = -1;
    double bestDistance = pickRadius * pickRadius + 1.0;
    for (std::uint32_t index : thinning_.kept()) {
        const ScreenPoint& p = screen_[index];
        const double dx = p.x - position.x(), dy = p.y - position.y();
        const double d = dx * dx + dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = int(index);
        }
    }
    return best;
}

int MapCanvas::drawnPoints() {
    if (layerDirty_)
        refreshLayer();
    return int(thinning_.kept().size());
}

QString MapCanvas::detailsText(int index) const {
    if (index < 0 || index >= int(records_.size()))
        return {};
    const MapRecord& r = records_[std::size_t(index)];
    QStringList values;
    for (int b = 0; b < int(ranges_.size()) && b < channelSlots; ++b) {
        const QString name = b < bandNames_.size() ? bandNames_[b] : QString::number(b + 1);
        values << name + QStringLiteral(" ") + QString::number(double(r.values[std::size_t(b)])) +
                      QStringLiteral(" ") + unit_;
    }
    return QString::fromStdString(isoTime(r.time)) + QStringLiteral("  ·  ") +
           QString::number(r.latitude, 'f', 6) + QStringLiteral(", ") +
           QString::number(r.longitude, 'f', 6) + QStringLiteral("  ·  ") +
           values.join(QStringLiteral(", "));
}

void MapCanvas::zoomAbout(int steps, QPointF anchor) {
    fitWanted_ = false;
    const int zoom = std::clamp(zoom_ + steps, minimumZoom, maximumZoom);
    if (zoom == zoom_)
        return;
    // The place under the anchor stays under it.
    const QPointF o = origin();
    const LonLat under =
        WebMercator::toLonLat({o.x() + anchor.x(), o.y() + anchor.y()}, double(zoom_));
    const WorldPixel after = WebMercator::toWorld(under, zoom);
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
    centre_ = WebMercator::toLonLat({middle.x - delta.x(), middle.y - delta.y()}, zoom_);
    centre_.longitude = WebMercator::wrapLongitude(centre_.longitude);
    centre_.latitude = WebMercator::clampLatitude(centre_.latitude);
    viewMoved();
}

void MapCanvas::viewMoved() {
    layerDirty_ = true;
    update();
    emit viewChanged();
}

void MapCanvas::refreshLayer() {
    const qreal ratio = devicePixelRatioF();
    const QSize size = this->size().expandedTo(QSize(1, 1));
    if (layer_.size() != size * ratio || layer_.devicePixelRatio() != ratio) {
        layer_ = QImage(size * ratio, QImage::Format_ARGB32_Premultiplied);
        layer_.setDevicePixelRatio(ratio);
    }
    layer_.fill(Qt::transparent);
    layerDirty_ = false;

    const std::size_t count = placed_.size();
    screen_.resize(count);
    const double scale = std::exp2(zoom_);
    const QPointF o = origin();
    const double ox = o.x(), oy = o.y();
    const std::size_t band = std::size_t(band_);
    for (std::size_t i = 0; i < count; ++i)
        screen_[i] = {float(placed_[i].x * scale - ox), float(placed_[i].y * scale - oy),
                      records_[i].values[band]};
    thinning_.thin(screen_, size.width(), size.height());

    QPainter painter(&layer_);
    painter.setRenderHint(QPainter::Antialiasing);
    drawRoute(painter, 0, count);
    // Low ranges first, so the highest levels lie on top.
    std::vector<std::vector<std::uint32_t>> byRange(dots_.size());
    for (std::uint32_t index : thinning_.kept()) {
        const int range = rangeOf(screen_[index].value);
        byRange[range < 0 ? dots_.size() - 1 : std::size_t(range)].push_back(index);
    }
    for (const std::vector<std::uint32_t>& indexes : byRange)
        for (std::uint32_t index : indexes)
            drawDot(painter, index);
}

void MapCanvas::drawRoute(QPainter& painter, std::size_t from, std::size_t to) const {
    painter.setPen(QPen(routeColour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const float margin = 4.0f;
    const float right = float(width()) + margin, bottom = float(height()) + margin;
    // Which sides of the view a point lies beyond; a line between two points beyond the same
    // side is not drawn, so a zoomed-in view strokes only what it shows.
    const auto outside = [&](const ScreenPoint& p) {
        return (p.x < -margin ? 1 : 0) | (p.x > right ? 2 : 0) | (p.y < -margin ? 4 : 0) |
               (p.y > bottom ? 8 : 0);
    };
    QPolygonF line;
    const auto flush = [&] {
        if (line.size() >= 2)
            painter.drawPolyline(line);
        line.clear();
    };
    int lastSide = 0;
    for (std::size_t i = from; i < to; ++i) {
        const ScreenPoint& p = screen_[i];
        const int side = outside(p);
        if (i > from && records_[i].segment != records_[i - 1].segment)
            flush();
        else if (!line.isEmpty() && (side & lastSide) != 0)
            flush();
        lastSide = side;
        const QPointF q(p.x, p.y);
        // Points within a pixel of the last one drawn add nothing to the line.
        if (!line.isEmpty() && std::abs(line.back().x() - q.x()) < 1.0 &&
            std::abs(line.back().y() - q.y()) < 1.0 && i + 1 < to &&
            records_[i + 1].segment == records_[i].segment)
            continue;
        line << q;
    }
    flush();
}

void MapCanvas::drawDot(QPainter& painter, std::size_t index) const {
    const ScreenPoint& p = screen_[index];
    painter.drawImage(QPointF(std::floor(p.x) - dotRadius, std::floor(p.y) - dotRadius),
                      dotImage(rangeOf(p.value)));
}

void MapCanvas::render(QPainter& painter) {
    if (layerDirty_)
        refreshLayer();
    drawBase(painter);
    painter.drawImage(QPointF(0, 0), layer_);
    drawOverlays(painter);
}

void MapCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    render(painter);
}

void MapCanvas::drawBase(QPainter& painter) {
    painter.fillRect(rect(), landColour);
    drawGrid(painter);
    if (!tiles_ || tiles_->maximumZoom() < tiles_->minimumZoom())
        return;
    // Beyond the source's deepest level its tiles are drawn larger.
    const int tileZoom = std::min(zoom_, tiles_->maximumZoom());
    if (tileZoom < tiles_->minimumZoom())
        return;
    const double scale = std::exp2(zoom_ - tileZoom);
    const TileRange range =
        TileGrid::covering(centre_, tileZoom, width() / scale, height() / scale);
    const QPointF o = origin();
    const double side = WebMercator::tileSize * scale;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale > 1.0);
    for (const TileId& unwrapped : range.tiles()) {
        const TileId id{unwrapped.zoom, TileGrid::wrapColumn(unwrapped.x, unwrapped.zoom),
                        unwrapped.y};
        const QImage image = tiles_->tile(id);
        if (image.isNull()) {
            tiles_->request(id);
            continue;
        }
        painter.drawImage(
            QRectF(unwrapped.x * side - o.x(), unwrapped.y * side - o.y(), side, side), image);
    }
}

void MapCanvas::drawGrid(QPainter& painter) const {
    const QPointF o = origin();
    const LonLat topLeft = WebMercator::toLonLat({o.x(), o.y()}, zoom_);
    const LonLat bottomRight = WebMercator::toLonLat({o.x() + width(), o.y() + height()}, zoom_);
    const double pixelsPerDegree = WebMercator::worldSize(zoom_) / 360.0;
    const double step = gridStep(pixelsPerDegree, 90.0);
    painter.setPen(QPen(gridColour, 1.0));
    QFont font = painter.font();
    font.setPointSizeF(7.5);
    painter.setFont(font);
    const auto x = [&](double longitude) {
        return WebMercator::toWorld({longitude, 0.0}, zoom_).x - o.x();
    };
    const auto y = [&](double latitude) {
        return WebMercator::toWorld({0.0, latitude}, zoom_).y - o.y();
    };
    for (double lon = std::ceil(topLeft.longitude / step) * step; lon <= bottomRight.longitude;
         lon += step) {
        painter.setPen(QPen(gridColour, 1.0));
        painter.drawLine(QPointF(x(lon), 0), QPointF(x(lon), height()));
        painter.setPen(gridTextColour);
        painter.drawText(QPointF(x(lon) + 3, height() - 4), degreesText(lon, step));
    }
    for (double lat = std::ceil(bottomRight.latitude / step) * step; lat <= topLeft.latitude;
         lat += step) {
        painter.setPen(QPen(gridColour, 1.0));
        painter.drawLine(QPointF(0, y(lat)), QPointF(width(), y(lat)));
        painter.setPen(gridTextColour);
        painter.drawText(QPointF(3, y(lat) - 3), degreesText(lat, step));
    }
}

void MapCanvas::drawOverlays(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    if (selected_ >= 0 && selected_ < int(placed_.size())) {
        const QPointF at = toScreen(placed_[std::size_t(selected_)]);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 4.0));
        painter.drawEllipse(at, 8.0, 8.0);
        painter.setPen(QPen(Qt::black, 2.0));
        painter.drawEllipse(at, 8.0, 8.0);
    }
    if (vehicleShown_ && !placed_.empty()) {
        const QPointF at = toScreen(placed_.back());
        painter.setPen(QPen(Qt::white, 2.0));
        painter.setBrush(QColor(0x10, 0x10, 0x10));
        painter.drawEllipse(at, 6.0, 6.0);
        painter.setBrush(QColor(0x2B, 0x8C, 0xFF));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(at, 3.0, 3.0);
    }
    drawLegend(painter);
    drawScaleBar(painter);
    drawAttribution(painter);
}

QStringList MapCanvas::legendTexts() const {
    if (band_ >= int(ranges_.size()) || ranges_[std::size_t(band_)].empty())
        return {};
    const std::vector<LevelRange>& ranges = ranges_[std::size_t(band_)];
    QStringList texts{band_ < bandNames_.size() ? bandNames_[band_] : QString()};
    for (auto r = ranges.rbegin(); r != ranges.rend(); ++r)
        texts << QString::fromStdString(r->folderName);
    return texts;
}

void MapCanvas::drawLegend(QPainter& painter) const {
    const QStringList texts = legendTexts();
    if (texts.isEmpty())
        return;
    QFont font = painter.font();
    font.setPointSizeF(8.0);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int row = metrics.height() + 2;
    const int swatch = row - 4;
    int textWidth = 0;
    for (const QString& text : texts)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(text));
    const int boxWidth = textWidth + swatch + 18;
    const int boxHeight = row * int(texts.size()) + 8;
    const QRect box(width() - boxWidth - 8, 8, boxWidth, boxHeight);
    painter.setPen(QColor(0, 0, 0, 60));
    painter.setBrush(QColor(255, 255, 255, 225));
    painter.drawRoundedRect(box, 4, 4);
    painter.setPen(Qt::black);
    painter.drawText(QRect(box.left() + 6, box.top() + 4, textWidth + swatch + 6, row),
                     Qt::AlignLeft | Qt::AlignVCenter, texts.first());
    // The highest range at the top, as levels are read on a scale.
    for (int i = 1; i < texts.size(); ++i) {
        const std::size_t range = rangeColours_.size() - std::size_t(i);
        const int top = box.top() + 4 + row * i;
        painter.setPen(QColor(0x30, 0x30, 0x30));
        painter.setBrush(rangeColours_[range]);
        painter.drawRect(QRect(box.left() + 6, top + 2, swatch, swatch));
        painter.drawText(QRect(box.left() + 12 + swatch, top, textWidth + 4, row),
                         Qt::AlignLeft | Qt::AlignVCenter, texts[i]);
    }
}

void MapCanvas::drawScaleBar(QPainter& painter) const {
    const ScaleBar bar =
        ScaleBar::fitting(WebMercator::metresPerPixel(centre_.latitude, zoom_), 120.0);
    if (!(bar.pixels > 0.0))
        return;
    QFont font = painter.font();
    font.setPointSizeF(8.0);
    painter.setFont(font);
    const QPointF left(12.0, height() - 22.0);
    const QPointF right = left + QPointF(bar.pixels, 0.0);
    const QString label = lengthText(bar.metres);
    // On a pale box, so neither the grid's labels nor a base map blur it.
    const QFontMetrics metrics(font);
    const QRectF box(left.x() - 6.0, left.y() - 10.0 - metrics.height(),
                     std::max(bar.pixels, double(metrics.horizontalAdvance(label))) + 12.0,
                     metrics.height() + 16.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawRoundedRect(box, 3, 3);
    painter.setPen(QPen(Qt::black, 2.0, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(left, right);
    painter.drawLine(left, left - QPointF(0, 6));
    painter.drawLine(right, right - QPointF(0, 6));
    painter.drawText(left + QPointF(2, -8), label);
}

void MapCanvas::drawAttribution(QPainter& painter) const {
    const QString credit = tiles_ ? tiles_->attribution() : QString();
    if (credit.isEmpty())
        return;
    QFont font = painter.font();
    font.setPointSizeF(7.5);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QRect text = metrics.boundingRect(credit).adjusted(-4, -1, 4, 1);
    const QRect box(width() - text.width(), height() - text.height(), text.width(), text.height());
    painter.fillRect(box, QColor(255, 255, 255, 200));
    painter.setPen(QColor(0x33, 0x33, 0x33));
    painter.drawText(box, Qt::AlignCenter, credit);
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
    const int index = recordAt(event->pos());
    setSelected(index);
    emit pointSelected(index);
}

void MapCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    zoomAbout(1, event->pos());
}

void MapCanvas::wheelEvent(QWheelEvent* event) {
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
        QWidget::keyPressEvent(event);
    }
}

} // namespace kestrova
