#include "frmPBar.h"
#include "ApplicationTitle.h"
#include "QtPrinters.h"
#include "ui_frmPBar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMenuBar>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using kestrova::applicationTitle;
using kestrova::frmPBar;

namespace {

// Every progress window overwrites the program-wide title: put it back after each test.
class frmPBarTest : public ::testing::Test {
protected:
    void SetUp() override { savedTitle = applicationTitle(); }
    void TearDown() override { applicationTitle() = savedTitle; }
    QString savedTitle;
};

TEST(ApplicationTitle, HoldsTheProgramNameFromStart) {
    EXPECT_EQ(applicationTitle(), "Kestrova");
}

TEST_F(frmPBarTest, TextConstructorBuildsAndStoresTheDefaultTitle) {
    QWidget owner;
    frmPBar window("Please wait.", &owner);
    EXPECT_EQ(window.windowTitle(), "Kestrova - Please wait....");
    EXPECT_EQ(applicationTitle(), "Kestrova - Please wait....");
    EXPECT_TRUE(window.isWindow());
    EXPECT_EQ(window.parentWidget(), &owner);
}

TEST_F(frmPBarTest, ParentOnlyConstructorAnnouncesTheConnection) {
    frmPBar window;
    EXPECT_EQ(window.windowTitle(), "Kestrova - Connection incoming...");
    EXPECT_EQ(applicationTitle(), "Kestrova - Connection incoming...");
}

TEST_F(frmPBarTest, TaskTitleLastsUntilRestored) {
    frmPBar window("Please wait.");
    window.setTask("Please wait, memory erasing");
    EXPECT_EQ(window.windowTitle(), "Kestrova - Please wait, memory erasing...");
    EXPECT_EQ(applicationTitle(), "Kestrova - Please wait....");

    window.restoreTitle();
    EXPECT_EQ(window.windowTitle(), "Kestrova - Please wait....");
}

// The title is program-wide: restoring yields the most recently built window's title.
TEST_F(frmPBarTest, RestoreTitleTakesTheLatestConstruction) {
    frmPBar first("Please wait.");
    frmPBar second;
    first.setTask("Please wait, data downloading.");
    first.restoreTitle();
    EXPECT_EQ(first.windowTitle(), "Kestrova - Connection incoming...");
}

TEST_F(frmPBarTest, FormMatchesTheLayout) {
    frmPBar window("Please wait.");
    EXPECT_EQ(window.objectName(), "frmPBar");
    // The form's size is the least; this short title needs no more.
    EXPECT_EQ(window.minimumSize(), QSize(400, 70));
    EXPECT_EQ(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_EQ(window.size(), QSize(400, 70));
    EXPECT_EQ(window.font().family(), "Arial");

    const QProgressBar* bar = window.findChild<QProgressBar*>("PBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parentWidget(), window.centralWidget());
    EXPECT_EQ(bar->value(), 24);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_FALSE(bar->isTextVisible());
    EXPECT_EQ(window.value(), 24);
    EXPECT_EQ(window.maximum(), 100);

    ASSERT_NE(window.menuBar(), nullptr);
    EXPECT_EQ(window.menuBar()->objectName(), "menubar");
    EXPECT_TRUE(window.menuBar()->actions().isEmpty());
}

// The title bar shows what the window's width allows: a task's long title widens the window
// (the longest Italian title passes the form's width), a short one gives the width back.
TEST_F(frmPBarTest, WidthFollowsTheTitle) {
    frmPBar window("Please wait.");
    window.show();
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const QString longTask = QString("Attendere, scaricamento dei dati in corso. ").repeated(3);
    window.setTask(longTask);
    EXPECT_GE(window.width(), QFontMetrics(titleFont).horizontalAdvance(window.windowTitle()));
    EXPECT_GT(window.width(), 400);
    EXPECT_EQ(window.height(), 70);

    window.restoreTitle();
    EXPECT_EQ(window.size(), QSize(400, 70));
    window.setTask(longTask);
    window.setTask("Wait");
    EXPECT_EQ(window.size(), QSize(400, 70));
}

// Only a title bar: no system menu, no minimise, maximise or close button.
TEST_F(frmPBarTest, WindowHasATitleBarWithoutButtons) {
    QWidget owner;
    frmPBar window("Please wait.", &owner);
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    for (Qt::WindowType button :
         {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
          Qt::WindowCloseButtonHint, Qt::FramelessWindowHint})
        EXPECT_FALSE(flags & button) << button;
}

struct SweepCase {
    qint16 maximum;
    int steps;
    std::vector<qint16> lastValues; // the values after the final steps, in order
};

void PrintTo(const SweepCase& c, std::ostream* os) {
    *os << "maximum " << c.maximum << ", " << c.steps << " steps";
}

class frmPBarSweep : public frmPBarTest, public ::testing::WithParamInterface<SweepCase> {};

// The owners' timer slots step the bar from 0: it runs 1 .. maximum, then 1 again.
TEST_P(frmPBarSweep, StepsWrapAroundAtTheMaximum) {
    const SweepCase& c = GetParam();
    frmPBar window("Please wait.");
    window.setMaximum(c.maximum);
    window.setValue(0);
    EXPECT_EQ(window.maximum(), c.maximum);
    EXPECT_EQ(window.ui()->PBar->minimum(), 0);

    std::vector<qint16> seen;
    for (int i = 0; i < c.steps; ++i) {
        window.advance();
        seen.push_back(window.value());
    }
    const std::vector<qint16> tail(seen.end() - static_cast<long>(c.lastValues.size()), seen.end());
    EXPECT_EQ(tail, c.lastValues);
}

INSTANTIATE_TEST_SUITE_P(
    Maxima, frmPBarSweep,
    ::testing::Values(SweepCase{3, 7, {1, 2, 3, 1, 2, 3, 1}},
                      // The memory erase: 36 s per sweep at 100 ms; after 360 comes 1.
                      SweepCase{360, 362, {359, 360, 1, 2}},
                      // The download.
                      SweepCase{100, 201, {99, 100, 1}}, SweepCase{1, 3, {1, 1, 1}}),
    [](const ::testing::TestParamInfo<SweepCase>& info) {
        return "Maximum" + std::to_string(info.param.maximum);
    });

} // namespace
