// The window tests need a widget application object and the embedded resources. They run
// under a temporary HOME, so no test touches the user's Documents folder, and on the
// offscreen platform unless told otherwise.
#include "Resources.h"
#include "TempDir.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    kestrova::test::TempDir home;
    qputenv("HOME", QByteArray::fromStdString(home.path().string()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home.path() / ".config").string()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    // Closing a window in a test must not end anything.
    app.setQuitOnLastWindowClosed(false);
    kestrova::initialiseResources();

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
