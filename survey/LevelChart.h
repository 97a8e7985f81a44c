#pragma once

#include "ChartTicks.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <vector>

namespace kestrova {

// One band's level along the route: the values against the distance driven, each point as
// a dot in its range colour, the alarm limit as a dashed red line, and a cursor on the
// selected point. A click selects the point nearest in distance; Left and Right step
// through the points.
//
// A survey may have hundreds of thousands of points: only the lowest and highest of each
// pixel column are drawn, picked again when the chart's width or the series changes.
class LevelChart : public QWidget {
    Q_OBJECT

public:
    explicit LevelChart(QWidget* parent = nullptr);

    // One entry per point: the cumulative distance in km (never decreasing), the value and
    // its range colour. Points beyond the shorter of distanceKm and values are left out; a
    // point without a colour is drawn in the line's. Clears the selection.
    void setSeries(std::vector<double> distanceKm, std::vector<float> values, float limit,
                   QString unit, std::vector<QColor> colours);

    // Shows the cursor on a point (-1, or an index outside the series: none) without
    // announcing it.
    void setSelected(int index);
    int selected() const { return selected_; }

    QSize sizeHint() const override;

signals:
    // The user chose a point, by clicking or with the arrow keys.
    void pointSelected(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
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
    // The axes' ends: x over the distances, y from 0 to a tenth above the highest of the
    // values and the limit.
    double xFrom_ = 0.0, xTo_ = 1.0, yTo_ = 1.0;
    int selected_ = -1;

    std::vector<Kept> thinned_;
    int thinnedColumns_ = 0; // 0: to be picked again
};

} // namespace kestrova
