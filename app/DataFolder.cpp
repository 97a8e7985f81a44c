#include "DataFolder.h"
#include "SettingsFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace kestrova {

namespace {

// Without HOME, Qt takes the file-system root as the home folder and "/Documents" as the
// documents folder: a folder made there would belong to whoever ran the program first. A
// HOME that names no existing folder is refused too: the folders would be made wherever it
// points. The reasons are kept in English: the splash runs before the user's language is
// loaded.
QString refusalOf(const QString& documentsFolder) {
#ifndef Q_OS_WIN
    switch (homeFolderState(qgetenv("HOME"))) {
    case HomeFolder::Unset:
        return QStringLiteral(
            QT_TRANSLATE_NOOP("ViewerUi", "no documents folder: HOME is not set"));
    case HomeFolder::Root:
        return QStringLiteral(QT_TRANSLATE_NOOP(
            "ViewerUi", "no documents folder: the home folder is the file-system root"));
    case HomeFolder::NoFolder:
        return QStringLiteral(
            QT_TRANSLATE_NOOP("ViewerUi", "no documents folder: HOME names no existing folder"));
    case HomeFolder::Usable:
        break;
    }
#endif
    const QString documents = QDir::cleanPath(documentsFolder);
    const bool atRoot =
        !documents.isEmpty() &&
        (QDir(documents).isRoot() ||
         (QDir(QDir::homePath()).isRoot() && QDir(QFileInfo(documents).absolutePath()).isRoot()));
    if (!documents.isEmpty() && !atRoot)
        return QString();
    if (atRoot)
        return QStringLiteral(QT_TRANSLATE_NOOP(
            "ViewerUi", "no documents folder: the home folder is the file-system root"));
    return QStringLiteral(QT_TRANSLATE_NOOP("ViewerUi", "no documents folder"));
}

std::filesystem::path fileSystemPath(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

} // namespace

QString& dataFolder() {
    static QString folder;
    return folder;
}

QString& dataFolderProblem() {
    static QString problem;
    return problem;
}

QString createDataFolder(const QString& documentsFolder, QString* problem) {
    const QString application = documentsFolder + QStringLiteral("/Tavrinlab/Kestrova");
    QString why = refusalOf(documentsFolder);
    if (why.isEmpty()) {
        // All missing levels at once: a fresh Linux account may have no Documents folder
        // yet. The standard library's call, for the system's reason when it fails.
        std::error_code error;
        std::filesystem::create_directories(fileSystemPath(application), error);
        if (error) {
            why = QString::fromLocal8Bit(error.message().c_str());
        } else {
            // Existing is not enough: the settings and the logs are written here.
            QTemporaryFile probe(application + QStringLiteral("/.write-test-XXXXXX"));
            if (!probe.open())
                why = probe.errorString();
        }
    }
    if (problem)
        *problem = why;
    return application;
}

} // namespace kestrova
