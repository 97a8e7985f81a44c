#pragma once

#include <QFont>
#include <QImage>
#include <QString>

class QPainter;

namespace kestrova {

class MapScene;

// What the map draws over its picture in the view's corners: the legend of the chosen band's
// ranges (top right), the scale bar (bottom left) and the base map's credit (bottom right).
class MapOverlays {
public:
    // The legend is drawn once per band and ranges, language and font: its texts would cost
    // more than the rest of a paint. After a change it is made anew at the next drawing.
    void forgetLegend() { legend_ = QImage(); }
    void drawLegend(QPainter& painter, int width, const MapScene& scene, qreal ratio);
    // A round length under 120 pixels at this scale; nothing for a scale that is no number.
    static void drawScaleBar(QPainter& painter, double metresPerPixel, int height);
    // The credit of the base map, cut in its middle where it is long.
    static void drawAttribution(QPainter& painter, const QString& credit, int width, int height);

private:
    static QImage legendImage(const MapScene& scene, QFont font, qreal ratio);

    QImage legend_;
};

} // namespace kestrova
