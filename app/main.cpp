// Kestrova: the splash window, then the monitoring window, which runs the program.

#include "CommandLine.h"
#include "DataFolder.h"
#include "LinkOptions.h"
#include "MainWindow.h"
#include "Resources.h"
#include "ViewerUi.h"

#include <QApplication>
#include <QIcon>
#include <QStyleFactory>

#include <cstdio>
#include <cstdlib>

namespace {

// Without a display the toolkit would abort with a terse platform-plugin message.
bool displayAvailable() {
#if defined(Q_OS_LINUX)
    const auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

} // namespace

int main(int argc, char** argv) {
    // The usage is printed before the toolkit starts: it needs no display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (kestrova::asksForUsage(arguments)) {
        std::fputs(kestrova::programUsage, stdout);
        return 0;
    }

    if (!displayAvailable()) {
        std::fprintf(stderr,
                     "kestrova: no display to show the window on.\n"
                     "  Run it in a desktop session, or on a machine without one under a virtual\n"
                     "  display:  xvfb-run -a %s %s\n"
                     "  or without any window at all:  QT_QPA_PLATFORM=offscreen %s ...\n",
                     argv[0], argc > 1 ? "--simulate" : "", argv[0]);
        return 1;
    }

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // On a high-density screen the windows scale as a whole, and images and the lamp are
    // drawn with the screen's own pixels (always so on Qt 6). Whole factors only: a screen
    // of 100 dots per inch stays at 1 instead of a blurred 1.04, and at 120 or 144 the
    // window's own smaller digits still apply; from 192 up it doubles.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
#endif
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tavrin-VQ"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("tavrin-vq.example"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestrova"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    kestrova::initialiseResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon/icon/AppIcon.png")));
    // Ties the windows to the installed menu entry (kestrova.desktop) on Linux desktops.
    QGuiApplication::setDesktopFileName(QStringLiteral("kestrova"));

    QString error;
    const std::optional<kestrova::LinkOptions> options =
        kestrova::LinkOptions::parse(app.arguments().mid(1), error);
    if (!options) {
        std::fprintf(stderr, "kestrova: %s\n\n%s", qPrintable(error), kestrova::programUsage);
        return 2;
    }

    kestrova::MainWindow splash;
    splash.createMonitor = [&options]() -> QWidget* {
        return new kestrova::ViewerUi(*options, kestrova::dataFolder());
    };
    splash.initialiseMonitor = [](QWidget* monitor) {
        static_cast<kestrova::ViewerUi*>(monitor)->initialiseAfterSplash();
    };
    splash.show();
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
    return app.exec();
}
