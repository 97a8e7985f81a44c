#pragma once

// The software's release facts and the texts of the information menu's three boxes.

#include <QCoreApplication>
#include <QString>

namespace kestrova {

// Major.minor, with the patch only when it is a non-zero number: "1.11.0" gives "1.11",
// "1.11.3" stays "1.11.3". Missing parts read empty.
QString makeVersionText(const QString& versionNumber = QStringLiteral("1.11.0"));

// Held by the monitoring window for the whole run; the About window reads it on each show.
struct ReleaseInfo {
    QString versionText;  // from makeVersionText
    QString releaseDate;  // always "01/09/20"
    QString setupRelease; // from the release data file, empty without one
};

// The release data file the installer puts beside the program: folder + "/Kestrova.dat".
QString releaseFilePath(const QString& folder);

// Sets the release date, then reads the release data file in the given folder: each line
// sets the version text and, from the text before its first ':', the setup release; so the
// last line decides. Without the file, or with something there that is no regular file (nor
// a link to one), the setup release is empty. A file that cannot be
// opened or holds no line leaves version and setup release as they were.
void readReleaseInfo(ReleaseInfo& info,
                     const QString& folder = QCoreApplication::applicationDirPath());

// The texts of the Release, Serial number and Probe calibration date boxes. The
// translated pieces are looked up in the monitoring window's context; the rest is fixed.
// Instrument facts are empty until an instrument has been identified.
QString releaseBoxText(const QString& model, const QString& firmwareVersion,
                       const QString& firmwareDate, const ReleaseInfo& release);
QString serialNumberBoxText(const QString& model, const QString& serialNumber);
QString calibrationBoxText(const QString& probeModel, const QString& calibrationDate);

} // namespace kestrova
