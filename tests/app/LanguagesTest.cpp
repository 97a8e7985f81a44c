#include "Languages.h"
#include "FileBytes.h"
#include "HangGuard.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kestrova;
using kestrova::test::editByHand;
using kestrova::test::HangGuard;
using kestrova::test::isFifo;
using kestrova::test::makeFifo;
using kestrova::test::readFile;
using kestrova::test::TempDir;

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
