#include "MapScene.h"

#include "PixelLevel.h"
#include "SurveyRecords.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kestrova {

namespace {

const QColor routeColour(0x1F, 0x4E, 0x9C);
const QColor unclassifiedColour{QLatin1String(unclassifiedRgb)};
constexpr int dotRadius = MapDots::radius;
// Beyond this many points in view the dots are drawn as small squares written straight into
// the image: a dense overview reads the same and is drawn many times faster.
constexpr std::size_t denseDots = 20000;
// A fill at least this light (HSL) does not show on white by itself and is drawn with an edge.
constexpr double paleLightness = 0.85;
// A vertex of the route closer than this (in pixels) to the last one drawn adds nothing.
constexpr float routeStep = 2.0f;
constexpr int pickRadius = 8;
// Below this many points every redraw is quick without zoom levels.
constexpr std::size_t worthALevel = 50000;

// A screen coordinate as a float in the pixel its exact value lies in. Rounded to the nearest
// float, a value just short of a whole pixel would become that whole number, one pixel on
// from where the zoom levels put the point (they take the pixel of the exact value), and a
// level would then draw another point than thinning every record does. Instead the double's
// low bits, which a float cannot hold, are cut off: rounded toward zero, a coordinate in
// view keeps its pixel, for one bitwise and in the pass over every point.
inline float inPixel(double exact) {
    std::uint64_t bits;
    std::memcpy(&bits, &exact, sizeof bits);
    bits &= ~((std::uint64_t(1) << 29) - 1); // a float's mantissa is 29 bits shorter
    double cut;
    std::memcpy(&cut, &bits, sizeof cut);
    return float(cut);
}

} // namespace

MapScene::MapScene() {
    makeColours();
}

std::vector<MapRecord> MapScene::recordsOf(const LoggedTrack& track) {
    std::vector<MapRecord> records;
    records.reserve(track.records.size());
    int segment = 0;
    for (const MeasurementRecord& r : track.records) {
        if (startsSegment(r)) {
            ++segment;
            continue;
        }
        MapRecord m;
        m.latitude = toDecimalDegrees(r.latitude);
        m.longitude = toDecimalDegrees(r.longitude);
        m.values = r.values;
        m.time = r.gpsTime;
        m.segment = segment;
        records.push_back(m);
    }
    return records;
}

std::vector<std::vector<LevelRange>>
MapScene::rangesOf(const std::string& probeName, FieldUnit unit,
                   const std::array<float, channelSlots>& limits, int bandCount) {
    const float minimum = minimumFieldStrength(probeName);
    const std::string unitText = " " + unitName(unit);
    std::vector<std::vector<LevelRange>> ranges;
    for (int b = 0; b < std::clamp(bandCount, 0, channelSlots); ++b)
        ranges.push_back(bandLevelRanges(defaultColourLevels(), limits[std::size_t(b)], minimum,
                                         unitText, b + 1));
    return ranges;
}

void MapScene::setRecords(std::vector<MapRecord> records) {
    records_ = std::move(records);
    placed_.clear();
    placed_.reserve(records_.size());
    segmentStarts_.clear();
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const MapRecord& r = records_[i];
        placed_.push_back(WebMercator::toWorld({r.longitude, r.latitude}, 0.0));
        if (i == 0 || r.segment != records_[i - 1].segment)
            segmentStarts_.push_back(std::uint32_t(i));
    }
    takeBandValues();
}

std::size_t MapScene::appendRecord(const MapRecord& record) {
    if (records_.empty() || records_.back().segment != record.segment)
        segmentStarts_.push_back(std::uint32_t(records_.size()));
    records_.push_back(record);
    placed_.push_back(WebMercator::toWorld({record.longitude, record.latitude}, 0.0));
    bandValues_.push_back(record.values[std::size_t(band_)]);
    bandRanges_.push_back(rangeSlot(bandValues_.back()));
    const std::size_t index = records_.size() - 1;
    // A zoom level made before keeps every pixel's best only with the new point among them.
    for (auto& made : levels_)
        if (!made.second.empty())
            made.second.push_back(std::uint32_t(index));
    return index;
}

void MapScene::clear() {
    setRecords({});
}

QPointF MapScene::screenPosition(int index, const View& view) const {
    if (index < 0 || index >= int(placed_.size()))
        return {};
    return view.toScreen(placed_[std::size_t(index)]);
}

void MapScene::setRanges(std::vector<std::vector<LevelRange>> ranges, QStringList bandNames,
                         QString unit, std::vector<float> limits) {
    ranges_ = std::move(ranges);
    bandNames_ = std::move(bandNames);
    unit_ = std::move(unit);
    limits_ = std::move(limits);
    if (band_ >= int(ranges_.size()))
        band_ = 0;
    makeColours();
    takeBandValues();
}

bool MapScene::setBand(int band) {
    if (band < 0 || band >= int(ranges_.size()) || band == band_)
        return false;
    band_ = band;
    makeColours();
    takeBandValues();
    return true;
}

int MapScene::rangeOf(float value) const {
    if (band_ >= int(ranges_.size()) || ranges_[std::size_t(band_)].empty())
        return -1;
    return int(rangeIndex(value, ranges_[std::size_t(band_)]));
}

QColor MapScene::colourOf(float value) const {
    const int range = rangeOf(value);
    return range < 0 ? unclassifiedColour : rangeColours_[std::size_t(range)];
}

QColor MapScene::edgeOf(const QColor& fill) {
    if (!fill.isValid() || fill.lightnessF() < paleLightness)
        return {};
    return fill.darker(170);
}

std::vector<std::size_t> MapScene::pointsPerRange() const {
    std::vector<std::size_t> counts(rangeColours_.size(), 0);
    for (const std::uint8_t slot : bandRanges_)
        if (slot < counts.size())
            ++counts[slot];
    return counts;
}

QStringList MapScene::legendTexts() const {
    if (band_ >= int(ranges_.size()) || ranges_[std::size_t(band_)].empty())
        return {};
    const std::vector<LevelRange>& ranges = ranges_[std::size_t(band_)];
    const QString name = band_ < bandNames_.size() ? bandNames_[band_] : QString();
    const bool limited = band_ < int(limits_.size()) && std::isfinite(limits_[std::size_t(band_)]);
    // Translated in the map widget's context, where the texts were first written.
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

QString MapScene::detailsText(int index) const {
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

void MapScene::takeBandValues() {
    // The chosen band's values and ranges side by side: every redraw reads them all. The
    // zoom levels are the band's too.
    levels_.clear();
    forgetPlacing();
    bandValues_.resize(records_.size());
    bandRanges_.resize(records_.size());
    for (std::size_t i = 0; i < records_.size(); ++i) {
        bandValues_[i] = records_[i].values[std::size_t(band_)];
        bandRanges_[i] = rangeSlot(bandValues_[i]);
    }
}

std::uint8_t MapScene::rangeSlot(float value) const {
    const int range = rangeOf(value);
    // The slot after the ranges is the unclassified one.
    return std::uint8_t(range < 0 ? int(rangeColours_.size()) : range);
}

void MapScene::makeColours() {
    rangeColours_.clear();
    if (band_ < int(ranges_.size()))
        for (const LevelRange& range : ranges_[std::size_t(band_)]) {
            const QColor colour(QString::fromStdString(rgbColour(range.colour)));
            rangeColours_.push_back(colour.isValid() ? colour : unclassifiedColour);
        }
}

const std::vector<std::uint32_t>* MapScene::level(int zoom) {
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

void MapScene::makeDots() {
    std::vector<QColor> colours = rangeColours_;
    colours.push_back(unclassifiedColour);
    dots_.make(colours, view_.ratio);
}

void MapScene::forgetPlacing() {
    placing_ = false;
    candidates_.clear();
    screen_.clear();
    drawOrder_.clear();
}

void MapScene::place(const View& view) {
    view_ = view;
    placing_ = true;
    // What can show: every record, or at a zoom where a large survey crowds, the few its
    // level keeps (the same points are drawn either way).
    const std::size_t count = placed_.size();
    const std::vector<std::uint32_t>* crowded = level(view.zoom);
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
    const double scale = std::exp2(view.zoom);
    const double ox = view.originX, oy = view.originY;
    const Placed* placed = placed_.data();
    const float* values = bandValues_.data();
    const std::uint32_t* which = candidates_.data();
    ScreenPoint* screen = screen_.data();
    const int width = std::max(view.width, 1), height = std::max(view.height, 1);
    const float right = float(width), bottom = float(height);
    // How many points lie in view, and how many of them lie so near the one before that
    // their dots overlap.
    std::size_t inView = 0, overlapping = 0;
    const float near = 2.0f * dotRadius;
    ScreenPoint last{-1e9f, -1e9f, 0.0f};
    for (std::size_t k = 0; k < candidates; ++k) {
        const std::uint32_t i = which[k];
        const ScreenPoint p{inPixel(placed[i].x * scale - ox), inPixel(placed[i].y * scale - oy),
                            values[i]};
        screen[k] = p;
        const bool shown = p.x >= 0.0f && p.x < right && p.y >= 0.0f && p.y < bottom;
        inView += shown ? 1 : 0;
        overlapping +=
            shown && std::abs(p.x - last.x) < near && std::abs(p.y - last.y) < near ? 1 : 0;
        last = p;
    }
    thinning_.thin(screen_, width, height);
    // Where most dots overlap the one before, they cover the route whole: it is drawn only
    // where they stand apart.
    crowded_ = levelUsed_ || 2 * overlapping > inView;

    // Low ranges first, so the highest levels lie on top: the points drawn, ordered by
    // range (a counting sort).
    const std::vector<std::uint32_t>& kept = thinning_.kept();
    std::vector<std::uint32_t> firstOfRange(rangeColours_.size() + 2, 0);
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
}

void MapScene::draw(QImage& image) {
    if (!placing_)
        return;
    makeDots();
    if (!denseDots_) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!crowded_)
            drawRoute(painter, 0, screen_.size());
        for (std::uint32_t k : drawOrder_)
            drawDot(painter, k);
        return;
    }
    dots_.drawSquares(image, screen_.data(), candidates_.data(), bandRanges_.data(),
                      drawOrder_.data(), drawOrder_.size());
}

void MapScene::drawNewest(QImage& image) {
    if (!placing_ || records_.empty())
        return;
    makeDots();
    const std::size_t index = records_.size() - 1;
    candidates_.push_back(std::uint32_t(index));
    const QPointF at = view_.toScreen(placed_.back());
    screen_.push_back({inPixel(at.x()), inPixel(at.y()), bandValues_.back()});
    const std::uint32_t added = std::uint32_t(screen_.size() - 1);
    const bool drawn = thinning_.add(added, screen_.back());
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Where points crowd their dots hide the route; without a zoom level in use, screen_
        // counts along the records.
        if (!crowded_ && index > 0)
            drawRoute(painter, index - 1, index + 1);
        if (!denseDots_ && drawn)
            drawDot(painter, added);
    }
    if (denseDots_ && drawn)
        dots_.drawSquares(image, screen_.data(), candidates_.data(), bandRanges_.data(), &added, 1);
}

std::vector<std::uint32_t> MapScene::drawnRecords() const {
    std::vector<std::uint32_t> drawn;
    if (!placing_)
        return drawn;
    drawn.reserve(thinning_.kept().size());
    for (std::uint32_t k : thinning_.kept())
        drawn.push_back(candidates_[k]);
    std::sort(drawn.begin(), drawn.end());
    return drawn;
}

std::vector<std::size_t> MapScene::drawnPerRange() const {
    std::vector<std::size_t> counts(rangeColours_.size(), 0);
    if (!placing_)
        return counts;
    for (std::uint32_t k : thinning_.kept()) {
        const std::uint8_t slot = bandRanges_[candidates_[k]];
        if (slot < counts.size())
            ++counts[slot];
    }
    return counts;
}

int MapScene::recordAt(QPointF position) const {
    // Among the points drawn: what the user sees is what can be picked.
    int best = -1;
    if (!placing_)
        return best;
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

void MapScene::drawRoute(QPainter& painter, std::size_t from, std::size_t to) const {
    // A hairline: a wider pen's joins cost far more than the whole rest of a redraw.
    QPen pen(routeColour, 0.0);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const float margin = 4.0f;
    const float right = float(view_.width) + margin, bottom = float(view_.height) + margin;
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

void MapScene::drawDot(QPainter& painter, std::size_t index) const {
    const ScreenPoint& p = screen_[index];
    painter.drawImage(QPointF(std::floor(p.x) - dotRadius, std::floor(p.y) - dotRadius),
                      dots_.dot(bandRanges_[candidates_[index]], !crowded_));
}

} // namespace kestrova
