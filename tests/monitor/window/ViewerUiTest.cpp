// The monitoring window against the simulated instrument, loaded through the program's
// own driver-library path. Each test attaches a converter with its own serial number,
// so it meets a freshly powered instrument built from the options it sets.

#include "ViewerUi.h"
#include "FileBytes.h"
#include "FtdiPort.h"
#include "RecordedBoxes.h"
#include "SimulatedTime.h"
#include "TempDir.h"
#include "ui_ViewerUi.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <map>
#include <vector>

using namespace kestrova;
using kestrova::test::readFile;
using kestrova::test::RecordedBoxes;
using kestrova::test::ShownBox;
using kestrova::test::TempDir;

namespace {

// Environment variables carry what a test wants from the simulated instrument: attach() names the
// converter and simulate() sets one option, both before start(), which builds the window and lets
// it connect. When start() returns, the connection has succeeded or failed, the message boxes it
// raised are in boxes, and exitStatus tells whether the window ended the program.
class ViewerUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GoogleTest makes a new fixture object for each test, so only a static count carries on
        // from one test to the next (VT1, VT2 and so on).
        static int serial = 0;
        // A new converter, hence a new instrument, for every test.
        attach("FT232R USB UART=VT" + std::to_string(++serial));
    }
    void TearDown() override {
        for (const char* name : options)
            qunsetenv(name);
        // attach() does not enter this variable in options, so the loop above does not cover it.
        qunsetenv("KESTROVA_SIM_DEVICES");
    }

    static void attach(const std::string& devices) {
        qputenv("KESTROVA_SIM_DEVICES", devices.c_str());
    }
    // Only the pointer to the name is kept, and TearDown() reads it again, so pass a string
    // literal or something else that outlives the test body.
    void simulate(const char* name, const char* value) {
        qputenv(name, value);
        options.push_back(name);
    }

    // The window as the splash hands over to it, with short waits.
    std::unique_ptr<ViewerUi> start(const QStringList& arguments = {}) {
        QString error;
        std::optional<LinkOptions> o =
            LinkOptions::parse(QStringList{"--d2xx", KESTROVA_SIM_D2XX} + arguments, error);
        // The window keeps its settings and limits files in the test's own folder. A test holds
        // the window in a local variable, so it is destroyed before dir and the other members it
        // uses.
        auto w = std::make_unique<ViewerUi>(*o, QString::fromStdString(dir.path().string()));
        w->useClock(kestrova::test::windowClock());
        w->timings.readAnswerMs = 600;
        // Clock, waits and this handler must be in place before initialiseAfterSplash(), which
        // connects and can already end the program, as it does for a probe that needs newer
        // firmware. The handler only notes the status, so the test runs on.
        w->endProcess = [this](int status) { exitStatus = status; };
        w->show();
        w->initialiseAfterSplash();
        return w;
    }

    // A button also counts as disabled when a widget around it is. The names are sorted, so
    // expected lists must be in alphabetical order, whatever the order of the widgets in the
    // window.
    std::vector<std::string> enabledButtons(ViewerUi& w) {
        std::vector<std::string> names;
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->isEnabled() && b->objectName() != "pbGpsLed")
                names.push_back(b->objectName().toStdString());
        std::sort(names.begin(), names.end());
        return names;
    }

    bool sawBox(const std::string& kind, const std::string& text) const {
        return recorded.saw(kind, text);
    }

    TempDir dir;
    // Must stay declared before boxes and answerYes, which are references into it and are bound in
    // the order of declaration.
    RecordedBoxes recorded;
    std::vector<ShownBox>& boxes = recorded.shown;
    bool& answerYes = recorded.answerYes;
    // -1 means that endProcess has not been called; a normal end gives 0.
    int exitStatus = -1;
    std::vector<const char*> options;
};

} // namespace

TEST_F(ViewerUiTest, StartsWithNoDeviceAttached) {
    // Replaces the converter that SetUp() has just attached.
    attach("none");
    auto w = start();
    // Stops the test here if there is no box, because the next lines read boxes[0].
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, "critical");
    EXPECT_EQ(boxes[0].title, "Warning");
    // The usual text, and below it what was looked for and what to do.
    EXPECT_EQ(boxes[0].text, "Cannot open USB Q470\n\nNo USB converter \"FT232R USB UART\" was "
                             "found. Plug the instrument's USB cable in, switch the instrument on "
                             "and press Connect.");
    EXPECT_FALSE(w->instrumentConnected());
    EXPECT_EQ(enabledButtons(*w),
              (std::vector<std::string>{"pbConnect", "pbExit", "pbExportData"}));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(dir.file("KestrovaInit.ini"))));
}

TEST_F(ViewerUiTest, ConnectsAndSetsUpTheProbe) {
    const std::string commands = dir.file("commands.txt");
    simulate("KESTROVA_SIM_COMMAND_LOG", commands.c_str());
    auto w = start();
    // The start-up sequence, as the instrument received it.
    EXPECT_EQ(readFile(commands), "#BM$MDM0*\n#BM?MES*\n#BM?IDNF*\n#BM?MES*\n#BM$MDM0*\n"
                                  "#BMSSWIO*\n#BM?MDM*\n#BM?PRB*\n");
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    EXPECT_TRUE(w->instrumentConnected());
    EXPECT_EQ(w->windowTitle(), "Kestrova v. 1.11.0 - EZ-4K-72");
    EXPECT_EQ(w->ui()->pbConnect->text(), "Disconnect");
    EXPECT_EQ(enabledButtons(*w), (std::vector<std::string>{"pbConnect", "pbEraseMemory", "pbExit",
                                                            "pbExportData", "pbStart", "pbTime"}));
    // isVisible() is true only if the window itself is shown too, which start() has seen to.
    for (QGroupBox* box : {w->ui()->gbWBand, w->ui()->gbE2, w->ui()->gbE3, w->ui()->gbE4})
        EXPECT_TRUE(box->isVisible() && box->isEnabled()) << box->objectName().toStdString();
    EXPECT_EQ(w->ui()->gbE4->title(), "940MHz");
    EXPECT_EQ(w->ui()->lbWBandU->text(), "V/m");
    EXPECT_EQ(w->identity().model, "ZMR-Q470-00");

    // The limits file of a new probe holds the defaults with the probe's unit.
    const AlarmLimits stored = readLimitsFile(dir.file("EZ-4K-72_limits.dat").c_str());
    EXPECT_EQ(stored.checkCode, settingsMarker);
    EXPECT_EQ(stored.wbLimit, 200.0f);
    EXPECT_EQ(stored.bandNumber, 4);
    EXPECT_EQ(stored.e4Unit, "V/m");

    // Every answer is in the session log as received.
    const std::string log = readFile(w->sessionLog().fileName().toStdString());
    EXPECT_NE(log.find("#BM MDM=0*\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("#BM IDN=Area Monitor;Tavrin-VQ,ZMR-Q470-00;"), std::string::npos);
    EXPECT_NE(log.find("#BM PRB=EZ-4K-72:"), std::string::npos);
}

TEST_F(ViewerUiTest, OneBandProbeShowsTheWidebandOnly) {
    simulate("KESTROVA_SIM_PROBE", "HZ-1K-71");
    simulate("KESTROVA_SIM_UNIT", "A/m");
    auto w = start();
    EXPECT_EQ(w->windowTitle(), "Kestrova v. 1.11.0 - HZ-1K-71");
    EXPECT_FALSE(w->ui()->gbE2->isVisible());
    EXPECT_FALSE(w->ui()->gbE4->isEnabled());
    EXPECT_EQ(w->ui()->lbWBandU->text(), "A/m");
}

TEST_F(ViewerUiTest, ConnectionFailuresShowTheirBoxAndCloseThePort) {
    struct Case {
        const char* option;
        const char* value;
        const char* text;
    } cases[] = {
        {"KESTROVA_SIM_SILENT_AFTER", "0", "ZMR-Q470-00 is not connected to the PC."},
        {"KESTROVA_SIM_WIFI_STAYS_ON", "1", "Could not disable the wifi module"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // Each pass attaches a converter of its own, so the second case does not meet the
        // instrument the first one silenced. The letters VF keep these serial numbers apart from
        // the VT ones of SetUp().
        static int serial = 0;
        attach("FT232R USB UART=VF" + std::to_string(++serial));
        // Without this a box from the first case could satisfy the check of the second.
        boxes.clear();
        simulate(c.option, c.value);
        auto w = start();
        EXPECT_TRUE(sawBox("information", c.text));
        EXPECT_FALSE(w->instrumentConnected());
        EXPECT_EQ(w->port()->rxQueueLength(), 0u);
        // PortFailed is the wanted answer here: the window has closed the port after the failure,
        // which leaves this call nothing to close.
        EXPECT_EQ(w->port()->closeDeviceChecked(), FtdiPort::PortFailed) << "closed already";
        EXPECT_EQ(enabledButtons(*w),
                  (std::vector<std::string>{"pbConnect", "pbExit", "pbExportData"}));
        // Has to happen within the loop. TearDown() comes after both cases, and an instrument
        // still silent in the second would never get as far as the wifi failure.
        qunsetenv(c.option);
    }
}

// With the default probe, old firmware brings up an information box and nothing more; the
// connection stays. The next test has a probe for which the version is decisive.
TEST_F(ViewerUiTest, OldFirmwareAtStartUpIsReportedAndTheSequenceGoesOn) {
    simulate("KESTROVA_SIM_FIRMWARE", "1.60");
    auto w = start();
    EXPECT_TRUE(sawBox("information", "The ZMR-Q470-00 firmware is to old, please update it."));
    EXPECT_TRUE(w->instrumentConnected());
}

TEST_F(ViewerUiTest, ProbeNeedingNewerFirmwareEndsTheProgramWithoutAsking) {
    simulate("KESTROVA_SIM_PROBE", "EZ-1K-75");
    // One step below the 1.85 this probe needs.
    simulate("KESTROVA_SIM_FIRMWARE", "1.84");
    auto w = start();
    EXPECT_TRUE(sawBox("critical", "The area monitor firmware is out of date. Please upgrade to "
                                   "1.85 or newer.\n\rThe program will be closed now."));
    for (const ShownBox& b : boxes)
        EXPECT_NE(b.kind, "question");
    // Nothing here closes the window, so a status other than -1 shows that the end came from
    // within start().
    EXPECT_EQ(exitStatus, 0);
}

TEST_F(ViewerUiTest, UnsupportedProbesAreRefused) {
    // The null entry stands for the second way to be refused: the default probe, but with one part
    // too many in its answer.
    const char* answers[] = {"EZ-1K-77", nullptr};
    for (const char* probe : answers) {
        boxes.clear();
        static int serial = 0;
        attach("FT232R USB UART=VP" + std::to_string(++serial));
        if (probe)
            simulate("KESTROVA_SIM_PROBE", probe);
        else
            simulate("KESTROVA_SIM_UNIT", "V/m;extra"); // a third ';'-part
        answerYes = false; // the close handler asks; No keeps the window
        auto w = start();
        EXPECT_TRUE(sawBox("critical", "The model of probe connected to the station is not "
                                       "supported in mobile version"));
        EXPECT_TRUE(sawBox("question", "The software will be closed, \n are you sure?\n"));
        // Still -1, because the No given to the question stopped the close before endProcess was
        // reached.
        EXPECT_EQ(exitStatus, -1);
        // Clears whichever of the two this pass has set. If EZ-1K-77 stayed set, the second pass
        // would be refused for its model and the extra part would go untested.
        qunsetenv("KESTROVA_SIM_PROBE");
        qunsetenv("KESTROVA_SIM_UNIT");
    }
}

TEST_F(ViewerUiTest, DisconnectAndConnectAgain) {
    auto w = start();
    // pbConnect works both ways, so without a connection the click below would connect instead of
    // disconnecting.
    ASSERT_TRUE(w->instrumentConnected());
    const QString firstLog = w->sessionLog().fileName();
    w->ui()->pbConnect->click();
    EXPECT_FALSE(w->instrumentConnected());
    EXPECT_FALSE(w->sessionLog().isOpen());
    EXPECT_EQ(w->ui()->pbConnect->text(), "Connect");
    EXPECT_EQ(w->ui()->lbBat->text(), "0.00000");
    EXPECT_EQ(enabledButtons(*w),
              (std::vector<std::string>{"pbConnect", "pbExit", "pbExportData"}));

    // 1100 ms always crosses into another second: a log opened at 10:00:00.000 is followed by one
    // at 10:00:01.100 at the earliest.
    kestrova::test::windowClock().pauseWithEvents(1100); // a new second, so a new log file
    w->ui()->pbConnect->click();
    EXPECT_TRUE(w->instrumentConnected());
    EXPECT_NE(w->sessionLog().fileName(), firstLog);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ViewerUiTest, CloseAsksAndOnYesSavesAndEnds) {
    auto w = start();
    answerYes = false;
    w->close();
    EXPECT_TRUE(w->isVisible()) << "No keeps the window";
    EXPECT_EQ(exitStatus, -1);

    answerYes = true;
    // Noted before the close, as the file is looked up by this name afterwards.
    const QString log = w->sessionLog().fileName();
    w->close();
    EXPECT_EQ(exitStatus, 0);
    EXPECT_TRUE(QFileInfo::exists(log)) << "a log with content stays";
    EXPECT_EQ(readSettingsFile(QString::fromStdString(dir.file("KestrovaInit.ini"))).checkCode,
              settingsMarker);
}

TEST_F(ViewerUiTest, EmptyLogIsDeletedAtClose) {
    // An instrument that never answers leaves the connection's log empty.
    simulate("KESTROVA_SIM_SILENT_AFTER", "0");
    auto w = start();
    const QString log = w->sessionLog().fileName();
    // The file has to be there first, otherwise its absence at the end would not prove that
    // closing deleted it.
    ASSERT_TRUE(QFileInfo::exists(log));
    EXPECT_EQ(QFileInfo(log).size(), 0);
    w->close();
    EXPECT_EQ(exitStatus, 0);
    EXPECT_FALSE(QFileInfo::exists(log));
}

TEST_F(ViewerUiTest, SpeedLineFollowsTheExactSwitch) {
    attach("none");
    // Differs from the real switch only in its capital letter, and must have no effect.
    auto plain = start({"/Speed"});
    EXPECT_FALSE(plain->speedDisplay());
    auto speed = start({"/speed"});
    EXPECT_TRUE(speed->speedDisplay());
    EXPECT_FALSE(speed->ui()->lbSpeed->isHidden());
    // Looked at once the second window exists, so it also shows that one window's switch leaves
    // the other alone. isHidden() asks about the label itself, not about the windows around it.
    EXPECT_TRUE(plain->ui()->lbSpeed->isHidden());
}

TEST_F(ViewerUiTest, LimitsAndAlarmReachTheProbesFile) {
    auto w = start();
    ASSERT_TRUE(w->instrumentConnected());
    const QString path = QString::fromStdString(dir.file("EZ-4K-72_limits.dat"));

    w->ui()->actionAlarm->trigger(); // checkable: now on
    // Read while the window is still open: the change is written at once, not at the close.
    EXPECT_TRUE(readLimitsFile(path).alarmEnabled);

    w->ui()->actionLimits->trigger();
    // Only a starting value, since the order of the top-level widgets is not fixed. The loop picks
    // the visible limits dialog, and if there is none the name check below stops the test.
    // trigger() has returned with the dialog still open, so the test can operate it.
    auto* dialog = QApplication::topLevelWidgets().last();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "LimitsDialog" && top->isVisible())
            dialog = top;
    ASSERT_EQ(dialog->objectName(), "LimitsDialog");
    auto* wb = dialog->findChild<QLineEdit*>("leLmtWb");
    ASSERT_NE(wb, nullptr);
    wb->setText("1,5"); // a decimal comma is accepted
    auto* box = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    box->button(QDialogButtonBox::Ok)->click();
    // 1.5 has an exact binary form, so comparing for equality is sound both in memory and after
    // the trip through the file.
    EXPECT_EQ(w->alarmLimits().wbLimit, 1.5f);
    EXPECT_EQ(readLimitsFile(path).wbLimit, 1.5f);
}
