#include "ReleaseInfo.h"
#include "SettingsFiles.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

namespace kestrova {

namespace {
const QString releaseDate = QStringLiteral("01/09/20");
}

QString makeVersionText(const QString& versionNumber) {
    const QStringList parts = versionNumber.split(QLatin1Char('.'));
    const auto part = [&parts](int i) { return i < parts.size() ? parts.at(i) : QString(); };
    const QString majorMinor = part(0) + QLatin1Char('.') + part(1);
    // A patch that is not a number counts as 0.
    if (part(2).toInt() != 0)
        return majorMinor + QLatin1Char('.') + part(2);
    return majorMinor;
}

QString releaseFilePath(const QString& folder) {
    return folder + QStringLiteral("/") + QStringLiteral("Kestrova") + QStringLiteral(".dat");
}

void readReleaseInfo(ReleaseInfo& info, const QString& folder) {
    const QString path = releaseFilePath(folder);
    info.releaseDate = releaseDate;

    // Something other than a regular file under the name (a FIFO would hold the start) is
    // no release file.
    if (!QFile::exists(path) || isNonRegularEntry(path)) {
        info.versionText = makeVersionText();
        info.setupRelease.clear();
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        info.versionText = makeVersionText();
        info.setupRelease = line.section(QLatin1Char(':'), 0, 0);
    }
}

QString releaseBoxText(const QString& model, const QString& firmwareVersion,
                       const QString& firmwareDate, const ReleaseInfo& release) {
    // " date:" is fixed and has no space after the colon.
    return model + QCoreApplication::translate("ViewerUi", "\nFW: ") + firmwareVersion +
           QStringLiteral(" date:") + firmwareDate +
           QCoreApplication::translate("ViewerUi", "\n\nSW Release: ") + release.versionText +
           QStringLiteral(" date:") + release.releaseDate +
           QCoreApplication::translate("ViewerUi", "\nSetup Release: ") + release.setupRelease;
}

QString serialNumberBoxText(const QString& model, const QString& serialNumber) {
    return model + QStringLiteral("\nS/N: ") + serialNumber;
}

QString calibrationBoxText(const QString& probeModel, const QString& calibrationDate) {
    return QCoreApplication::translate("ViewerUi", "Probe name: %1").arg(probeModel) +
           QStringLiteral("\nCalibration date: ") + calibrationDate;
}

} // namespace kestrova
