#pragma once

#include "ChartTicks.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

namespace kestrova {

// One band's level along the route: the values against the distance driven, each point as
// a dot in its range colour, the alarm limit as a dashed red line, and a cursor on the
// selected point. A click selects the point nearest in distance; Left and Right step
// through the points. The wheel zooms the distance axis about the pointer (+ and - about the
// middle), a drag pans it, and a double click or Home shows the whole route again; a point
// selected outside the part shown is brought into it.
//
// A survey may have hundreds of thousands of points: only the lowest and highest of each
// pixel column are drawn, picked again when the chart's width or the series changes.
class LevelChart : public QWidget {
    Q_OBJECT

public:
    explicit LevelChart(QWidget* parent = nullptr);

    // One entry per point: the cumulative distance in km from the route's start (never
    // decreasing), the value and its range colour. Points beyond the shorter of distanceKm and
    // values are left out; a point without a colour is drawn in the line's. The distance axis
    // runs from 0 to the last point. Clears the selection and shows the whole route.
    void setSeries(std::vector<double> distanceKm, std::vector<float> values, float limit,
                   QString unit, std::vector<QColor> colours);

    // Shows the cursor on a point (-1, or an index outside the series: none) without
    // announcing it.
    void setSelected(int index);
    int selected() const { return selected_; }

    // The part of the distance axis shown, in km, and the whole of it.
    std::pair<double, double> visibleSpan() const { return {xFrom_, xTo_}; }
    std::pair<double, double> fullSpan() const { return {fullFrom_, fullTo_}; }
    // Shows a part of the axis, kept within the whole and no narrower than the least span.
    void setVisibleSpan(double fromKm, double toKm);
    // Zooms the distance axis by a factor (above 1: closer) keeping the distance under the
    // chart's x coordinate in place.
    void zoomAbout(double factor, double x);
    void showWholeRoute();

    QSize sizeHint() const override;

signals:
    // The user chose a point, by clicking or with the arrow keys.
    void pointSelected(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Where things go at the chart's present size and font.
    struct Layout {
        QRectF plot;
        ChartTicks xTicks, yTicks;
    };
    // A point that survived thinning, with its place in the series (for its colour).
    struct Kept {
        double x;
        double y;
        int index;
    };

    int count() const { return int(values_.size()); }
    Layout layout() const;
    QPointF toScreen(const QRectF& plot, double x, double y) const;
    const std::vector<Kept>& thinned(int columns);
    void select(int index);
    // Pans the axis, if need be, so the point stands in the part shown.
    void bringIntoView(int index);
    void viewChanged();
    // A span of the axis, no narrower than the least and no wider than the whole route.
    double clampedSpan(double span) const;
    double distanceAt(const QRectF& plot, double x) const;
    QString number(double value, int decimals) const;

    void drawAxes(QPainter& painter, const Layout& layout) const;
    void drawLimit(QPainter& painter, const QRectF& plot) const;
    void drawSeries(QPainter& painter, const QRectF& plot);
    void drawSelection(QPainter& painter, const QRectF& plot) const;

    std::vector<double> distance_;
    std::vector<float> values_;
    std::vector<QColor> colours_;
    float limit_ = 0.0f;
    QString unit_;
    // The axes' ends: x over the part of the route shown, y from 0 to a tenth above the
    // highest of the values and the limit; the whole route's ends.
    double xFrom_ = 0.0, xTo_ = 1.0, yTo_ = 1.0;
    double fullFrom_ = 0.0, fullTo_ = 1.0;
    int selected_ = -1;

    bool pressed_ = false;
    bool dragging_ = false;
    double pressedX_ = 0.0, lastDragX_ = 0.0;

    std::vector<Kept> thinned_;
    int thinnedColumns_ = 0; // 0: to be picked again
};

} // namespace kestrova
