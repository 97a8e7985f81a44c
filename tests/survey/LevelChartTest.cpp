// The level chart as the user meets it: where it draws the points and the limit, choosing a
// point by click and with the arrow keys, a survey too long to draw point by point, and a
// band without measurements.
#include "LevelChart.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace kestrova {
namespace {

const QColor green(0, 150, 0), blue(0, 0, 255), magenta(200, 0, 200), orange(255, 150, 0),
    teal(0, 150, 150);

bool near(QColor pixel, QColor colour) {
    return std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
               std::abs(pixel.blue() - colour.blue()) <=
           30;
}

bool reddish(QColor pixel) {
    return pixel.red() > 170 && pixel.green() < 80 && pixel.blue() < 80;
}

// The chart below a line edit in a shown window, so focus has somewhere else to be. The
// series: five points a kilometre apart, the third above the limit of 6 V/m.
class LevelChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(640, 240);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QLineEdit(&window));
        chart = new LevelChart(&window);
        layout->addWidget(chart);
        chart->setSeries({0.0, 1.0, 2.0, 3.0, 4.0}, {0.0f, 2.0f, 8.0f, 3.0f, 1.0f}, 6.0f,
                         QStringLiteral("V/m"), {green, blue, magenta, orange, teal});
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        for (const QColor& colour : {green, blue, magenta, orange, teal}) {
            const std::optional<QPointF> dot = dotOf(picture(), colour);
            ASSERT_TRUE(dot) << colour.name().toStdString();
            dots.push_back(*dot);
        }
    }

    QImage picture() const { return chart->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    double ratio() const { return chart->devicePixelRatioF(); }

    // The centre of the pixels of a colour, in the chart's coordinates.
    std::optional<QPointF> dotOf(const QImage& image, QColor colour) const {
        double x = 0.0, y = 0.0;
        int count = 0;
        for (int j = 0; j < image.height(); ++j) {
            for (int i = 0; i < image.width(); ++i) {
                if (near(image.pixelColor(i, j), colour)) {
                    x += i + 0.5;
                    y += j + 0.5;
                    ++count;
                }
            }
        }
        if (count == 0)
            return std::nullopt;
        return QPointF(x / count, y / count) / ratio();
    }

    // The row (chart coordinates) with the most red pixels between two x, and how many.
    std::pair<double, int> reddestRow(const QImage& image, double fromX, double toX) const {
        std::pair<double, int> best{-1.0, 0};
        for (int j = 0; j < image.height(); ++j) {
            int count = 0;
            for (int i = int(fromX * ratio()); i < int(toX * ratio()); ++i)
                count += reddish(image.pixelColor(i, j));
            if (count > best.second)
                best = {(j + 0.5) / ratio(), count};
        }
        return best;
    }

    void click(double x) {
        QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier,
                          QPoint(int(std::lround(x)), chart->height() / 2));
    }

    // Notches of the wheel (positive: away from the user) with the pointer at x.
    void wheel(double x, int notches) {
        const QPointF at(x, chart->height() / 2.0);
        QWheelEvent event(at, QPointF(chart->mapToGlobal(at.toPoint())), QPoint(),
                          QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(chart, &event);
    }

    void drag(double fromX, double toX) {
        const int y = chart->height() / 2;
        QTest::mousePress(chart, Qt::LeftButton, {}, QPoint(int(fromX), y));
        for (const double x : {fromX + (toX - fromX) / 2.0, toX}) {
            const QPoint at(int(x), y);
            QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(chart->mapToGlobal(at)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(chart, &move);
        }
        QTest::mouseRelease(chart, Qt::LeftButton, {}, QPoint(int(toX), y));
    }

    double span() const { return chart->visibleSpan().second - chart->visibleSpan().first; }

    QWidget window;
    LevelChart* chart = nullptr;
    std::vector<QPointF> dots; // where each point's dot is drawn
};

std::vector<int> announced(const QSignalSpy& spy) {
    std::vector<int> indexes;
    for (const QList<QVariant>& arguments : spy)
        indexes.push_back(arguments.at(0).toInt());
    return indexes;
}

TEST_F(LevelChartTest, DotsStandAtTheirDistanceAndLevelAndTheLimitIsARedLine) {
    EXPECT_EQ(chart->sizeHint(), QSize(600, 180));
    EXPECT_GE(chart->minimumHeight(), 120);

    // x: a kilometre is the same width everywhere.
    const double km = (dots[4].x() - dots[0].x()) / 4.0;
    EXPECT_GT(km, 80.0);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(dots[std::size_t(i)].x(), dots[0].x() + i * km, 1.5) << i;
    // y: the 0 V/m dot sits on the axis, the others in proportion to their values.
    const double perUnit = (dots[0].y() - dots[2].y()) / 8.0;
    EXPECT_GT(perUnit, 5.0);
    const double values[] = {0.0, 2.0, 8.0, 3.0, 1.0};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(dots[std::size_t(i)].y(), dots[0].y() - values[i] * perUnit, 1.5) << i;
    // The plot (its own background) reaches a tenth above the highest value, 8.8 V/m.
    const QImage image = picture();
    const QColor base = chart->palette().color(QPalette::Base);
    const int column = int((dots[2].x() + km / 2.0) * ratio());
    int plotTop = 0;
    while (plotTop < image.height() && image.pixelColor(column, plotTop) != base)
        ++plotTop;
    EXPECT_NEAR(dots[0].y() - plotTop / ratio(), 8.8 * perUnit, 2.0);

    // The limit: dashed, so red along much of the plot's width, at 6 V/m.
    const auto [limitY, redPixels] = reddestRow(image, dots[0].x(), dots[4].x());
    EXPECT_GT(redPixels, int(2.0 * km * ratio()));
    EXPECT_NEAR(limitY, dots[0].y() - 6.0 * perUnit, 2.0);
}

TEST_F(LevelChartTest, AClickSelectsThePointNearestInDistanceAndAnnouncesIt) {
    const double between = dots[2].x() - dots[1].x();
    struct Case {
        double x;
        int index;
    };
    for (const Case& c : std::vector<Case>{
             {dots[2].x(), 2},
             {dots[2].x() + 2.0, 2}, // again: the map may have moved away since
             {dots[1].x() + 0.4 * between, 1},
             {dots[1].x() + 0.6 * between, 2},
             {dots[3].x(), 3},
             {1.0, 0}, // left of the axis: the route's start
             {chart->width() - 2.0, 4},
         }) {
        QSignalSpy spy(chart, &LevelChart::pointSelected);
        click(c.x);
        EXPECT_EQ(announced(spy), std::vector<int>{c.index}) << "at x " << c.x;
        EXPECT_EQ(chart->selected(), c.index);
    }
    EXPECT_EQ(QApplication::focusWidget(), chart);
}

TEST_F(LevelChartTest, SetSelectedShowsTheCursorWithoutAnnouncingIt) {
    QSignalSpy spy(chart, &LevelChart::pointSelected);
    const QImage before = picture();
    chart->setSelected(2);
    EXPECT_EQ(chart->selected(), 2);
    const QImage after = picture();

    // What changed is a tall, narrow mark through the third dot.
    QRect changed;
    for (int j = 0; j < before.height(); ++j) {
        for (int i = 0; i < before.width(); ++i) {
            if (before.pixel(i, j) != after.pixel(i, j))
                changed |= QRect(i, j, 1, 1);
        }
    }
    ASSERT_FALSE(changed.isEmpty());
    const QRectF mark(changed.x() / ratio(), changed.y() / ratio(), changed.width() / ratio(),
                      changed.height() / ratio());
    EXPECT_NEAR(mark.center().x(), dots[2].x(), 1.5);
    EXPECT_LT(mark.width(), 20.0);
    EXPECT_GE(mark.bottom(), dots[0].y() - 1.0);
    EXPECT_LT(mark.top(), dots[2].y() - 5.0);

    chart->setSelected(-1);
    EXPECT_EQ(chart->selected(), -1);
    EXPECT_EQ(picture(), before);
    chart->setSelected(5); // past the end: none
    EXPECT_EQ(chart->selected(), -1);
    chart->setSelected(4);
    chart->setSeries({0.0, 1.0}, {1.0f, 2.0f}, 6.0f, QStringLiteral("V/m"), {green, blue});
    EXPECT_EQ(chart->selected(), -1) << "a new series starts without a selection";
    EXPECT_TRUE(spy.isEmpty());
}

TEST_F(LevelChartTest, ANewSeriesIsDrawnInPlaceOfTheOld) {
    // The same axes as before, so nothing but the points tells the two apart.
    chart->setSeries({0.0, 1.0, 2.0, 3.0, 4.0}, {8.0f, 0.0f, 2.0f, 3.0f, 1.0f}, 6.0f,
                     QStringLiteral("V/m"), {magenta, green, blue, orange, teal});
    const QImage image = picture();
    const std::optional<QPointF> peak = dotOf(image, magenta);
    const std::optional<QPointF> zero = dotOf(image, green);
    ASSERT_TRUE(peak && zero);
    EXPECT_NEAR(peak->x(), dots[0].x(), 1.5);
    EXPECT_NEAR(peak->y(), dots[2].y(), 1.5);
    EXPECT_NEAR(zero->x(), dots[1].x(), 1.5);
    EXPECT_NEAR(zero->y(), dots[0].y(), 1.5);
}

TEST_F(LevelChartTest, ArrowKeysStepTheSelectionAndStopAtTheEnds) {
    QSignalSpy spy(chart, &LevelChart::pointSelected);
    click(dots[3].x());
    ASSERT_EQ(QApplication::focusWidget(), chart) << "a click gives the chart the keys";
    const auto press = [](Qt::Key key, int times) {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(QApplication::focusWidget(), key);
    };
    press(Qt::Key_Right, 3);
    press(Qt::Key_Left, 6);
    EXPECT_EQ(announced(spy), (std::vector<int>{3, 4, 3, 2, 1, 0}));
    EXPECT_EQ(chart->selected(), 0);

    // Without a selection, Right starts at the route's start and Left at its end.
    spy.clear();
    chart->setSelected(-1);
    press(Qt::Key_Left, 1);
    chart->setSelected(-1);
    press(Qt::Key_Right, 1);
    EXPECT_EQ(announced(spy), (std::vector<int>{4, 0}));
}

TEST_F(LevelChartTest, ASurveyTooLongToDrawPointByPointKeepsItsPeakAndDip) {
    // 600,000 points 10 m apart, level 3 V/m but for one peak and one dip, each with a colour
    // of its own: thinned to the chart's pixel columns, both must still show, in their colours.
    constexpr int count = 600000, peak = 345678, dip = 123456;
    std::vector<double> distance(count);
    std::vector<float> values(count, 3.0f);
    std::vector<QColor> colours(count, green);
    for (int i = 0; i < count; ++i)
        distance[std::size_t(i)] = i * 0.01;
    values[peak] = 10.0f;
    colours[peak] = magenta;
    values[dip] = 0.0f;
    colours[dip] = blue;
    chart->setSeries(distance, values, 6.0f, QStringLiteral("V/m"), colours);

    for (const int width : {640, 420}) { // and again once the chart is narrower
        window.resize(width, 240);
        QApplication::processEvents();
        const QImage image = picture();
        const std::optional<QPointF> top = dotOf(image, magenta);
        const std::optional<QPointF> bottom = dotOf(image, blue);
        const std::optional<QPointF> level = dotOf(image, green);
        ASSERT_TRUE(top && bottom && level) << "at width " << width;
        EXPECT_LT(top->y(), level->y() - 10.0);
        EXPECT_GT(bottom->y(), level->y() + 5.0);
        EXPECT_LT(top->x(), chart->width() * 0.7);
        EXPECT_GT(top->x(), bottom->x() + chart->width() * 0.2);

        // A click on the peak's dot selects a point of its pixel column (a column holds
        // over a thousand points here).
        QSignalSpy spy(chart, &LevelChart::pointSelected);
        click(top->x());
        ASSERT_EQ(spy.size(), 1);
        EXPECT_NEAR(spy.at(0).at(0).toInt(), peak, 3 * count / (chart->width() - 100));
    }
}

TEST_F(LevelChartTest, TheWheelZoomsAboutThePointerADragPansAndADoubleClickShowsItAll) {
    using Span = std::pair<double, double>;
    ASSERT_EQ(chart->visibleSpan(), Span(0.0, 4.0));
    QSignalSpy spy(chart, &LevelChart::pointSelected);

    // Closer about the orange dot (3 km): it stays under the pointer, its neighbours move out.
    wheel(dots[3].x(), 3);
    EXPECT_LT(span(), 2.5);
    std::optional<QPointF> seen = dotOf(picture(), orange);
    ASSERT_TRUE(seen);
    EXPECT_NEAR(seen->x(), dots[3].x(), 1.5);
    EXPECT_GT(chart->visibleSpan().first, 0.5) << "the route's start is out of view";

    // A drag to the left brings the end of the route in; the dot goes with the pointer.
    const double before = span();
    drag(dots[3].x(), dots[3].x() - 60.0);
    EXPECT_DOUBLE_EQ(span(), before) << "a drag keeps the scale";
    seen = dotOf(picture(), orange);
    ASSERT_TRUE(seen);
    EXPECT_NEAR(seen->x(), dots[3].x() - 60.0, 2.0);
    EXPECT_TRUE(spy.isEmpty()) << "a drag chooses no point";

    // Never past the route's ends, never closer than a few metres.
    drag(dots[0].x(), chart->width() - 1.0);
    EXPECT_DOUBLE_EQ(chart->visibleSpan().first, 0.0);
    wheel(dots[2].x(), 200);
    EXPECT_NEAR(span(), 0.005, 1e-9);
    wheel(dots[2].x(), -400);
    EXPECT_EQ(chart->visibleSpan(), Span(0.0, 4.0));

    // The keys: + and - about the middle, Home the whole route; so does a double click.
    chart->setFocus();
    QTest::keyClick(chart, Qt::Key_Plus);
    EXPECT_LT(span(), 4.0);
    QTest::keyClick(chart, Qt::Key_Home);
    EXPECT_EQ(chart->visibleSpan(), Span(0.0, 4.0));
    wheel(dots[1].x(), 5);
    QTest::mouseDClick(chart, Qt::LeftButton, {}, QPoint(int(dots[1].x()), chart->height() / 2));
    EXPECT_EQ(chart->visibleSpan(), Span(0.0, 4.0));
}

TEST_F(LevelChartTest, APointChosenOutsideThePartShownIsBroughtIntoIt) {
    chart->setVisibleSpan(0.0, 1.5);
    ASSERT_EQ(chart->visibleSpan(), std::make_pair(0.0, 1.5));
    chart->setSelected(4); // from the map
    EXPECT_GE(4.0, chart->visibleSpan().first);
    EXPECT_LE(4.0, chart->visibleSpan().second);
    EXPECT_NEAR(span(), 1.5, 1e-9) << "brought in at the same scale";

    // Stepping with the keys past the part shown pans with the selection.
    chart->setFocus();
    chart->setVisibleSpan(0.0, 1.5);
    chart->setSelected(1);
    QTest::keyClick(chart, Qt::Key_Right);
    QTest::keyClick(chart, Qt::Key_Right);
    EXPECT_EQ(chart->selected(), 3);
    EXPECT_LE(3.0, chart->visibleSpan().second);
    EXPECT_GE(3.0, chart->visibleSpan().first);
}

TEST_F(LevelChartTest, AWhiteDotShowsOnTheWhitePlot) {
    // The lowest range is white, like the plot. A level line, so the axes stay as they were
    // and nothing but the dot's own edge lies straight above and below its middle.
    ASSERT_EQ(chart->palette().color(QPalette::Base), QColor(Qt::white));
    chart->setSeries({0.0, 1.0, 2.0, 3.0, 4.0}, {8.0f, 8.0f, 8.0f, 8.0f, 8.0f}, 0.0f,
                     QStringLiteral("V/m"), std::vector<QColor>(5, Qt::white));
    const QImage image = picture();
    const QPointF middle = dots[2];
    const auto at = [&](double dy) {
        return image.pixelColor(QPointF(middle.x(), middle.y() + dy).toPoint() * ratio());
    };
    EXPECT_EQ(at(0.0), QColor(Qt::white)) << "the dot keeps its colour";
    // The edge, a pixel wide, lies about three pixels out on either side.
    for (const double side : {-1.0, 1.0}) {
        double darkest = 1.0;
        for (const double dy : {2.0, 3.0, 4.0})
            darkest = std::min(darkest, double(at(side * dy).lightnessF()));
        EXPECT_LT(darkest, 0.85) << (side < 0 ? "above" : "below");
    }
}

TEST_F(LevelChartTest, ABandWithoutMeasurementsHasNothingToSelect) {
    chart->setSelected(2);
    chart->setSeries({}, {}, 6.0f, QStringLiteral("V/m"), {});
    EXPECT_EQ(chart->selected(), -1);
    QSignalSpy spy(chart, &LevelChart::pointSelected);
    click(chart->width() / 2.0);
    QTest::keyClick(chart, Qt::Key_Right);
    QTest::keyClick(chart, Qt::Key_Left);
    chart->setSelected(0);
    EXPECT_TRUE(spy.isEmpty());
    EXPECT_EQ(chart->selected(), -1);

    // Only the notice is drawn: no limit line, no dots.
    const QImage image = picture();
    EXPECT_LT(reddestRow(image, 0.0, chart->width()).second, 5);
    EXPECT_FALSE(dotOf(image, magenta));
    EXPECT_FALSE(dotOf(image, green));
}

} // namespace
} // namespace kestrova
