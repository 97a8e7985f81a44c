// What the monitoring window makes of the files it reads (settings values it cannot use,
// units of any length or markup, entries that are no regular file) and of a data folder
// it cannot write, against the simulated instrument.

#include "AcquisitionFixture.h"

#include "DataFolder.h"
#include "HangGuard.h"
#include "Languages.h"
#include "LimitsDialog.h"
#include "QtPrinters.h"
#include "ui_LimitsDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>

#include <cstring>
#include <filesystem>

using namespace kestrova;
using namespace kestrova::test;

namespace {

const std::string marker = "CheckCode=3569\n";

// A measurement block with a fix, at the given UTC time and speed in knots.
QString block(const std::string& values, const std::string& utc = "123519.00",
              const std::string& knots = "1.0") {
    return QString::fromStdString("MES=" + values + ";3.95V;$GPRMC," + utc +
                                  ",A,4530.1234,N,00912.3456,E," + knots +
                                  ",45.0,050320,,,A*00;;1;2;3;4;5-->05/03/20 09:07:03*;");
}

class ViewerUiFiles : public AcquisitionFixture {
protected:
    void TearDown() override {
        dataFolder().clear();
        dataFolderProblem().clear();
        AcquisitionFixture::TearDown();
    }

    // As the splash hands over, into the given data folder; prepare runs before the
    // start-up reads its files.
    std::unique_ptr<ViewerUi> startIn(const QString& folder,
                                      const std::function<void(ViewerUi&)>& prepare = {}) {
        QString error;
        auto o = LinkOptions::parse({"--d2xx", KESTROVA_SIM_D2XX}, error);
        auto w = std::make_unique<ViewerUi>(*o, folder);
        w->useClock(clock);
        w->timings.readAnswerMs = 1500;
        w->endProcess = [](int) {};
        if (prepare)
            prepare(*w);
        w->show();
        w->initialiseAfterSplash();
        return w;
    }
    std::unique_ptr<ViewerUi> start() {
        return startIn(QString::fromStdString(dir.path().string()));
    }

    void writeLimits(const std::string& keys) {
        writeFile(dir.file("EZ-4K-72_limits.dat"), "[General]\n" + keys + marker);
    }

    static LimitsDialog* openLimitsDialog(ViewerUi& w) {
        w.on_actionLimits_triggered();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<LimitsDialog*>(top); dialog && dialog->isVisible())
                return dialog;
        return nullptr;
    }
};

std::string styleOf(const QLabel* label) {
    return label->styleSheet() == "color: red" ? "red" : "black";
}

} // namespace

// Values a limits file with a valid marker holds that the window cannot use: each reads as
// a new file's, and the window shows and colours what the instrument measured.
TEST_F(ViewerUiFiles, UnusableLimitsReadAsANewFilesValues) {
    struct Case {
        const char* what;
        std::string keys;
        std::string values; // the block's four values and unit
        std::vector<std::string> shown, colours;
        const char* dialogWb; // the limits dialog's wideband limit
    };
    const Case cases[] = {
        // Before, only the wideband box was filled; the other three stayed at "0.000".
        {"band number -7",
         "BandNumber=-7\nWbLimit=3\nE2Limit=3\nE3Limit=1\nE4Limit=1\n",
         "3.21;1.80;0.69;0.42;V/m",
         {"3.21", "1.80", "0.69", "0.42"},
         {"red", "black", "black", "black"},
         "3.000"},
        // nan compares as below everything: it never turned red.
        {"band number missing",
         "WbLimit=3\nE2Limit=3\nE3Limit=1\nE4Limit=1\n",
         "3.21;1.80;0.69;0.42;V/m",
         {"3.21", "1.80", "0.69", "0.42"},
         {"red", "black", "black", "black"},
         "3.000"},
        {"nan limits",
         "BandNumber=4\nWbLimit=nan\nE2Limit=nan\nE3Limit=1\nE4Limit=1\n",
         "250.0;150.0;0.69;0.42;V/m",
         {"250.0", "150.0", "0.69", "0.42"},
         {"red", "black", "black", "black"},
         "200.000"},
        // 0 and below were red at every value.
        {"0, negative, text, infinite",
         "BandNumber=4\nWbLimit=0\nE2Limit=-1\nE3Limit=abc\n"
         "E4Limit=inf\n",
         "199.9;200.0;0.69;0.42;V/m",
         {"199.9", "200.0", "0.69", "0.42"},
         {"black", "red", "black", "black"},
         "200.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshInstrument();
        writeLimits(c.keys + "WbLimitU=V/m\nE2LimitU=V/m\nE3LimitU=V/m\nE4LimitU=V/m\n");
        auto w = start();
        ASSERT_TRUE(w->instrumentConnected());
        EXPECT_EQ(w->alarmLimits().bandNumber, 4);
        showBlock(*w, block(c.values));
        const QLabel* values[] = {w->ui()->lbWband, w->ui()->lbE2, w->ui()->lbE3, w->ui()->lbE4};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(values[i]->text().toStdString(), c.shown[i]) << "band " << i;
            EXPECT_EQ(styleOf(values[i]), c.colours[i]) << "band " << i;
        }
        LimitsDialog* dialog = openLimitsDialog(*w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->ui()->leLmtWb->text().toStdString(), c.dialogWb);
        EXPECT_EQ(dialog->ui()->leLmtE2->text(),
                  c.keys.find("E2Limit=3") != std::string::npos ? "3.000" : "200.000");
    }
}

// A sample distance of nan never warned; read as 5.0, 10 knots (5.14 m/s) is too fast.
TEST_F(ViewerUiFiles, UnusableSampleDistanceStillWarns) {
    writeFile(dir.file("KestrovaInit.ini"),
              "[General]\nSampleDistance=nan\nuserDefineSD=nan\nwhichDistance=2\n" + marker);
    auto w = start();
    ASSERT_TRUE(w->instrumentConnected());
    EXPECT_EQ(w->sampleDistanceSetting().sampleDistance, 5.0f);
    EXPECT_EQ(w->sampleDistanceSetting().userDefinedDistance, 7.5f);
    EXPECT_EQ(w->sampleDistanceSetting().distanceChoice, 0) << "the choice that is in use";
    showBlock(*w, block("0.5;0.2;0.1;0.05;V/m", "120000.00", "10.0"));
    showBlock(*w, block("0.5;0.2;0.1;0.05;V/m", "120001.00", "10.0"));
    EXPECT_FALSE(w->ui()->lbWarning->isHidden());
}

// Units are plain text, cut to 16 characters, wherever they come from: the limits file
// (the window and the limits dialog) and the measurement blocks. The window keeps its size.
TEST_F(ViewerUiFiles, UnitsAreShownPlainAndShort) {
    writeLimits("BandNumber=4\nWbLimit=1\nE2Limit=1\nE3Limit=1\nE4Limit=1\n"
                "WbLimitU=V/m\nE2LimitU=V/m\nE3LimitU=V/m\nE4LimitU=V/m\n");
    auto plain = start();
    ASSERT_TRUE(plain->instrumentConnected());
    const QSize size = plain->size();
    plain.reset();

    freshInstrument();
    const QString cut = QString(15, 'W') + QChar(0x2026);
    writeLimits("BandNumber=4\nWbLimit=1\nE2Limit=1\nE3Limit=1\nE4Limit=1\n"
                "WbLimitU=" +
                std::string(5000, 'W') +
                "\nE2LimitU=<b>X</b>\n"
                "E3LimitU=<img src=x>\nE4LimitU=" +
                std::string(40, 'W') + "\n");
    auto w = start();
    ASSERT_TRUE(w->instrumentConnected());
    QLabel* units[] = {w->ui()->lbWBandU, w->ui()->lbE2U, w->ui()->lbE3U, w->ui()->lbE4U};
    const QString expected[] = {cut, "<b>X</b>", "<img src=x>", cut};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(units[i]->text(), expected[i]) << "band " << i;
        EXPECT_EQ(units[i]->textFormat(), Qt::PlainText) << "band " << i;
    }
    QApplication::processEvents();
    EXPECT_EQ(w->size(), size) << "the window keeps its size";

    LimitsDialog* dialog = openLimitsDialog(*w);
    ASSERT_NE(dialog, nullptr);
    const QLabel* dialogUnits[] = {dialog->ui()->lbLmtWbUnit, dialog->ui()->lbLmtE2Unit,
                                   dialog->ui()->lbLmtE3Unit, dialog->ui()->lbLmtE4Unit};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dialogUnits[i]->text(), expected[i]) << "dialog band " << i;
        EXPECT_EQ(dialogUnits[i]->textFormat(), Qt::PlainText) << "dialog band " << i;
    }
    dialog->close();

    // From a block: its unit is the last field of the first 44 characters.
    showBlock(*w, block("1;1;1;1;<i>mW/cm2</i>abcdefghij"));
    EXPECT_EQ(w->ui()->lbWBandU->text(), "<i>mW/cm2</i>ab" + QString(QChar(0x2026)));
    QApplication::processEvents();
    EXPECT_EQ(w->size(), size);
}

// Entries that are no regular file, where the program looks for its files at start-up:
// nothing is opened, so nothing can hold the start or the close. The data folder's
// settings files are set aside for the defaults; the language file in the working
// directory is left alone (the system's language is used); the release file counts as none.
TEST_F(ViewerUiFiles, EntriesThatAreNoRegularFileNeverHoldTheProgram) {
    namespace fs = std::filesystem;
    TempDir releaseFolder;
    const std::string language = QDir::current().filePath("Roamscope").toStdString();
    fs::remove(language);
    struct RemoveAtEnd {
        std::string path;
        ~RemoveAtEnd() { fs::remove(path); } // the working directory is every test's
    } languageEntry{language};
    const std::string entries[] = {dir.file("KestrovaInit.ini"), dir.file("EZ-4K-72_limits.dat"),
                                   language, releaseFolder.file("Kestrova.dat")};
    for (const std::string& path : entries)
        ASSERT_TRUE(makeFifo(path)) << path;

    std::unique_ptr<ViewerUi> w;
    {
        HangGuard guard("the start over FIFOs");
        w = startIn(QString::fromStdString(dir.path().string()), [&](ViewerUi& window) {
            window.releaseFolder = QString::fromStdString(releaseFolder.path().string());
        });
    }
    ASSERT_TRUE(w->instrumentConnected());
    EXPECT_TRUE(boxes().empty()) << boxes().front();
    EXPECT_EQ(w->sampleDistanceSetting().sampleDistance, 5.0f);
    EXPECT_EQ(w->alarmLimits().wbLimit, 200.0f);
    EXPECT_EQ(w->releaseInfo().setupRelease, "");
    EXPECT_EQ(w->releaseInfo().versionText, "1.11");
    for (const std::string& path : {entries[0], entries[1]}) {
        EXPECT_TRUE(isFifo(path + ".bad")) << path;
        EXPECT_TRUE(fs::is_regular_file(path)) << path;
    }
    EXPECT_EQ(readSettingsFile(QString::fromStdString(entries[0])).checkCode, settingsMarker);

    {
        HangGuard guard("the close over FIFOs");
        w->close();
    }
    EXPECT_TRUE(isFifo(language)) << "the working directory's entry is left as it was";
    EXPECT_FALSE(fs::exists(language + ".bad"));
    EXPECT_TRUE(isFifo(releaseFolder.file("Kestrova.dat")));
}

// The log-file error names the place and the reason: the data folder's own trouble found
// when it was made, else the system's word on the log file.
TEST_F(ViewerUiFiles, LogFileErrorSaysWhereAndWhy) {
    const std::string notAFolder = dir.file("documents");
    writeFile(notAFolder, "a file where a folder is needed");
    const QString underAFile = QString::fromStdString(notAFolder) + "/Tavrinlab/Kestrova";
    const QString missing = QString::fromStdString(dir.file("missing"));
    const QString notADirectory = QString::fromLocal8Bit(std::strerror(ENOTDIR));
    const QString noSuchFile = QString::fromLocal8Bit(std::strerror(ENOENT));

    struct Case {
        const char* what;
        std::function<QString()> folder; // sets the program's data folder, returns the window's
        std::function<QString(const ViewerUi&)> detail;
    };
    const Case cases[] = {
        {"documents folder under a file",
         [&] {
             dataFolder() =
                 createDataFolder(QString::fromStdString(notAFolder), &dataFolderProblem());
             return dataFolder();
         },
         [&](const ViewerUi&) { return underAFile + "\n" + notADirectory; }},
        {"a folder the splash did not make", [&] { return missing; },
         [&](const ViewerUi& w) { return w.sessionLog().fileName() + "\n" + noSuchFile; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshInstrument();
        recorded.shown.clear();
        dataFolder().clear();
        dataFolderProblem().clear();
        auto w = startIn(c.folder());
        EXPECT_FALSE(w->instrumentConnected());
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(recorded.shown[0].kind, "warning");
        EXPECT_EQ(boxes()[0],
                  ("Error while creating the log file.\n" + c.detail(*w)).toStdString());
    }
}

// Without HOME, Qt places the documents folder at the file-system root: refused, nothing is
// made there, and the log-file error says why.
TEST_F(ViewerUiFiles, NoHomeMakesNothingAtTheRoot) {
    for (const char* atRoot : {"/Documents", "/Tavrinlab"})
        ASSERT_FALSE(QFileInfo::exists(atRoot)) << atRoot << " left by something else";
    const QByteArray home = qgetenv("HOME");
    // Puts HOME back, and takes away what a faulty run made at the root, so the next run
    // can tell again.
    struct Restore {
        QByteArray home;
        ~Restore() {
            qputenv("HOME", home);
            std::error_code ignored;
            for (const char* atRoot : {"/Documents", "/Tavrinlab"})
                std::filesystem::remove_all(atRoot, ignored);
        }
    } restore{home};
    for (const bool unset : {true, false}) {
        SCOPED_TRACE(unset ? "HOME unset" : "HOME empty");
        freshInstrument();
        recorded.shown.clear();
        if (unset)
            qunsetenv("HOME");
        else
            qputenv("HOME", "");
        dataFolder() =
            createDataFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                             &dataFolderProblem());
        auto w = startIn(dataFolder());
        qputenv("HOME", home);
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxes()[0], "Error while creating the log file.\n/Documents/Tavrinlab/Kestrova\n"
                              "no documents folder: HOME is not set");
        // The reason is given in the language chosen after the splash, as the rest is.
        const QLocale locale;
        w->loadLanguage("it");
        w->on_pbConnect_clicked();
        QLocale::setDefault(locale);
        ASSERT_EQ(boxes().size(), 2u);
        EXPECT_EQ(boxes()[1], "Errore durante la creazione del file di log.\n"
                              "/Documents/Tavrinlab/Kestrova\n"
                              "nessuna cartella Documenti: HOME non è impostata");
        w->close();
        QFile::remove(languageSettingPath()); // the choice of Italian stays with this test
        EXPECT_FALSE(QFileInfo::exists("/Documents"));
        EXPECT_FALSE(QFileInfo::exists("/Tavrinlab"));
    }
}
