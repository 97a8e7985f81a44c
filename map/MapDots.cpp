#include "MapDots.h"

#include "MapScene.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

constexpr int squareRadius = 1;

} // namespace

void MapDots::make(const std::vector<QColor>& colours, qreal ratio) {
    if (colours == colours_ && ratio == ratio_ && !outlined_.empty())
        return;
    colours_ = colours;
    ratio_ = ratio;
    outlined_.clear();
    plain_.clear();
    const int side = 2 * radius + 1;
    for (const QColor& colour : colours)
        for (std::vector<QImage>* set : {&outlined_, &plain_}) {
            QImage dot(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
            dot.setDevicePixelRatio(ratio);
            dot.fill(Qt::transparent);
            QPainter painter(&dot);
            painter.setRenderHint(QPainter::Antialiasing);
            const QColor edge = MapScene::edgeOf(colour);
            if (set == &outlined_)
                painter.setPen(QPen(QColor(0x30, 0x30, 0x30, 200), 1.0));
            else if (edge.isValid())
                painter.setPen(QPen(edge, 1.0));
            else
                painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawEllipse(QPointF(side / 2.0, side / 2.0), radius - 0.5, radius - 0.5);
            set->push_back(dot);
        }
}

void MapDots::drawSquares(QImage& image, const ScreenPoint* screen, const std::uint32_t* which,
                          const std::uint8_t* colourOf, const std::uint32_t* indexes,
                          std::size_t count) const {
    // Pixels of four bytes are written whole.
    if (image.depth() != 32)
        image = image.convertToFormat(QImage::Format_RGB32);
    QRgb colours[256], edges[256];
    bool edged[256];
    for (std::size_t slot = 0; slot < 256; ++slot) {
        const QColor fill = colours_[std::min(slot, colours_.size() - 1)];
        const QColor edge = MapScene::edgeOf(fill);
        colours[slot] = fill.rgb();
        edges[slot] = edge.rgb();
        edged[slot] = edge.isValid();
    }
    const qreal ratio = image.devicePixelRatio();
    const int half = int(std::ceil(squareRadius * ratio));
    const int width = image.width(), height = image.height();
    // Straight into the pixels (an image drawn into is not shared, so bits() copies nothing).
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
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
        const std::uint8_t slot = colourOf[which[index]];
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

} // namespace kestrova
