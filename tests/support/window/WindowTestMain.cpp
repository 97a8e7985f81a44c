// The window tests need a widget application object and the embedded resources. They run
// under a temporary HOME and in a temporary working folder (where the language file is
// kept), so no test touches the user's files, with the neutral system locale, and on the
// offscreen platform unless told otherwise.
#include "Resources.h"
#include "TempDir.h"
#ifdef KESTROVA_SIM_ON_TEST_CLOCK
#include "SimControls.h"
#include "SimulatedTime.h"
#endif

#include <QApplication>
#include <QDir>
#include <QSettings>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    kestrova::test::TempDir home;
    qputenv("HOME", QByteArray::fromStdString(home.path().string()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home.path() / ".config").string()));
    // The same system locale on every machine: no language code, so English texts.
    qputenv("LC_ALL", "C.UTF-8");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    // Closing a window in a test must not end anything.
    app.setQuitOnLastWindowClosed(false);
    kestrova::initialiseResources();
    QDir::setCurrent(QString::fromStdString(home.path().string()));
    // The monitoring window's map pane starts hidden here: these tests measure the window as
    // its form makes it. The map pane's own tests show it.
    QSettings().setValue(QStringLiteral("map/shown"), false);

#ifdef KESTROVA_SIM_ON_TEST_CLOCK
    // The windows and the simulated instrument behind them run on one test clock.
    static const kestrova::test::SimControls sim(KESTROVA_SIM_D2XX);
    sim.useClock(&kestrova::test::windowClockNow);
#endif

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
