#include "Languages.h"
#include "Qt5IniText.h"
#include "SettingsFiles.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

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

// The language file lives in the working directory, which is the user's: something else
// there under its name (a folder, a FIFO) is left alone rather than set aside, and never
// opened, so neither the start nor the close can wait on it.
QString readLanguageSetting(const QString& path) {
    if (isNonRegularEntry(path))
        return QString();
    prepareSettingsFile(path);
    QSettings settings(path, QSettings::IniFormat);
    for (const QString& key : settings.allKeys())
        if (key.compare(QLatin1String("language"), Qt::CaseInsensitive) == 0)
            return settings.value(key).toString();
    return QString();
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

} // namespace kestrova
