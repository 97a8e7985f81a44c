// Every window of the program fits a laptop's screen of 1366 x 768, in English and in
// Italian, with the program's style and the toolkit's default font on a Debian desktop. Each
// row of the table opens one window as the program shows it; its frame as shown and the
// least size its layout allows must leave room for a top bar and a title bar, and every button
// in it must be shown whole: a button outside the window, or cut off by the box it sits in,
// cannot be pressed.

#include "DesktopWindowFixture.h"
#include "DialogExport.h"
#include "DialogSampleDistance.h"
#include "LaptopScreen.h"
#include "LimitsDialog.h"
#include "LiveMap.h"
#include "MainWindow.h"
#include "MapSettings.h"
#include "QtPrinters.h"
#include "SurveyTracks.h"
#include "SurveyWindow.h"
#include "frmAbout.h"
#include "frmPBar.h"

#include <QAbstractButton>
#include <QDockWidget>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>

namespace kestrova::test {
namespace {

class WindowSizes;

struct SizedWindow {
    const char* name;
    // Builds the window and shows it in the state the row is about.
    std::function<std::unique_ptr<QWidget>(WindowSizes&)> open;
    // The splash, the progress window and the About window have no button of their own.
    bool hasButtons = true;
};

void PrintTo(const SizedWindow& w, std::ostream* os) {
    *os << w.name;
}

using Row = std::tuple<SizedWindow, std::string>;

std::string text(QSize size) {
    return std::to_string(size.width()) + " x " + std::to_string(size.height());
}

class WindowSizes : public DesktopWindowFixture, public ::testing::WithParamInterface<Row> {
public:
    // The monitoring window, connected to a fresh simulated instrument or with none attached.
    std::unique_ptr<QWidget> monitoringWindow(bool instrument, bool mapShown) {
        if (!instrument)
            qputenv("KESTROVA_SIM_DEVICES", "none");
        MapSettings::setMapShown(mapShown);
        auto window = connected();
        EXPECT_EQ(window->liveMap()->pane()->isVisible(), mapShown);
        EXPECT_EQ(window->currentLanguage(), language()) << "read from the language file";
        return window;
    }
    QString language() const { return QString::fromStdString(std::get<1>(GetParam())); }

protected:
    void SetUp() override { setUpDesktop(std::get<1>(GetParam())); }
    void TearDown() override {
        MapSettings::setMapShown(false);
        DesktopWindowFixture::TearDown();
    }
};

template <typename Window, typename... Arguments>
std::unique_ptr<QWidget> shown(Arguments&&... arguments) {
    auto window = std::make_unique<Window>(std::forward<Arguments>(arguments)...);
    window->show();
    return window;
}

std::unique_ptr<QWidget> limitsDialog(WindowSizes& t, int bands) {
    t.limits.bandNumber = bands;
    auto dialog = shown<LimitsDialog>(t.limits);
    static_cast<LimitsDialog&>(*dialog).fillLimitsDialog();
    return dialog;
}

std::unique_ptr<QWidget> progressWindow(const char* context, const char* task) {
    auto window = std::make_unique<frmPBar>(QStringLiteral("Please wait."));
    window->setTask(QCoreApplication::translate(context, task));
    window->show();
    return window;
}

const SizedWindow windows[] = {
    {"MonitorConnected", [](WindowSizes& t) { return t.monitoringWindow(true, false); }},
    {"MonitorConnectedWithMap", [](WindowSizes& t) { return t.monitoringWindow(true, true); }},
    {"MonitorUnconnected", [](WindowSizes& t) { return t.monitoringWindow(false, false); }},
    {"MonitorUnconnectedWithMap", [](WindowSizes& t) { return t.monitoringWindow(false, true); }},
    {"Survey",
     [](WindowSizes& t) {
         return shown<SurveyWindow>(drivenSurvey({1.0f, 2.0f, 7.0f, 3.0f, 8.0f, 1.0f}),
                                    t.folder() + QStringLiteral("/drive.txt"),
                                    std::array<float, channelSlots>{6.0f, 3.0f, 3.0f, 3.0f},
                                    t.folder(), t.language());
     }},
    {"Export",
     [](WindowSizes& t) { return shown<DialogExport>(nullptr, true, t.folder(), t.limits); }},
    {"LimitsOneBand", [](WindowSizes& t) { return limitsDialog(t, 1); }},
    {"LimitsFourBands", [](WindowSizes& t) { return limitsDialog(t, 4); }},
    {"SampleDistance",
     [](WindowSizes& t) {
         return shown<DialogSampleDistance>(t.distance,
                                            t.folder() + QStringLiteral("/KestrovaInit.ini"));
     }},
    {"About", [](WindowSizes& t) { return shown<frmAbout>(t.release); }, false},
    {"Splash", [](WindowSizes&) { return shown<MainWindow>(); }, false},
    {"ProgressConnection", [](WindowSizes&) { return shown<frmPBar>(); }, false},
    {"ProgressErase",
     [](WindowSizes&) { return progressWindow("ViewerUi", "Please wait, memory erasing"); }, false},
    {"ProgressDownload",
     [](WindowSizes&) { return progressWindow("DialogExport", "Please wait, data downloading."); },
     false},
};

// The widget's object name, or its class where it has none (a table's corner button).
std::string nameOf(const QWidget& widget) {
    return widget.objectName().isEmpty() ? std::string(widget.metaObject()->className())
                                         : widget.objectName().toStdString();
}

// Where a button is cut off: by the window, or by a widget it sits in. Empty when it is shown
// whole.
std::string cutBy(const QAbstractButton& button, const QWidget& window) {
    const QRect place(button.mapTo(&window, QPoint(0, 0)), button.size());
    for (const QWidget* holder = button.parentWidget(); holder && holder != &window;
         holder = holder->parentWidget()) {
        if (!QRect(holder->mapTo(&window, QPoint(0, 0)), holder->size()).contains(place))
            return "its box " + nameOf(*holder);
    }
    if (!window.rect().contains(place))
        return "the window";
    return {};
}

TEST_P(WindowSizes, FitsALaptopScreenWithEveryButtonInSight) {
    const SizedWindow& row = std::get<0>(GetParam());
    std::unique_ptr<QWidget> window = row.open(*this);
    ASSERT_TRUE(window);
    settleLayouts();
    ASSERT_TRUE(window->isVisible());

    const QSize frame = window->frameGeometry().size();
    // The least the user can make the window: what its layout needs, or more where the
    // window holds a larger minimum of its own.
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    RecordProperty("frame", text(frame));
    RecordProperty("least", text(least));
    const QSize room = laptopFrameRoom;
    EXPECT_LE(frame.width(), room.width())
        << "shown " << text(frame) << ", " << frame.width() - room.width() << " px too wide";
    EXPECT_LE(frame.height(), room.height())
        << "shown " << text(frame) << ", " << frame.height() - room.height() << " px too high";
    EXPECT_LE(least.width(), room.width())
        << "at the least " << text(least) << ", " << least.width() - room.width() << " px too wide";
    EXPECT_LE(least.height(), room.height()) << "at the least " << text(least) << ", "
                                             << least.height() - room.height() << " px too high";

    std::ostringstream cut;
    int buttons = 0;
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        // A window of its own (the export dialog's progress window) is measured in its row.
        if (!button->isVisible() || button->window() != window.get())
            continue;
        ++buttons;
        const std::string by = cutBy(*button, *window);
        const QPoint at = button->mapTo(window.get(), QPoint(0, 0));
        if (!by.empty())
            cut << "\n  " << nameOf(*button) << " \"" << button->text().toStdString() << "\" at ("
                << at.x() << ", " << at.y() << "), " << text(button->size()) << ", is cut off by "
                << by;
    }
    RecordProperty("buttons", buttons);
    EXPECT_EQ(buttons > 0, row.hasButtons) << buttons << " buttons shown";
    EXPECT_TRUE(cut.str().empty()) << "in a window of " << text(window->size()) << ":" << cut.str();
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowSizes,
                         ::testing::Combine(::testing::ValuesIn(windows),
                                            ::testing::Values(std::string("en"),
                                                              std::string("it"))),
                         windowRowName<Row>);

} // namespace
} // namespace kestrova::test
