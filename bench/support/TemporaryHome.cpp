#include "TemporaryHome.h"

#include <QDir>
#include <QFile>

namespace kestrova::bench {

namespace {

// An explicit pattern: without an application object the toolkit has no name to put in it.
QString pattern() {
    return QDir::tempPath() + QStringLiteral("/kestrova-XXXXXX");
}

} // namespace

TemporaryHome::TemporaryHome() : home_(pattern()), data_(pattern()) {
    qputenv("HOME", QFile::encodeName(home_.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath(QStringLiteral(".config"))));
    qputenv("LC_ALL", "C.UTF-8");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace kestrova::bench
