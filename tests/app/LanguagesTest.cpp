#include "Languages.h"
#include "FileBytes.h"
#include "HangGuard.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

using namespace kestrova;
using kestrova::test::editByHand;
using kestrova::test::HangGuard;
using kestrova::test::isFifo;
using kestrova::test::makeFifo;
using kestrova::test::readFile;
using kestrova::test::TempDir;
using kestrova::test::writeFile;

TEST(Languages, CodesFromFileNamesAndLocaleNames) {
    struct Case {
        const char* fileName;
        const char* code;
    };
    for (const Case& c :
         {Case{"Q470Roamscope_it.qm", "it"}, Case{"Q470Roamscope_en.qm", "en"},
          // Between the first '_' and the last '.'.
          Case{"Q470Roamscope_pt_BR.qm", "pt_BR"}, Case{"Q470Roamscope_x.y.qm", "x.y"}})
        EXPECT_EQ(languageCodeOfFile(QString::fromLatin1(c.fileName)), QLatin1String(c.code))
            << c.fileName;

    for (const Case& c : {Case{"it_IT", "it"}, Case{"en_GB", "en"},
                          // Before the last '_'.
                          Case{"sr_Latn_RS", "sr_Latn"},
                          // No '_' at all gives no code: the interface stays English.
                          Case{"C", ""}, Case{"", ""}})
        EXPECT_EQ(languageCodeOfLocale(QString::fromLatin1(c.fileName)), QLatin1String(c.code))
            << c.fileName;
}

TEST(Languages, MenuNamesAreEnglishAndUnknownCodesReadChinese) {
    EXPECT_EQ(languageDisplayName("it"), "Italian");
    EXPECT_EQ(languageDisplayName("en"), "English");
    EXPECT_EQ(languageDisplayName("de"), "German");
    EXPECT_EQ(languageDisplayName("zz"), "Chinese");
    EXPECT_EQ(languageDisplayName(""), "Chinese");
}

TEST(Languages, SettingIsReadWrittenAndCaseInsensitive) {
    TempDir dir;
    const QString path = QString::fromStdString(dir.file("Roamscope"));
    EXPECT_EQ(readLanguageSetting(path), "");

    writeLanguageSetting(path, "it");
    EXPECT_EQ(readLanguageSetting(path), "it");
    EXPECT_NE(readFile(path.toStdString()).find("language=it"), std::string::npos);

    // A file edited by hand with another spelling of the key is read, then put right.
    editByHand(path.toStdString(), "[General]\nLANGUAGE=en\n");
    EXPECT_EQ(readLanguageSetting(path), "en");
    writeLanguageSetting(path, "it");
    const std::string text = readFile(path.toStdString());
    EXPECT_NE(text.find("language=it"), std::string::npos);
    EXPECT_EQ(text.find("LANGUAGE"), std::string::npos);
}

// The language file sits in the user's working directory: something else under its name
// (a FIFO, a folder) is neither opened, which could hold the start or the close, nor moved.
// The language then comes from the system at each start.
TEST(Languages, EntryThatIsNoRegularFileIsLeftAlone) {
    namespace fs = std::filesystem;
    TempDir dir;
    const std::string fifo = dir.file("Roamscope");
    const std::string folder = dir.file("folder/Roamscope");
    ASSERT_TRUE(makeFifo(fifo));
    fs::create_directories(folder);
    for (const std::string& path : {fifo, folder}) {
        SCOPED_TRACE(path);
        HangGuard guard("reading and writing the language file " + path);
        EXPECT_EQ(readLanguageSetting(QString::fromStdString(path)), "");
        writeLanguageSetting(QString::fromStdString(path), "it");
    }
    EXPECT_TRUE(isFifo(fifo));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_FALSE(fs::exists(fifo + ".bad"));
    EXPECT_FALSE(fs::exists(folder + ".bad"));
}

namespace {

// The language file's two places, under a temporary home: the configuration folder where
// the program keeps it, and the working folder where earlier releases kept it (the home
// folder itself when started from the desktop menu). The environment, the program's names
// and the working folder are put back afterwards.
class LanguageFilePlaces : public ::testing::Test {
protected:
    void SetUp() override {
        savedHome = qgetenv("HOME");
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        savedOrganisation = QCoreApplication::organizationName();
        savedApplication = QCoreApplication::applicationName();
        savedWorkingFolder = QDir::currentPath();
        QCoreApplication::setOrganizationName(QStringLiteral("Tavrin-VQ"));
        QCoreApplication::setApplicationName(QStringLiteral("Kestrova"));
    }
    void TearDown() override {
        QDir::setCurrent(savedWorkingFolder);
        qputenv("HOME", savedHome);
        qputenv("XDG_CONFIG_HOME", savedConfig);
        QCoreApplication::setOrganizationName(savedOrganisation);
        QCoreApplication::setApplicationName(savedApplication);
    }

    // A fresh home whose "work" folder is the working folder: QSettings keeps the files it
    // has read in a cache of the process, so every case gets paths of its own.
    struct Home {
        TempDir dir;
        std::string oldPlace() const { return dir.file("work/Roamscope"); }
        std::string newPlace() const { return dir.file(".config/Tavrin-VQ/Roamscope"); }
    };
    static std::unique_ptr<Home> enterHome(const std::string& config = ".config") {
        auto home = std::make_unique<Home>();
        std::filesystem::create_directories(home->dir.file("work"));
        qputenv("HOME", QFile::encodeName(QString::fromStdString(home->dir.path().string())));
        qputenv("XDG_CONFIG_HOME",
                QFile::encodeName(QString::fromStdString(home->dir.file(config))));
        QDir::setCurrent(QString::fromStdString(home->dir.file("work")));
        return home;
    }

    QByteArray savedHome, savedConfig;
    QString savedOrganisation, savedApplication, savedWorkingFolder;
};

// What stands at one place.
enum class Entry { None, File, Fifo, Folder, DanglingLink, LinkToFile };

void make(Entry entry, const std::string& path, const std::string& text) {
    namespace fs = std::filesystem;
    fs::create_directories(fs::path(path).parent_path());
    switch (entry) {
    case Entry::None:
        break;
    case Entry::File:
        writeFile(path, text);
        break;
    case Entry::Fifo:
        ASSERT_TRUE(makeFifo(path));
        break;
    case Entry::Folder:
        fs::create_directory(path);
        break;
    case Entry::DanglingLink:
        fs::create_symlink(path + ".gone", path);
        break;
    case Entry::LinkToFile:
        writeFile(path + ".target", text);
        fs::create_symlink(path + ".target", path);
        break;
    }
}

// The entry as a text to compare before and after; a FIFO is never opened.
std::string described(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    switch (status.type()) {
    case fs::file_type::not_found:
        return "nothing";
    case fs::file_type::fifo:
        return "FIFO";
    case fs::file_type::directory:
        return "folder";
    case fs::file_type::symlink:
        return fs::exists(path, error) ? "link to " + readFile(path) : "dangling link";
    default:
        return "file " + readFile(path);
    }
}

} // namespace

// The program asks for the language file's path at start and at close. A choice kept in
// the working folder is moved into the configuration folder once; anything else is left as
// it is, and no entry that is no regular file is opened.
TEST_F(LanguageFilePlaces, ChoiceInTheWorkingFolderIsMovedOnce) {
    const std::string italian = "[General]\nlanguage=it\n";
    const std::string english = "[General]\nlanguage=en\n";
    struct Case {
        const char* what;
        Entry oldEntry;
        std::string oldText;
        Entry newEntry;
        std::string newText;
        const char* code; // read from the path given
        bool moved;       // else both places stay as they were
    };
    const Case cases[] = {
        {"neither place", Entry::None, "", Entry::None, "", "", false},
        {"only the old place", Entry::File, italian, Entry::None, "", "it", true},
        {"only the new place", Entry::None, "", Entry::File, english, "en", false},
        {"both places: the new one wins", Entry::File, italian, Entry::File, english, "en", false},
        {"an old file edited by hand", Entry::File, "[General]\nLANGUAGE=it\n", Entry::None, "",
         "it", true},
        // An earlier first start on a system without a language code stored no code.
        {"an old choice of no language", Entry::File, "[General]\nlanguage=\n", Entry::None, "", "",
         true},
        {"an old file without the key", Entry::File, "[General]\nother=1\n", Entry::None, "", "",
         false},
        {"an old link to a file", Entry::LinkToFile, italian, Entry::None, "", "it", true},
        {"an old FIFO", Entry::Fifo, "", Entry::None, "", "", false},
        {"an old folder", Entry::Folder, "", Entry::None, "", "", false},
        {"an old dangling link", Entry::DanglingLink, "", Entry::None, "", "", false},
        {"a FIFO in the new place", Entry::File, italian, Entry::Fifo, "", "", false},
        {"a folder in the new place", Entry::File, italian, Entry::Folder, "", "", false},
        {"a dangling link in the new place", Entry::File, italian, Entry::DanglingLink, "", "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto home = enterHome();
        make(c.oldEntry, home->oldPlace(), c.oldText);
        make(c.newEntry, home->newPlace(), c.newText);
        const std::string oldBefore = described(home->oldPlace());
        const std::string newBefore = described(home->newPlace());

        QString path, code;
        {
            HangGuard guard(std::string("the language file's path with ") + c.what);
            path = languageSettingPath();
            code = readLanguageSetting(path);
        }
        EXPECT_EQ(path.toStdString(), home->newPlace());
        EXPECT_EQ(code, c.code);
        if (c.moved) {
            EXPECT_EQ(described(home->oldPlace()), "nothing");
            EXPECT_EQ(readFile(home->newPlace()),
                      "[General]\nlanguage=" + std::string(c.code) + "\n");
            if (c.oldEntry == Entry::LinkToFile) {
                EXPECT_EQ(readFile(home->oldPlace() + ".target"), c.oldText)
                    << "the file the link led to is not the program's";
            }
            // Once moved, the old place is not read again.
            writeFile(home->oldPlace(), "[General]\nlanguage=de\n");
            EXPECT_EQ(languageSettingPath().toStdString(), home->newPlace());
            EXPECT_EQ(readLanguageSetting(QString::fromStdString(home->newPlace())), c.code);
            EXPECT_EQ(readFile(home->oldPlace()), "[General]\nlanguage=de\n");
        } else {
            EXPECT_EQ(described(home->oldPlace()), oldBefore);
            EXPECT_EQ(described(home->newPlace()), newBefore);
        }
    }
}

// A choice that cannot be moved (no configuration folder can be made) stays where it is
// and is still read and written there: nothing is lost.
TEST_F(LanguageFilePlaces, ChoiceThatCannotBeMovedStaysInUse) {
    const auto home = enterHome("blocked/.config");
    writeFile(home->dir.file("blocked"), "a file where the folder would be");
    writeFile(home->oldPlace(), "[General]\nlanguage=it\n");

    const QString path = languageSettingPath();
    EXPECT_EQ(QFileInfo(path).absoluteFilePath().toStdString(), home->oldPlace());
    EXPECT_EQ(readLanguageSetting(path), "it");
    writeLanguageSetting(path, "en");
    EXPECT_EQ(readLanguageSetting(QString::fromStdString(home->oldPlace())), "en");
}

// Without a home folder the working folder's file is read as before; nothing is moved or
// written. Run in a child process: the program says once per process that there is no
// home folder, and other tests count that.
TEST_F(LanguageFilePlaces, WithoutAHomeFolderTheWorkingFolderFileIsOnlyRead) {
    const auto home = enterHome();
    writeFile(home->oldPlace(), "[General]\nlanguage=it\n");
    EXPECT_EXIT(
        {
            qunsetenv("HOME");
            const QString path = languageSettingPath();
            const bool oldPlace =
                QFileInfo(path).absoluteFilePath().toStdString() == home->oldPlace();
            const bool read = readLanguageSetting(path) == QLatin1String("it");
            writeLanguageSetting(path, "en");
            std::fprintf(stderr, "old place %d, read %d\n", oldPlace, read);
            std::fflush(stderr);
            _exit(oldPlace && read ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "old place 1, read 1");
    EXPECT_EQ(readFile(home->oldPlace()), "[General]\nlanguage=it\n");
    EXPECT_FALSE(std::filesystem::exists(home->dir.file(".config")));
}
