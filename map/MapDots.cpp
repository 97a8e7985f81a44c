#include "MapDots.h"

#include "MapScene.h"

#include <QPainter>
#include <QPen>

namespace kestrova {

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

} // namespace kestrova
