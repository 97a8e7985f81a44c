#include "LevelChart.h"

#include "ChartThinning.h"
#include "MapCanvas.h"
#include "NearestPoint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

const QColor limitColour(220, 0, 0);
constexpr double tickLength = 4.0;
constexpr double dotRadius = 3.0;
constexpr double ringRadius = 6.5;
// The narrowest part of the route the chart zooms to, in km.
constexpr double leastSpanKm = 0.005;
// One notch of the wheel, or one press of + or -, shows this many times less or more.
constexpr double zoomStep = 1.25;
// A press that moves less than this many pixels is a click, not a drag.
constexpr double dragThreshold = 4.0;

} // namespace

LevelChart::LevelChart(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(120);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize LevelChart::sizeHint() const {
    return QSize(600, 180);
}

void LevelChart::setSeries(std::vector<double> distanceKm, std::vector<float> values, float limit,
                           QString unit, std::vector<QColor> colours) {
    const std::size_t count = std::min(distanceKm.size(), values.size());
    distanceKm.resize(count);
    values.resize(count);
    distance_ = std::move(distanceKm);
    values_ = std::move(values);
    colours_ = std::move(colours);
    limit_ = limit;
    unit_ = std::move(unit);
    selected_ = -1;
    thinned_.clear();
    thinnedColumns_ = 0;

    double top = std::isfinite(limit_) ? std::max(0.0, double(limit_)) : 0.0;
    for (const float value : values_) {
        if (std::isfinite(value))
            top = std::max(top, double(value));
    }
    yTo_ = top > 0.0 ? top * 1.1 : 1.0;
    // The route starts at 0 even where its first point was measured further on (a point
    // that opens the route is drawn on the map as its start only).
    fullFrom_ = distance_.empty() ? 0.0 : std::min(0.0, distance_.front());
    fullTo_ = distance_.empty() ? 1.0 : distance_.back();
    // A survey that never moved still needs an axis to stand on.
    if (!(fullTo_ > fullFrom_))
        fullTo_ = fullFrom_ + 1.0;
    xFrom_ = fullFrom_;
    xTo_ = fullTo_;
    pressed_ = dragging_ = false;
    update();
}

double LevelChart::clampedSpan(double span) const {
    const double full = fullTo_ - fullFrom_;
    return std::clamp(span, std::min(leastSpanKm, full), full);
}

void LevelChart::setVisibleSpan(double fromKm, double toKm) {
    if (!std::isfinite(fromKm) || !std::isfinite(toKm))
        return;
    const double span = clampedSpan(toKm - fromKm);
    // A span too narrow or too wide keeps its middle.
    if (span != toKm - fromKm)
        fromKm = (fromKm + toKm - span) / 2.0;
    const double from = std::clamp(fromKm, fullFrom_, fullTo_ - span);
    const double to = std::min(from + span, fullTo_);
    if (from == xFrom_ && to == xTo_)
        return;
    xFrom_ = from;
    xTo_ = to;
    viewChanged();
}

void LevelChart::zoomAbout(double factor, double x) {
    if (!(factor > 0.0) || !std::isfinite(factor) || values_.empty())
        return;
    const QRectF plot = layout().plot;
    const double fraction = std::clamp((x - plot.left()) / plot.width(), 0.0, 1.0);
    const double at = xFrom_ + fraction * (xTo_ - xFrom_);
    const double span = clampedSpan((xTo_ - xFrom_) / factor);
    setVisibleSpan(at - fraction * span, at - fraction * span + span);
}

void LevelChart::showWholeRoute() {
    setVisibleSpan(fullFrom_, fullTo_);
}

void LevelChart::viewChanged() {
    thinnedColumns_ = 0;
    update();
}

void LevelChart::bringIntoView(int index) {
    if (index < 0 || index >= count())
        return;
    const double at = distance_[std::size_t(index)];
    if (at >= xFrom_ && at <= xTo_)
        return;
    const double span = xTo_ - xFrom_;
    setVisibleSpan(at - span / 2.0, at + span / 2.0);
}

void LevelChart::setSelected(int index) {
    if (index < 0 || index >= count())
        index = -1;
    if (index == selected_)
        return;
    selected_ = index;
    bringIntoView(index);
    update();
}

void LevelChart::select(int index) {
    selected_ = index;
    bringIntoView(index);
    update();
    emit pointSelected(index);
}

double LevelChart::distanceAt(const QRectF& plot, double x) const {
    return xFrom_ + (x - plot.left()) / plot.width() * (xTo_ - xFrom_);
}

LevelChart::Layout LevelChart::layout() const {
    const QFontMetricsF metrics(font());
    const double line = metrics.height();
    // Above the plot the unit; below it the distance labels and the axis title.
    const double top = line + 6.0;
    const double bottom = tickLength + 2.0 * line + 6.0;
    const double plotHeight = std::max(1.0, height() - top - bottom);

    Layout result;
    result.yTicks = chartTicks(0.0, yTo_, std::max(2, int(plotHeight / (1.6 * line))));
    double labelWidth = 0.0;
    for (const double value : result.yTicks.values)
        labelWidth =
            std::max(labelWidth, metrics.horizontalAdvance(number(value, result.yTicks.decimals)));
    const double left = labelWidth + tickLength + 8.0;
    // Room for half of the last distance label, centred on the axis's end.
    const double right = metrics.horizontalAdvance(QStringLiteral("000.0")) / 2.0 + 4.0;
    result.plot = QRectF(left, top, std::max(1.0, width() - left - right), plotHeight);

    const double labelRoom = metrics.horizontalAdvance(QStringLiteral("000.0")) + 24.0;
    result.xTicks = chartTicks(xFrom_, xTo_, std::max(1, int(result.plot.width() / labelRoom)));
    return result;
}

QPointF LevelChart::toScreen(const QRectF& plot, double x, double y) const {
    return QPointF(plot.left() + (x - xFrom_) / (xTo_ - xFrom_) * plot.width(),
                   plot.bottom() - y / yTo_ * plot.height());
}

QString LevelChart::number(double value, int decimals) const {
    // The program's language decides the decimal mark; thousands are not grouped on an axis.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return decimals < 0 ? locale.toString(value, 'g', 6) : locale.toString(value, 'f', decimals);
}

const std::vector<LevelChart::Kept>& LevelChart::thinned(int columns) {
    if (columns == thinnedColumns_)
        return thinned_;
    thinned_.clear();
    // The points of the part shown are thinned; the one either side of it (where there is
    // one) is kept as it is, so the line runs on to the plot's edges.
    const auto begin = distance_.begin(), end = distance_.end();
    const auto first = std::lower_bound(begin, end, xFrom_);
    const auto last = std::upper_bound(first, end, xTo_);
    const auto keepNeighbour = [this](std::size_t i) {
        if (std::isfinite(values_[i]))
            thinned_.push_back(Kept{distance_[i], double(values_[i]), int(i)});
    };
    if (first != begin)
        keepNeighbour(std::size_t(first - begin) - 1);
    ChartThinning thinning(xFrom_, xTo_, std::size_t(columns));
    for (auto at = first; at != last; ++at)
        thinning.add(*at, double(values_[std::size_t(at - begin)]));
    // The thinning keeps the points' x and y as they were but not their places: the place
    // is found again among the points at that distance, for the dot's colour.
    for (const ChartPoint& point : thinning.points()) {
        auto at = std::lower_bound(first, last, point.x);
        while (at != last && *at == point.x && double(values_[std::size_t(at - begin)]) != point.y)
            ++at;
        const int index = at != last && *at == point.x ? int(at - begin) : -1;
        thinned_.push_back(Kept{point.x, point.y, index});
    }
    if (last != end)
        keepNeighbour(std::size_t(last - begin));
    thinnedColumns_ = columns;
    return thinned_;
}

void LevelChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (values_.empty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter,
                         QCoreApplication::translate("LevelChart", "No measurements"));
        return;
    }
    const Layout frame = layout();
    painter.fillRect(frame.plot, palette().color(QPalette::Base));
    painter.setRenderHint(QPainter::Antialiasing);
    drawAxes(painter, frame);
    drawSeries(painter, frame.plot);
    drawLimit(painter, frame.plot);
    drawSelection(painter, frame.plot);
}

void LevelChart::drawAxes(QPainter& painter, const Layout& frame) const {
    const QRectF& plot = frame.plot;
    const QColor text = palette().color(QPalette::WindowText);
    QColor grid = text;
    grid.setAlpha(40);
    const double line = QFontMetricsF(font()).height();

    for (const double value : frame.yTicks.values) {
        const double y = toScreen(plot, xFrom_, value).y();
        painter.setPen(grid);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(text);
        painter.drawLine(QPointF(plot.left() - tickLength, y), QPointF(plot.left(), y));
        const QRectF label(0.0, y - line / 2.0, plot.left() - tickLength - 3.0, line);
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter,
                         number(value, frame.yTicks.decimals));
    }
    for (const double value : frame.xTicks.values) {
        const double x = toScreen(plot, value, 0.0).x();
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + tickLength));
        const QString label = number(value, frame.xTicks.decimals);
        const double labelWidth = QFontMetricsF(font()).horizontalAdvance(label) + 2.0;
        // Kept whole inside the chart at either end.
        const double left = std::clamp(x - labelWidth / 2.0, 0.0, width() - labelWidth);
        painter.drawText(QRectF(left, plot.bottom() + tickLength, labelWidth, line),
                         Qt::AlignCenter, label);
    }
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());

    painter.drawText(QRectF(plot.left(), plot.bottom() + tickLength + line, plot.width(), line),
                     Qt::AlignCenter, QCoreApplication::translate("LevelChart", "Distance (km)"));
    painter.drawText(QRectF(4.0, 0.0, width() - 8.0, plot.top() - 2.0),
                     Qt::AlignLeft | Qt::AlignVCenter, unit_);
}

void LevelChart::drawSeries(QPainter& painter, const QRectF& plot) {
    const std::vector<Kept>& kept = thinned(std::max(1, int(plot.width())));
    QPolygonF line;
    line.reserve(int(kept.size()));
    for (const Kept& point : kept)
        line << toScreen(plot, point.x, point.y);

    QColor lineColour = palette().color(QPalette::WindowText);
    lineColour.setAlpha(140);
    // Zoomed in, the points either side of the part shown lie beyond the plot: cut at its
    // sides, leaving room for the dots at its very ends.
    painter.save();
    const double margin = dotRadius + 1.0;
    painter.setClipRect(QRectF(plot.left() - margin, 0.0, plot.width() + 2.0 * margin, height()));
    painter.setPen(QPen(lineColour, 1.0));
    painter.drawPolyline(line);

    for (std::size_t i = 0; i < kept.size(); ++i) {
        const int index = kept[i].index;
        const bool coloured = index >= 0 && std::size_t(index) < colours_.size() &&
                              colours_[std::size_t(index)].isValid();
        const QColor fill = coloured ? colours_[std::size_t(index)] : lineColour;
        // A pale range (the lowest is white) gets an edge, so it shows on the white plot.
        const QColor edge = MapCanvas::edgeOf(fill);
        painter.setPen(edge.isValid() ? QPen(edge, 1.0) : QPen(Qt::NoPen));
        painter.setBrush(fill);
        painter.drawEllipse(line[int(i)], dotRadius, dotRadius);
    }
    painter.restore();
}

void LevelChart::drawLimit(QPainter& painter, const QRectF& plot) const {
    if (!(limit_ > 0.0f) || !std::isfinite(limit_))
        return;
    // On whole pixels, so the dashes stay crisp.
    const double y = std::round(toScreen(plot, xFrom_, limit_).y());
    painter.setPen(QPen(limitColour, 2.0, Qt::DashLine));
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));

    const QString label = QCoreApplication::translate("LevelChart", "Limit %1 %2")
                              .arg(number(limit_, -1), unit_)
                              .trimmed();
    const double line = QFontMetricsF(font()).height();
    // Above the line, or below it where the plot's top leaves no room.
    const double top = y - line - 2.0 >= plot.top() ? y - line - 2.0 : y + 3.0;
    painter.setPen(limitColour);
    painter.drawText(QRectF(plot.left(), top, plot.width() - 4.0, line),
                     Qt::AlignRight | Qt::AlignVCenter, label);
}

void LevelChart::drawSelection(QPainter& painter, const QRectF& plot) const {
    if (selected_ < 0)
        return;
    const std::size_t index = std::size_t(selected_);
    if (distance_[index] < xFrom_ || distance_[index] > xTo_)
        return; // panned away from it
    const QColor cursor = palette().color(QPalette::Highlight);
    const double x = toScreen(plot, distance_[index], 0.0).x();
    painter.setPen(QPen(cursor, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    if (std::isfinite(values_[index])) {
        painter.setPen(QPen(cursor, 2.0));
        painter.drawEllipse(toScreen(plot, distance_[index], values_[index]), ringRadius,
                            ringRadius);
    }
}

namespace {

double xOf(const QMouseEvent* event) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return event->position().x();
#else
    return event->localPos().x();
#endif
}

} // namespace

void LevelChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || values_.empty()) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    dragging_ = false;
    pressedX_ = lastDragX_ = xOf(event);
}

void LevelChart::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const double x = xOf(event);
    if (!dragging_ && std::abs(x - pressedX_) < dragThreshold)
        return;
    dragging_ = true;
    // The distance under the pointer goes with it.
    const QRectF plot = layout().plot;
    const double shift = (x - lastDragX_) / plot.width() * (xTo_ - xFrom_);
    lastDragX_ = x;
    setVisibleSpan(xFrom_ - shift, xTo_ - shift);
}

void LevelChart::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    pressed_ = false;
    if (dragging_ || values_.empty())
        return;
    const int index = nearestPointByX(distance_, values_, distanceAt(layout().plot, xOf(event)));
    if (index >= 0)
        select(index);
}

void LevelChart::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // The first click of the two chose a point; the second shows the whole route.
    showWholeRoute();
}

void LevelChart::wheelEvent(QWheelEvent* event) {
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0.0 || values_.empty()) {
        QWidget::wheelEvent(event);
        return;
    }
#if QT_VERSION >= QT_VERSION_CHECK(5, 14, 0)
    const double x = event->position().x();
#else
    const double x = event->pos().x();
#endif
    zoomAbout(std::pow(zoomStep, steps), x);
    event->accept();
}

void LevelChart::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (!values_.empty() && (key == Qt::Key_Plus || key == Qt::Key_Equal || key == Qt::Key_Minus ||
                             key == Qt::Key_Home)) {
        event->accept();
        const QRectF plot = layout().plot;
        if (key == Qt::Key_Home)
            showWholeRoute();
        else
            zoomAbout(key == Qt::Key_Minus ? 1.0 / zoomStep : zoomStep, plot.center().x());
        return;
    }
    if ((key != Qt::Key_Left && key != Qt::Key_Right) || values_.empty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    const int step = key == Qt::Key_Right ? 1 : -1;
    // From no selection, Right starts at the route's start and Left at its end.
    const int next =
        selected_ < 0 ? (step > 0 ? 0 : count() - 1) : std::clamp(selected_ + step, 0, count() - 1);
    if (next != selected_)
        select(next);
}

void LevelChart::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace kestrova
