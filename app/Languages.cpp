#include "Languages.h"
#include "Qt5IniText.h"
#include "SettingsFiles.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

#include <optional>

namespace kestrova {

const char* const languageFolder = ":lang/Lang";
const char* const translationPattern = "Q470Roamscope_%1.qm";
const char* const translationFilter = "Q470Roamscope_*.qm";
const char* const languageFileName = "Roamscope";

QString languageCodeOfFile(const QString& fileName) {
    QString code = fileName.left(fileName.lastIndexOf(QLatin1Char('.')));
    return code.mid(code.indexOf(QLatin1Char('_')) + 1);
}

QString languageCodeOfLocale(const QString& localeName) {
    const int cut = localeName.lastIndexOf(QLatin1Char('_'));
    return cut < 0 ? QString() : localeName.left(cut);
}

QString languageDisplayName(const QString& code) {
    const QLocale::Language language = QLocale(code).language();
    if (language == QLocale::C)
        return QStringLiteral("Chinese");
    return QLocale::languageToString(language);
}

void switchQtTranslator(QTranslator& translator, const QString& code) {
    QCoreApplication::removeTranslator(&translator);
    if (code.isEmpty())
        return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#else
    const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#endif
    if (translator.load(QStringLiteral("qtbase_") + code, folder))
        QCoreApplication::installTranslator(&translator);
}

namespace {

// The stored code, empty when the key is there without one; nothing without the key.
// The language file may be in the working directory, which is the user's: something else
// there under its name (a folder, a FIFO) is left alone rather than set aside, and never
// opened, so neither the start nor the close can wait on it.
std::optional<QString> storedLanguage(const QString& path) {
    if (isNonRegularEntry(path))
        return std::nullopt;
    prepareSettingsFile(path);
    QSettings settings(path, QSettings::IniFormat);
    for (const QString& key : settings.allKeys())
        if (key.compare(QLatin1String("language"), Qt::CaseInsensitive) == 0)
            return settings.value(key).toString();
    return std::nullopt;
}

} // namespace

QString readLanguageSetting(const QString& path) {
    return storedLanguage(path).value_or(QString());
}

void writeLanguageSetting(const QString& path, const QString& code) {
    if (!settingsWritable() || isNonRegularEntry(path))
        return;
    prepareSettingsFile(path);
    QSettings settings(path, QSettings::IniFormat);
    for (const QString& key : settings.allKeys())
        if (key != QLatin1String("language") &&
            key.compare(QLatin1String("language"), Qt::CaseInsensitive) == 0)
            settings.remove(key);
    settings.setValue(QStringLiteral("language"), code);
    if (settings.isWritable()) {
        syncInQt5Form(settings);
    }
}

QString languageSettingPath() {
    const QString workingFolderFile = QString::fromLatin1(languageFileName);
    const QString userSettings = userSettingsPath();
    if (userSettings.isEmpty())
        return workingFolderFile;
    const QString path =
        QFileInfo(userSettings).path() + QLatin1Char('/') + QLatin1String(languageFileName);
    return moveLanguageSetting(workingFolderFile, path) ? path : workingFolderFile;
}

bool moveLanguageSetting(const QString& from, const QString& to) {
    // A FIFO or a dangling link in the new place counts as a file there: the old one is
    // then not read.
    if (QFileInfo::exists(to) || isNonRegularEntry(to) || !QFileInfo::exists(from))
        return true;
    const std::optional<QString> code = storedLanguage(from);
    if (!code)
        return true;
    const QString folder = QFileInfo(to).absolutePath();
    if (!QDir().mkpath(folder)) {
        qWarning() << "language file" << to << ": its folder cannot be made; the choice stays in"
                   << from;
        return false;
    }
    writeLanguageSetting(to, *code);
    if (storedLanguage(to) != code) {
        qWarning() << "language file" << to << "cannot be written; the choice stays in" << from;
        QFile::remove(to);
        return false;
    }
    if (!QFile::remove(from))
        qWarning() << "language file" << from << "was moved to" << to
                   << "but cannot be removed; it is no longer read";
    return true;
}

} // namespace kestrova
