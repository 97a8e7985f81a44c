#pragma once

#include <QObject>
#include <QString>
#include <QTranslator>

class QAction;
class QMenu;

namespace kestrova {

// The Languages menu: one entry per translation found, and the program's translators (its
// own texts and Qt's). Loading a language installs its translation, and the windows
// retranslate themselves on the change event that follows.
class LanguageMenu : public QObject {
    Q_OBJECT

public:
    explicit LanguageMenu(QMenu& menu, QObject* parent = nullptr);

    // The code stored in the language file, or on the first start the system's language
    // (systemCode), which is stored at once: the menu made and that language loaded.
    void applyStartupLanguage(const QString& systemCode);
    // An entry for each translation in the language folder; code's entry checked.
    void createLanguageMenu(const QString& code);
    void loadLanguage(const QString& code);
    void switchTranslator(QTranslator& translator, const QString& fileName);
    // "en", "it": the language loaded.
    const QString& currentLanguage() const { return currentLanguage_; }

signals:
    // The menu got its entries: their captions need keyboard mnemonics.
    void entriesAdded();
    // The user chose a language and it is loaded.
    void languageChosen();

public slots:
    void slotLanguageChanged(QAction* action);

private:
    QMenu& menu_;
    QString currentLanguage_;
    QString languageFolder_;
    QTranslator translator_;
    QTranslator qtTranslator_; // Qt's own texts: standard buttons, file dialogs
};

} // namespace kestrova
