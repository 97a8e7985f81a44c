// The information menu's three boxes and the About window, as the monitoring window
// shows them, with the simulated instrument's identity and a release data file.

#include "FileBytes.h"
#include "Languages.h"
#include "RecordedBoxes.h"
#include "SimulatedTime.h"
#include "TempDir.h"
#include "ViewerUi.h"
#include "frmAbout.h"
#include "ui_ViewerUi.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLocale>

using namespace kestrova;
using kestrova::test::TempDir;
using kestrova::test::writeFile;

namespace {

// Each test starts a full monitoring window, triggers its menu actions and compares the recorded
// box texts with the expected ones. start() uses the test's temporary folder both as the window's
// folder and as its release folder, so a test that needs Kestrova.dat writes it before the read it
// is meant for. The device list is an environment variable that must be set before start(), which
// connects. boxOf() then turns one action into the text of the one box it may open.
class InfoBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        // The static counter outlives the fixture, so tests run in one process get different
        // device serials: IB1, then IB2.
        qputenv("KESTROVA_SIM_DEVICES", ("FT232R USB UART=IB" + std::to_string(++serial)).c_str());
        defaultLocale = QLocale();
    }
    void TearDown() override {
        qunsetenv("KESTROVA_SIM_DEVICES");
        // A start stores the language it picks, and a stored one wins over the system's: left
        // behind, "it" would turn the next test's boxes Italian.
        QFile::remove(languageSettingPath());
        QLocale::setDefault(defaultLocale);
    }

    // The default "C" has no country part, so no translation is loaded and the texts stay English.
    // Clock, timings and hooks are set before initialiseAfterSplash(), which already uses them.
    std::unique_ptr<ViewerUi> start(const QString& locale = QStringLiteral("C")) {
        QString error;
        auto o = LinkOptions::parse({"--d2xx", KESTROVA_SIM_D2XX}, error);
        auto w = std::make_unique<ViewerUi>(*o, QString::fromStdString(dir.path().string()));
        w->useClock(kestrova::test::windowClock());
        w->timings.readAnswerMs = 600;
        w->endProcess = [](int) {};
        w->systemLocaleName = [locale] { return locale; };
        w->releaseFolder = QString::fromStdString(dir.path().string());
        w->show();
        w->initialiseAfterSplash();
        return w;
    }

    // The text of the box one menu action opens.
    QString boxOf(QAction* action) {
        recorded.shown.clear();
        action->trigger();
        EXPECT_EQ(recorded.shown.size(), 1u);
        // EXPECT_EQ does not stop the test, so this keeps shown[0] from being read when no box
        // opened.
        if (recorded.shown.empty())
            return QString();
        EXPECT_EQ(recorded.shown[0].kind, "information");
        EXPECT_EQ(recorded.shown[0].title, "Info");
        return QString::fromStdString(recorded.shown[0].text);
    }

    TempDir dir;
    kestrova::test::RecordedBoxes recorded;
    QLocale defaultLocale;
};

} // namespace

TEST_F(InfoBoxes, ShowTheConnectedInstrumentAndTheRelease) {
    // Of the two lines the box shows the second, cut at its colon: "2.3:setup" gives 2.3.
    writeFile(dir.file("Kestrova.dat"), "0.9:old\n2.3:setup\n");
    auto w = start();
    ASSERT_TRUE(w->instrumentConnected());
    Ui::ViewerUi& ui = *w->ui();

    EXPECT_EQ(boxOf(ui.actionRelease).toStdString(),
              "ZMR-Q470-00\nFW: 1.86 date:14/01/20\n\nSW Release: 1.11 date:01/09/20\n"
              "Setup Release: 2.3");
    // The serial number is the identity answer's fourth field without the frame end it came
    // with ("241Q0417*\r\n").
    EXPECT_EQ(boxOf(ui.actionSerial_number).toStdString(), "ZMR-Q470-00\nS/N: 241Q0417");
    EXPECT_EQ(boxOf(ui.actionProbe_calibration_date).toStdString(),
              "Probe name: EZ-4K-72\nCalibration date: 12/11/19");
}

TEST_F(InfoBoxes, WithoutInstrumentOrReleaseFileOnlyTheFixedPiecesShow) {
    // Replaces the list SetUp() made, so it has to come before start().
    qputenv("KESTROVA_SIM_DEVICES", "none");
    auto w = start();
    ASSERT_FALSE(w->instrumentConnected());
    Ui::ViewerUi& ui = *w->ui();
    EXPECT_EQ(boxOf(ui.actionRelease).toStdString(),
              "\nFW:  date:\n\nSW Release: 1.11 date:01/09/20\nSetup Release: ");
    EXPECT_EQ(boxOf(ui.actionSerial_number).toStdString(), "\nS/N: ");
    EXPECT_EQ(boxOf(ui.actionProbe_calibration_date).toStdString(),
              "Probe name: \nCalibration date: ");
}

TEST_F(InfoBoxes, ItalianReleaseBoxHasNoSpaceAfterItsColons) {
    auto w = start(QStringLiteral("it_IT"));
    const QString text = boxOf(w->ui()->actionRelease);
    EXPECT_NE(text.indexOf("\n\nVersione SW:1.11 date:01/09/20\nVersione setup:"), -1)
        << text.toStdString();
}

TEST_F(InfoBoxes, ReleaseFileIsReadAgainAfterEachConnectClick) {
    writeFile(dir.file("Kestrova.dat"), "first\n");
    auto w = start();
    EXPECT_EQ(w->releaseInfo().setupRelease, "first");
    writeFile(dir.file("Kestrova.dat"), "second:x\n");
    // start() left the window connected, so the first click disconnects and the second connects.
    w->on_pbConnect_clicked(); // disconnect: nothing read
    EXPECT_EQ(w->releaseInfo().setupRelease, "first");
    w->on_pbConnect_clicked(); // connect again
    ASSERT_TRUE(w->instrumentConnected());
    EXPECT_EQ(w->releaseInfo().setupRelease, "second");
}

TEST_F(InfoBoxes, AboutShowsTheOneAboutWindowWithTheRelease) {
    auto w = start();
    frmAbout* about = w->aboutWindow();
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(about->isVisible());
    w->ui()->actionAbout->trigger();
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowTitle().toStdString(), "About - Kestrova v1.11   01/09/20");
    about->close();
    w->ui()->actionAbout->trigger();
    // Closing only hid the window: the same object is shown again.
    EXPECT_EQ(w->aboutWindow(), about);
    EXPECT_TRUE(about->isVisible());
    // The monitoring window is closed but not destroyed, so the pointer can still be asked.
    w->close();
    EXPECT_FALSE(about->isVisible());
}
