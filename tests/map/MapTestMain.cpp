// The base-map sources need an event loop (network replies, queued reads) and images, but
// no widgets. They run under a temporary HOME, where the user's tile cache is made, with
// the program's organisation and application names, as the program runs them.
#include "TempDir.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    kestrova::test::TempDir home;
    const QByteArray path = QByteArray::fromStdString(home.path().string());
    qputenv("HOME", path);
    qputenv("XDG_CONFIG_HOME", path + "/.config");
    qputenv("XDG_CACHE_HOME", path + "/.cache");
    qputenv("LC_ALL", "C.UTF-8");
    // Every request goes to the loopback server, never through a proxy of the machine.
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);

    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tavrin-VQ"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestrova"));
    QDir::setCurrent(QString::fromStdString(home.path().string()));

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
