#include "Languages.h"
#include "FileBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>


using namespace kestrova;
using kestrova::test::readFile;
using kestrova::test::TempDir;
using kestrova::test::editByHand;

TEST(Languages, CodesFromFileNamesAndLocaleNames) {
    struct Case {
        const char* fileName;
        const char* code;
    };
    for (const Case& c : {Case{"Q470Roamscope_it.qm", "it"}, Case{"Q470Roamscope_en.qm", "en"},
                          // Between the first '_' and the last '.'.
                          Case{"Q470Roamscope_pt_BR.qm", "pt_BR"},
                          Case{"Q470Roamscope_x.y.qm", "x.y"}})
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
