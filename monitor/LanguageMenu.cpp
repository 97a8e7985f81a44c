/*
 * Builds a menu of the translations found in a folder and keeps the program's translators in step
 * with the entry chosen. At start the stored code, or else the system's, goes through
 * createLanguageMenu and then loadLanguage; a later click reaches loadLanguage through
 * slotLanguageChanged. Unless that code is already loaded, both paths end in switchTranslator,
 * which changes the program's own texts together with Qt's.
 */
#include "LanguageMenu.h"

#include "Languages.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLocale>
#include <QMenu>

namespace kestrova {

LanguageMenu::LanguageMenu(QMenu& menu, QObject* parent) : QObject(parent), menu_(menu) {}

void LanguageMenu::applyStartupLanguage(const QString& systemCode) {
    const QString file = languageSettingPath();
    QString code = readLanguageSetting(file);
    if (code.isEmpty()) {
        code = systemCode;
        writeLanguageSetting(file, code);
    }
    // The menu comes first because createLanguageMenu sets languageFolder_, the folder
    // switchTranslator loads from.
    createLanguageMenu(code);
    loadLanguage(code);
}

void LanguageMenu::createLanguageMenu(const QString& code) {
    auto* group = new QActionGroup(&menu_);
    group->setExclusive(true);
    connect(group, &QActionGroup::triggered, this, &LanguageMenu::slotLanguageChanged);
    languageFolder_ = QString::fromLatin1(languageFolder);
    const QStringList files = QDir(languageFolder_)
                                  .entryList({QString::fromLatin1(translationFilter)}, QDir::Files,
                                             QDir::Name | QDir::IgnoreCase);
    for (const QString& file : files) {
        const QString fileCode = languageCodeOfFile(file);
        auto* action = new QAction(languageDisplayName(fileCode), this);
        action->setCheckable(true);
        action->setData(fileCode);
        if (fileCode == code || fileCode == currentLanguage_)
            action->setChecked(true);
        menu_.addAction(action);
        group->addAction(action);
    }
    emit entriesAdded();
}

void LanguageMenu::loadLanguage(const QString& code) {
    if (code == currentLanguage_)
        return;
    // Set before the switch, since switchTranslator passes it on for Qt's texts; it stays set even
    // when no file for the code loads.
    currentLanguage_ = code;
    QLocale::setDefault(QLocale(code));
    switchTranslator(translator_, QString::fromLatin1(translationPattern).arg(code));
}

void LanguageMenu::switchTranslator(QTranslator& translator, const QString& fileName) {
    QCoreApplication::removeTranslator(&translator);
    // A missing file leaves the program in its English source texts.
    if (!translator.load(fileName, languageFolder_)) {
        switchQtTranslator(qtTranslator_, QString());
        return;
    }
    switchQtTranslator(qtTranslator_, currentLanguage_);
    qDebug() << fileName;
    QCoreApplication::installTranslator(&translator);
}

// Clicking the entry already checked triggers too: loadLanguage then returns at once, but
// languageChosen is still emitted.
void LanguageMenu::slotLanguageChanged(QAction* action) {
    if (!action)
        return;
    loadLanguage(action->data().toString());
    emit languageChosen();
}

} // namespace kestrova
