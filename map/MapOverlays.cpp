/*
 * Paints the legend, the scale bar and the credit in logical pixels, each placed from the view
 * width or height passed in. Only the legend is kept between paints: drawLegend has legendImage
 * render it while legend_ is null and then just copies the image, so the scene, font and ratio
 * count only at that moment, until forgetLegend empties it. The other two are laid out anew at
 * each call and leave the font and pen they set on the painter.
 */
#include "MapOverlays.h"

#include "MapScene.h"
#include "ScaleBar.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace kestrova {

void MapOverlays::drawLegend(QPainter& painter, int width, const MapScene& scene, qreal ratio) {
    if (legend_.isNull())
        legend_ = legendImage(scene, painter.font(), ratio);
    // Still null when the scene has no legend texts. The image's width is in device pixels: 300 at
    // ratio 2 takes 150 of the view, so in a view 400 wide it starts at 242.
    if (!legend_.isNull())
        painter.drawImage(QPointF(width - legend_.width() / legend_.devicePixelRatio() - 8, 8),
                          legend_);
}

QImage MapOverlays::legendImage(const MapScene& scene, QFont font, qreal ratio) {
    const QStringList texts = scene.legendTexts();
    if (texts.isEmpty())
        return {};
    const std::vector<QColor>& rangeColours = scene.rangeColours();
    font.setPointSizeF(8.0);
    const QFontMetrics metrics(font);
    const int row = metrics.height() + 2;
    const int swatch = row - 4;
    // The title and the ranges, each on a swatch's row; what follows them is a note,
    // wrapped to the width they take.
    const int ranged = std::min(int(texts.size()), int(rangeColours.size()) + 1);
    int textWidth = 0;
    // With five ranges and a limit there are seven texts: ranged is 6 and texts[6] is the note,
    // left out of this width.
    for (int i = 0; i < ranged; ++i)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(texts[i]));
    const int noteWidth = textWidth + swatch + 6;
    std::vector<QRect> notes;
    int noteHeight = 0;
    for (int i = ranged; i < texts.size(); ++i) {
        // The height of 10000 is only room to wrap in; the height that comes back is the one used.
        // The drawing below needs the same width and flags, or the lines break elsewhere.
        notes.push_back(metrics.boundingRect(QRect(0, 0, noteWidth, 10000),
                                             Qt::TextWordWrap | Qt::AlignLeft, texts[i]));
        noteHeight += notes.back().height() + 2;
    }
    // Across: 6 before the swatch, 6 after it and 6 past the text. Down: 4 above the title and 4
    // below the last line.
    const QRect box(0, 0, textWidth + swatch + 18, row * ranged + noteHeight + 8);
    QImage image(box.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 0, 60));
    painter.setBrush(QColor(255, 255, 255, 225));
    // Half a pixel inwards, the one-pixel outline falls within the image.
    painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.setPen(Qt::black);
    painter.drawText(QRect(6, 4, textWidth + swatch + 6, row), Qt::AlignLeft | Qt::AlignVCenter,
                     texts.first());
    // The highest range at the top, as levels are read on a scale.
    for (int i = 1; i < ranged; ++i) {
        // Colours run lowest first, texts highest first: of five ranges, row 1 takes colour 4 and
        // row 5 colour 0.
        const std::size_t range = rangeColours.size() - std::size_t(i);
        const int top = 4 + row * i;
        painter.setPen(QColor(0x30, 0x30, 0x30));
        painter.setBrush(rangeColours[range]);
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

void MapOverlays::drawScaleBar(QPainter& painter, double metresPerPixel, int height) {
    const ScaleBar bar = ScaleBar::fitting(metresPerPixel, 120.0);
    // Written as a negation so that NaN returns here too.
    if (!(bar.pixels > 0.0))
        return;
    QFont font = painter.font();
    font.setPointSizeF(8.0);
    painter.setFont(font);
    const QPointF left(12.0, height - 22.0);
    const QPointF right = left + QPointF(bar.pixels, 0.0);
    const QString label = QString::fromStdString(bar.label());
    // On a pale box, so neither the grid's labels nor a base map blur it.
    const QFontMetrics metrics(font);
    const QRectF box(left.x() - 6.0, left.y() - 10.0 - metrics.height(),
                     std::max(bar.pixels, double(metrics.horizontalAdvance(label))) + 12.0,
                     metrics.height() + 16.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawRoundedRect(box, 3, 3);
    // Flat caps end the line exactly at the bar's length.
    painter.setPen(QPen(Qt::black, 2.0, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(left, right);
    painter.drawLine(left, left - QPointF(0, 6));
    painter.drawLine(right, right - QPointF(0, 6));
    painter.drawText(left + QPointF(2, -8), label);
}

void MapOverlays::drawAttribution(QPainter& painter, const QString& credit, int width, int height) {
    if (credit.isEmpty())
        return;
    QFont font = painter.font();
    font.setPointSizeF(7.5);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    // A long credit is cut in its middle, leaving the scale bar its corner.
    const QString shown =
        metrics.elidedText(credit, Qt::ElideMiddle, std::max(width / 2, width - 160) - 8);
    // The 4 pixels added on each side are the 8 taken off the elided width. Only the size is used
    // below, as this rectangle lies around the text's baseline.
    const QRect text = metrics.boundingRect(shown).adjusted(-4, -1, 4, 1);
    const QRect box(width - text.width(), height - text.height(), text.width(), text.height());
    painter.fillRect(box, QColor(255, 255, 255, 200));
    painter.setPen(QColor(0x33, 0x33, 0x33));
    painter.drawText(box, Qt::AlignCenter, shown);
}

} // namespace kestrova
