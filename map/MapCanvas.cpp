#include "MapCanvas.h"

#include "PixelLevel.h"
#include "ScaleBar.h"
#include "SurveyRecords.h"
#include "TileGrid.h"
#include "TileSource.h"

#include <QCoreApplication>
#include <QEvent>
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
const QColor unclassifiedColour{QLatin1String(unclassifiedRgb)};
constexpr int dotRadius = 4;
// Beyond this many points in view the dots are drawn as small squares written straight into
// the layer: a dense overview reads the same and is drawn many times faster.
constexpr std::size_t denseDots = 20000;
constexpr int squareRadius = 1;
// A fill at least this light (HSL) does not show on white by itself and is drawn with an edge.
constexpr double paleLightness = 0.85;
// Below the base map's highest level its tiles are drawn smaller, as long as the view needs
// at most this many: well under the tiles kept in memory (see TileSource), so the view's
// tiles are never pushed out by each other and asked for again and again.
constexpr std::size_t mostSmallTiles = 96;
// A vertex of the route closer than this (in pixels) to the last one drawn adds nothing.
constexpr float routeStep = 2.0f;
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
    records_ = std::move(records);
    placed_.clear();
    placed_.reserve(records_.size());
    segmentStarts_.clear();
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const MapRecord& r = records_[i];
        const WorldPixel w = WebMercator::toWorld({r.longitude, r.latitude}, 0.0);
        placed_.push_back({w.x, w.y});
        if (i == 0 || r.segment != records_[i - 1].segment)
            segmentStarts_.push_back(std::uint32_t(i));
    }
    takeBandValues();
    selected_ = -1;
    fitToSurvey();
    fitWanted_ = true;
}

void MapCanvas::appendRecord(const MapRecord& record) {
    const WorldPixel w = WebMercator::toWorld({record.longitude, record.latitude}, 0.0);
    if (records_.empty() || records_.back().segment != record.segment)
        segmentStarts_.push_back(std::uint32_t(records_.size()));
    records_.push_back(record);
    placed_.push_back({w.x, w.y});
    bandValues_.push_back(record.values[std::size_t(band_)]);
    bandRanges_.push_back(rangeSlot(bandValues_.back()));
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
    // A zoom level made before keeps every pixel's best only with the new point among them.
    for (auto& made : levels_)
        if (!made.second.empty())
            made.second.push_back(std::uint32_t(index));
    if (!layerDirty_ && !layer_.isNull()) {
        // Only what the new point adds: its line from the point before and its dot, drawn
        // into the layer if it is its pixel's highest value.
        candidates_.push_back(std::uint32_t(index));
        screen_.push_back({float(at.x()), float(at.y()), bandValues_.back()});
        const std::uint32_t added = std::uint32_t(screen_.size() - 1);
        const bool drawn = thinning_.add(added, screen_.back());
        {
            QPainter painter(&layer_);
            painter.setRenderHint(QPainter::Antialiasing);
            // Where points crowd their dots hide the route.
            if (!crowded_)
                drawRoute(painter, index - 1, index + 1);
            if (!denseDots_ && drawn)
                drawDot(painter, added);
        }
        if (denseDots_ && drawn)
            drawSquares(&added, 1);
    }
    update();
}

void MapCanvas::clear() {
    records_.clear();
    placed_.clear();
    bandValues_.clear();
    bandRanges_.clear();
    segmentStarts_.clear();
    candidates_.clear();
    levels_.clear();
    selected_ = -1;
    layerDirty_ = true;
    update();
}

void MapCanvas::setRanges(std::vector<std::vector<LevelRange>> ranges, QStringList bandNames,
                          QString unit, std::vector<float> limits) {
    ranges_ = std::move(ranges);
    bandNames_ = std::move(bandNames);
    unit_ = std::move(unit);
    limits_ = std::move(limits);
    if (band_ >= int(ranges_.size()))
        band_ = 0;
    makeDots();
    takeBandValues();
    legend_ = QImage();
    layerDirty_ = true;
    update();
}

const std::vector<std::uint32_t>* MapCanvas::level(int zoom) {
    // Below this many points every redraw is quick without.
    constexpr std::size_t worthALevel = 50000;
    if (records_.size() < worthALevel)
        return nullptr;
    auto found = levels_.find(zoom);
    if (found == levels_.end()) {
        std::vector<std::uint32_t> made =
            pixelLevel(placed_.data(), bandValues_.data(), placed_.size(), zoom);
        // A level that keeps most points saves nothing: noted as such.
        if (made.size() > records_.size() / 2)
            made.clear();
        found = levels_.emplace(zoom, std::move(made)).first;
    }
    return found->second.empty() ? nullptr : &found->second;
}

void MapCanvas::takeBandValues() {
    // The chosen band's values and ranges side by side: every redraw reads them all. The
    // zoom levels are the band's too.
    levels_.clear();
    bandValues_.resize(records_.size());
    bandRanges_.resize(records_.size());
    for (std::size_t i = 0; i < records_.size(); ++i) {
        bandValues_[i] = records_[i].values[std::size_t(band_)];
        bandRanges_[i] = rangeSlot(bandValues_[i]);
    }
}

std::uint8_t MapCanvas::rangeSlot(float value) const {
    const int range = rangeOf(value);
    // The last dot is the unclassified one.
    return std::uint8_t(range < 0 ? int(dots_.size()) - 1 : range);
}

void MapCanvas::setBand(int band) {
    if (band < 0 || band >= int(ranges_.size()) || band == band_)
        return;
    band_ = band;
    makeDots();
    takeBandValues();
    legend_ = QImage();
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

QColor MapCanvas::edgeOf(const QColor& fill) {
    if (!fill.isValid() || fill.lightnessF() < paleLightness)
        return {};
    return fill.darker(170);
}

void MapCanvas::makeDots() {
    rangeColours_.clear();
    if (band_ < int(ranges_.size()))
        for (const LevelRange& range : ranges_[std::size_t(band_)]) {
            const QColor colour(QString::fromStdString(rgbColour(range.colour)));
            rangeColours_.push_back(colour.isValid() ? colour : unclassifiedColour);
        }
    // One image per colour, stamped for every point: far quicker than drawing ellipses. Dots
    // that overlap their neighbours go without an outline, which would darken the line they
    // form; only a pale fill keeps an edge of its own shade, so it still shows on white.
    dots_.clear();
    plainDots_.clear();
    const qreal ratio = devicePixelRatioF();
    const int side = 2 * dotRadius + 1;
    std::vector<QColor> colours = rangeColours_;
    colours.push_back(unclassifiedColour);
    for (const QColor& colour : colours)
        for (std::vector<QImage>* set : {&dots_, &plainDots_}) {
            QImage dot(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
            dot.setDevicePixelRatio(ratio);
            dot.fill(Qt::transparent);
            QPainter painter(&dot);
            painter.setRenderHint(QPainter::Antialiasing);
            const QColor edge = edgeOf(colour);
            if (set == &dots_)
                painter.setPen(QPen(QColor(0x30, 0x30, 0x30, 200), 1.0));
            else if (edge.isValid())
                painter.setPen(QPen(edge, 1.0));
            else
                painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawEllipse(QPointF(side / 2.0, side / 2.0), dotRadius - 0.5, dotRadius - 0.5);
            set->push_back(dot);
        }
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
    // A whole pixel: the screen's pixels then lie on the zoom level's grid (see level()).
    const WorldPixel middle = WebMercator::toWorld(centre_, zoom_);
    return {std::floor(middle.x - width() / 2.0), std::floor(middle.y - height() / 2.0)};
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
    for (std::uint32_t k : thinning_.kept()) {
        const ScreenPoint& p = screen_[k];
        const double dx = p.x - position.x(), dy = p.y - position.y();
        const double d = dx * dx + dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = int(candidates_[k]);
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
        layer_ = QImage(size * ratio, QImage::Format_RGB32);
        layer_.setDevicePixelRatio(ratio);
    }
    layerDirty_ = false;

    // What can show: every record, or at a zoom where a large survey crowds, the few its
    // level keeps (the same points are drawn either way).
    const std::size_t count = placed_.size();
    const std::vector<std::uint32_t>* crowded = level(zoom_);
    levelUsed_ = crowded != nullptr;
    if (crowded) {
        candidates_ = *crowded;
    } else {
        candidates_.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            candidates_[i] = std::uint32_t(i);
    }
    // Positions on screen, from the places projected once: a pass over contiguous arrays.
    const std::size_t candidates = candidates_.size();
    screen_.resize(candidates);
    const double scale = std::exp2(zoom_);
    const QPointF o = origin();
    const double ox = o.x(), oy = o.y();
    const Placed* placed = placed_.data();
    const float* values = bandValues_.data();
    const std::uint32_t* which = candidates_.data();
    ScreenPoint* screen = screen_.data();
    const float right = float(size.width()), bottom = float(size.height());
    // How many points lie on the canvas, and how many of them lie so near the one before
    // that their dots overlap.
    std::size_t inView = 0, overlapping = 0;
    const float near = 2.0f * dotRadius;
    ScreenPoint last{-1e9f, -1e9f, 0.0f};
    for (std::size_t k = 0; k < candidates; ++k) {
        const std::uint32_t i = which[k];
        const ScreenPoint p{float(placed[i].x * scale - ox), float(placed[i].y * scale - oy),
                            values[i]};
        screen[k] = p;
        const bool shown = p.x >= 0.0f && p.x < right && p.y >= 0.0f && p.y < bottom;
        inView += shown ? 1 : 0;
        overlapping +=
            shown && std::abs(p.x - last.x) < near && std::abs(p.y - last.y) < near ? 1 : 0;
        last = p;
    }
    thinning_.thin(screen_, size.width(), size.height());

    // Low ranges first, so the highest levels lie on top: the points drawn, ordered by
    // range (a counting sort).
    const std::vector<std::uint32_t>& kept = thinning_.kept();
    std::vector<std::uint32_t> firstOfRange(dots_.size() + 1, 0);
    for (std::uint32_t k : kept)
        ++firstOfRange[bandRanges_[which[k]] + 1u];
    for (std::size_t r = 1; r < firstOfRange.size(); ++r)
        firstOfRange[r] += firstOfRange[r - 1];
    drawOrder_.resize(kept.size());
    {
        std::vector<std::uint32_t> next(firstOfRange.begin(), firstOfRange.end() - 1);
        for (std::uint32_t k : kept)
            drawOrder_[next[bandRanges_[which[k]]]++] = k;
    }
    denseDots_ = kept.size() > denseDots;
    {
        QPainter painter(&layer_);
        drawBase(painter);
        painter.setRenderHint(QPainter::Antialiasing);
        // Where most dots overlap the one before, they cover the route whole: it is drawn
        // only where they stand apart.
        crowded_ = levelUsed_ || 2 * overlapping > inView;
        if (!denseDots_ && !crowded_)
            drawRoute(painter, 0, count);
        if (!denseDots_)
            for (std::uint32_t k : drawOrder_)
                drawDot(painter, k);
    }
    if (denseDots_)
        drawSquares(drawOrder_.data(), drawOrder_.size());
}

void MapCanvas::drawRoute(QPainter& painter, std::size_t from, std::size_t to) const {
    // A hairline: a wider pen's joins cost far more than the whole rest of a redraw.
    QPen pen(routeColour, 0.0);
    pen.setCosmetic(true);
    painter.setPen(pen);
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
    auto nextStart = std::upper_bound(segmentStarts_.begin(), segmentStarts_.end(), from);
    int lastSide = 0;
    float lastX = 0.0f, lastY = 0.0f;
    for (std::size_t i = from; i < to; ++i) {
        const bool startsLine = nextStart != segmentStarts_.end() && *nextStart == i;
        if (startsLine)
            ++nextStart;
        const ScreenPoint& p = screen_[i];
        const int side = outside(p);
        if (startsLine || (!line.isEmpty() && (side & lastSide) != 0))
            flush();
        lastSide = side;
        const bool endsLine =
            i + 1 == to || (nextStart != segmentStarts_.end() && *nextStart == i + 1);
        if (!line.isEmpty() && !endsLine && std::abs(p.x - lastX) < routeStep &&
            std::abs(p.y - lastY) < routeStep)
            continue;
        line << QPointF(p.x, p.y);
        lastX = p.x;
        lastY = p.y;
    }
    flush();
}

void MapCanvas::drawDot(QPainter& painter, std::size_t index) const {
    const ScreenPoint& p = screen_[index];
    painter.drawImage(
        QPointF(std::floor(p.x) - dotRadius, std::floor(p.y) - dotRadius),
        (crowded_
             ? plainDots_
             : dots_)[std::min<std::size_t>(bandRanges_[candidates_[index]], dots_.size() - 1)]);
}

void MapCanvas::drawSquares(const std::uint32_t* indexes, std::size_t count) {
    QRgb colours[256], edges[256];
    bool edged[256];
    for (std::size_t slot = 0; slot < 256; ++slot) {
        const QColor fill = slot < rangeColours_.size() ? rangeColours_[slot] : unclassifiedColour;
        const QColor edge = edgeOf(fill);
        colours[slot] = fill.rgb();
        edges[slot] = edge.rgb();
        edged[slot] = edge.isValid();
    }
    const qreal ratio = layer_.devicePixelRatio();
    const int half = int(std::ceil(squareRadius * ratio));
    const int width = layer_.width(), height = layer_.height();
    // Straight into the pixels (the layer is never shared, so bits() copies nothing).
    uchar* const bits = layer_.bits();
    const qsizetype stride = layer_.bytesPerLine();
    const ScreenPoint* const screen = screen_.data();
    const std::uint8_t* const ranges = bandRanges_.data();
    const std::uint32_t* const which = candidates_.data();
    const int edgeWidth = std::max(1, int(ratio));
    const auto square = [&](int cx, int cy, int reach, QRgb colour) {
        const int left = std::max(cx - reach, 0), right = std::min(cx + reach, width - 1);
        const int top = std::max(cy - reach, 0), bottom = std::min(cy + reach, height - 1);
        for (int y = top; y <= bottom; ++y) {
            auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
            for (int x = left; x <= right; ++x)
                line[x] = colour;
        }
    };
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t index = indexes[k];
        const std::uint8_t slot = ranges[which[index]];
        // Points drawn lie on the canvas: their coordinates are not negative, and the
        // conversion is the floor.
        const int cx = int(screen[index].x * float(ratio));
        const int cy = int(screen[index].y * float(ratio));
        // A pale square gets a ring of its edge around it; the higher ranges, drawn later,
        // cover the ring where they touch.
        if (edged[slot])
            square(cx, cy, half + edgeWidth, edges[slot]);
        square(cx, cy, half, colours[slot]);
    }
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
    drawGrid(painter);
    if (!tiles_ || tiles_->maximumZoom() < tiles_->minimumZoom())
        return;
    // Beyond the source's deepest level its tiles are drawn larger; further out than its
    // highest level (a file made for one town) that level's tiles are drawn smaller, while
    // the view needs few enough of them.
    const int tileZoom = std::clamp(zoom_, tiles_->minimumZoom(), tiles_->maximumZoom());
    const double scale = std::exp2(zoom_ - tileZoom);
    const TileRange range =
        TileGrid::covering(centre_, tileZoom, width() / scale, height() / scale);
    const std::vector<TileId> tiles = range.tiles();
    if (scale < 1.0 && tiles.size() > mostSmallTiles)
        return;
    const QPointF o = origin();
    const double side = WebMercator::tileSize * scale;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale != 1.0);
    for (const TileId& unwrapped : tiles) {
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
    painter.setPen(gridTextColour);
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
    const QString name = band_ < bandNames_.size() ? bandNames_[band_] : QString();
    const bool limited = band_ < int(limits_.size()) && std::isfinite(limits_[std::size_t(band_)]);
    QStringList texts{
        limited
            ? QCoreApplication::translate("MapCanvas", "%1 – limit %2 %3")
                  .arg(name, QString::number(double(limits_[std::size_t(band_)]), 'g', 6), unit_)
                  .trimmed()
            : name};
    for (auto r = ranges.rbegin(); r != ranges.rend(); ++r)
        texts << QString::fromStdString(r->folderName);
    // The live values turn red at the limit; the map, like the KML map, keeps a value equal
    // to it in the range below.
    if (limited)
        texts << QCoreApplication::translate(
            "MapCanvas", "A value equal to the limit is in the range below it.");
    return texts;
}

void MapCanvas::drawLegend(QPainter& painter) const {
    // Drawn once per band and ranges: its texts would cost more than the rest of a paint.
    if (legend_.isNull())
        legend_ = legendImage(painter.font());
    if (!legend_.isNull())
        painter.drawImage(QPointF(width() - legend_.width() / legend_.devicePixelRatio() - 8, 8),
                          legend_);
}

QImage MapCanvas::legendImage(QFont font) const {
    const QStringList texts = legendTexts();
    if (texts.isEmpty())
        return {};
    font.setPointSizeF(8.0);
    const QFontMetrics metrics(font);
    const int row = metrics.height() + 2;
    const int swatch = row - 4;
    // The title and the ranges, each on a swatch's row; what follows them is a note,
    // wrapped to the width they take.
    const int ranged = std::min(int(texts.size()), int(rangeColours_.size()) + 1);
    int textWidth = 0;
    for (int i = 0; i < ranged; ++i)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(texts[i]));
    const int noteWidth = textWidth + swatch + 6;
    std::vector<QRect> notes;
    int noteHeight = 0;
    for (int i = ranged; i < texts.size(); ++i) {
        notes.push_back(metrics.boundingRect(QRect(0, 0, noteWidth, 10000),
                                             Qt::TextWordWrap | Qt::AlignLeft, texts[i]));
        noteHeight += notes.back().height() + 2;
    }
    const QRect box(0, 0, textWidth + swatch + 18, row * ranged + noteHeight + 8);
    const qreal ratio = devicePixelRatioF();
    QImage image(box.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 0, 60));
    painter.setBrush(QColor(255, 255, 255, 225));
    painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.setPen(Qt::black);
    painter.drawText(QRect(6, 4, textWidth + swatch + 6, row), Qt::AlignLeft | Qt::AlignVCenter,
                     texts.first());
    // The highest range at the top, as levels are read on a scale.
    for (int i = 1; i < ranged; ++i) {
        const std::size_t range = rangeColours_.size() - std::size_t(i);
        const int top = 4 + row * i;
        painter.setPen(QColor(0x30, 0x30, 0x30));
        painter.setBrush(rangeColours_[range]);
        painter.drawRect(QRect(6, top + 2, swatch, swatch));
        painter.drawText(QRect(12 + swatch, top, textWidth + 4, row),
                         Qt::AlignLeft | Qt::AlignVCenter, texts[i]);
    }
    int top = 4 + row * ranged + 2;
    painter.setPen(QColor(0x30, 0x30, 0x30));
    for (std::size_t n = 0; n < notes.size(); ++n) {
        painter.drawText(QRect(6, top, noteWidth, notes[n].height()),
                         Qt::TextWordWrap | Qt::AlignLeft, texts[ranged + int(n)]);
        top += notes[n].height() + 2;
    }
    return image;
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
    // A long credit is cut in its middle, leaving the scale bar its corner.
    const QString shown =
        metrics.elidedText(credit, Qt::ElideMiddle, std::max(width() / 2, width() - 160) - 8);
    const QRect text = metrics.boundingRect(shown).adjusted(-4, -1, 4, 1);
    const QRect box(width() - text.width(), height() - text.height(), text.width(), text.height());
    painter.fillRect(box, QColor(255, 255, 255, 200));
    painter.setPen(QColor(0x33, 0x33, 0x33));
    painter.drawText(box, Qt::AlignCenter, shown);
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

void MapCanvas::changeEvent(QEvent* event) {
    // The legend's texts are the program's language's.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::FontChange) {
        legend_ = QImage();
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
