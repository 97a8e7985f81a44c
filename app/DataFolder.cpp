#include "DataFolder.h"

#include <QDir>

namespace kestrova {

QString& dataFolder() {
    static QString folder;
    return folder;
}

QString createDataFolder(const QString& documentsFolder) {
    const QString application = documentsFolder + QStringLiteral("/Tavrinlab/Kestrova");
    // mkpath rather than one level at a time: a fresh Linux account may have no Documents
    // folder yet, and the result is the same where it exists.
    QDir().mkpath(application);
    return application;
}

} // namespace kestrova
