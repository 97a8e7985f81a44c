// The language menu and switch of the monitoring window, with the embedded translations,
// against the simulated instrument. The language file lives in the configuration folder of
// the temporary home the test program sets.

#include "FileBytes.h"
#include "Languages.h"
#include "QtPrinters.h"
#include "RecordedBoxes.h"
#include "SimulatedTime.h"
#include "TempDir.h"
#include "ViewerUi.h"
#include "ui_ViewerUi.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

using namespace kestrova;
using kestrova::test::readFile;
using kestrova::test::TempDir;
using kestrova::test::writeFile;

namespace {

// Counts the language-change events a window receives: one per translator change.
class LanguageChanges : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::LanguageChange)
            ++count;
        return false;
    }
};

class Language : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        qputenv("KESTROVA_SIM_DEVICES", ("FT232R USB UART=LG" + std::to_string(++serial)).c_str());
        QFile::remove(languageSettingPath());
        defaultLocale = QLocale();
    }
    void TearDown() override {
        qunsetenv("KESTROVA_SIM_DEVICES");
        QFile::remove(languageSettingPath());
        QLocale::setDefault(defaultLocale);
    }

    std::unique_ptr<ViewerUi> start(const QString& systemLocale) {
        QString error;
        auto o = LinkOptions::parse({"--d2xx", KESTROVA_SIM_D2XX}, error);
        auto w = std::make_unique<ViewerUi>(*o, QString::fromStdString(dir.path().string()));
        w->useClock(kestrova::test::windowClock());
        w->timings.readAnswerMs = 600;
        w->endProcess = [](int) {};
        w->systemLocaleName = [systemLocale] { return systemLocale; };
        w->show();
        w->initialiseAfterSplash();
        return w;
    }

    // Choosing a language from the menu; the windows retranslate when the toolkit's
    // language-change events are delivered.
    static void choose(ViewerUi& w, const QString& code) {
        languageAction(w, code)->trigger();
        QCoreApplication::processEvents();
    }

    static QAction* languageAction(ViewerUi& w, const QString& code) {
        for (QAction* a : w.ui()->menuLanguages->actions())
            if (!a->isSeparator() && a->data().toString() == code)
                return a;
        return nullptr;
    }

    TempDir dir;
    QLocale defaultLocale;
    kestrova::test::RecordedBoxes boxes;
};

} // namespace

TEST_F(Language, FirstStartOnAnItalianSystemIsItalianAndRemembered) {
    auto w = start("it_IT");
    EXPECT_EQ(readLanguageSetting(languageSettingPath()), "it");
    EXPECT_FALSE(QFile::exists(QString::fromLatin1(languageFileName)))
        << "nothing in the working folder, which is the home folder from the desktop menu";
    EXPECT_EQ(w->currentLanguage(), "it");

    // The menu: a separator, then one checkable entry per embedded translation, sorted.
    const QList<QAction*> actions = w->ui()->menuLanguages->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[0]->isSeparator());
    // Each with its key letter marked, as every menu entry is.
    EXPECT_EQ(actions[1]->text(), "&English");
    EXPECT_EQ(actions[2]->text(), "&Italian");
    EXPECT_FALSE(actions[1]->isChecked());
    EXPECT_TRUE(actions[2]->isChecked());
    EXPECT_EQ(actions[2]->data().toString(), "it");

    EXPECT_EQ(w->ui()->pbStart->text(), "Avvia");
    EXPECT_EQ(w->ui()->pbConnect->text(), "Disconnetti");
    EXPECT_EQ(w->ui()->pbEraseMemory->text(), "Cancella  memoria");
    EXPECT_EQ(w->ui()->menuPrefernce->title(), "&Preferenze");
    EXPECT_EQ(w->ui()->gbWBand->title(), "Banda larga");
    // Band labels are never translated.
    EXPECT_EQ(w->ui()->gbE2->title(), "2140MHz");
    EXPECT_EQ(QLocale().language(), QLocale::Italian);
}

TEST_F(Language, StoredChoiceWinsOverTheSystemAndIsSavedAtClose) {
    writeFile(languageSettingPath().toStdString(), "[General]\nlanguage=it\n");
    auto w = start("en_GB");
    EXPECT_EQ(w->ui()->pbStart->text(), "Avvia");
    EXPECT_TRUE(languageAction(*w, "it")->isChecked());

    choose(*w, "en");
    EXPECT_EQ(w->currentLanguage(), "en");
    // Written at close, not at the switch.
    EXPECT_EQ(readLanguageSetting(languageSettingPath()), "it");
    w->close();
    EXPECT_EQ(readLanguageSetting(languageSettingPath()), "en");
}

TEST_F(Language, SwitchingWhileConnectedKeepsDisconnectAndTheTitle) {
    auto w = start("it_IT");
    ASSERT_TRUE(w->instrumentConnected());
    const QString title = w->windowTitle();
    ASSERT_TRUE(title.startsWith("Kestrova v. 1.11.0 - ")) << title.toStdString();

    choose(*w, "en");
    EXPECT_EQ(w->ui()->pbConnect->text(), "Disconnect");
    EXPECT_EQ(w->ui()->pbStart->text(), "Start");
    EXPECT_EQ(w->windowTitle(), title);
    // The form's own texts come back: units read V/m until the next probe set-up.
    EXPECT_EQ(w->ui()->lbWBandU->text(), "V/m");
    EXPECT_TRUE(languageAction(*w, "en")->isChecked());
    EXPECT_FALSE(languageAction(*w, "it")->isChecked());

    // Disconnected, the button keeps its other meaning in the other language.
    w->on_pbConnect_clicked();
    choose(*w, "it");
    EXPECT_EQ(w->ui()->pbConnect->text(), "Connetti");
}

TEST_F(Language, TheCurrentLanguageAgainReloadsNothing) {
    auto w = start("it_IT");
    LanguageChanges changes;
    w->installEventFilter(&changes);

    choose(*w, "it");
    EXPECT_EQ(changes.count, 0);

    choose(*w, "en");
    EXPECT_GT(changes.count, 0);
    w->removeEventFilter(&changes);
}

TEST_F(Language, NoTranslationLeavesEnglish) {
    struct Case {
        const char* system;
        const char* stored;
    };
    // A system locale without '_' gives an empty code; an unknown code has no file.
    for (const Case& c : {Case{"C", ""}, Case{"de_DE", "de"}}) {
        auto w = start(c.system);
        EXPECT_EQ(readLanguageSetting(languageSettingPath()), c.stored) << c.system;
        EXPECT_EQ(w->ui()->pbStart->text(), "Start") << c.system;
        for (QAction* a : w->ui()->menuLanguages->actions())
            EXPECT_FALSE(a->isChecked()) << a->text().toStdString();
        w.reset();
        QFile::remove(languageSettingPath());
    }
}

TEST_F(Language, LocaleChangeFollowsTheSystemWithoutTouchingMenuOrFile) {
    auto w = start("en_US");
    ASSERT_EQ(w->ui()->pbStart->text(), "Start");
    w->systemLocaleName = [] { return QStringLiteral("it_CH"); };
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(w.get(), &change);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->currentLanguage(), "it");
    EXPECT_EQ(w->ui()->pbStart->text(), "Avvia");
    EXPECT_TRUE(languageAction(*w, "en")->isChecked());
    EXPECT_EQ(readLanguageSetting(languageSettingPath()), "en");
}

// Qt's own texts follow the program's language: the standard buttons of the boxes and
// dialogs, and the file dialogs, come from Qt's translations folder.
TEST_F(Language, QtsOwnTextsFollowTheLanguage) {
    const auto standardTexts = [] {
        QMessageBox box(QMessageBox::Question, "t", "x", QMessageBox::Yes | QMessageBox::No);
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        return std::vector<QString>{box.button(QMessageBox::Yes)->text(),
                                    box.button(QMessageBox::No)->text(),
                                    buttons.button(QDialogButtonBox::Cancel)->text()};
    };
    writeFile(languageSettingPath().toStdString(), "[General]\nlanguage=it\n");
    auto w = start("en_GB");
    EXPECT_EQ(standardTexts(), (std::vector<QString>{"&S\u00ec", "&No", "Annulla"}));

    choose(*w, "en");
    EXPECT_EQ(standardTexts(), (std::vector<QString>{"&Yes", "&No", "Cancel"}));
}
