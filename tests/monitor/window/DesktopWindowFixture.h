#pragma once

// Windows as a user on a Debian desktop sees them: the program's own style, the toolkit's
// default font there, and the program's and Qt's own translations of the language asked
// for. The monitoring window reads that language from the language file, as at a start;
// every other window takes the translators installed here. Everything is put back after
// each test.

#include "AcquisitionFixture.h"
#include "ApplicationTitle.h"
#include "DataFolder.h"
#include "FileBytes.h"
#include "Languages.h"
#include "ReleaseInfo.h"
#include "SettingsFiles.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTranslator>

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace kestrova::test {

class DesktopWindowFixture : public AcquisitionFixture {
public:
    QString folder() const { return QString::fromStdString(dir.path().string()); }

    AlarmLimits limits = defaultLimits(4, 4, "V/m");
    SampleDistanceSetting distance = defaultSampleDistance();
    ReleaseInfo release{"1.11", "01/09/20", "Setup 2.4"};

protected:
    // language: "en" or "it".
    void setUpDesktop(const std::string& language) {
        AcquisitionFixture::SetUp();
        savedFont = QApplication::font();
        savedLocale = QLocale();
        savedTitle = applicationTitle();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
        QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
        ASSERT_EQ(QFontInfo(QFont(QStringLiteral("Arial"))).family(), "Liberation Sans")
            << "the forms' Arial needs fonts-liberation2";
        ASSERT_EQ(QFontInfo(QApplication::font()).family(), "DejaVu Sans")
            << "the default font needs fonts-dejavu-core";
        writeFile(languageSettingPath().toStdString(), "[General]\nlanguage=" + language + "\n");
        if (language == "it") {
            ASSERT_TRUE(program.load(QStringLiteral(":lang/Lang/Q470Roamscope_it.qm")));
            QCoreApplication::installTranslator(&program);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
            const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#else
            const QString qtFolder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#endif
            if (toolkit.load(QStringLiteral("qtbase_it"), qtFolder))
                QCoreApplication::installTranslator(&toolkit);
        }
    }
    void TearDown() override {
        QCoreApplication::removeTranslator(&program);
        QCoreApplication::removeTranslator(&toolkit);
        QFile::remove(languageSettingPath());
        QApplication::setFont(savedFont);
        QLocale::setDefault(savedLocale);
        applicationTitle() = savedTitle;
        dataFolder().clear();
        dataFolderProblem().clear();
        AcquisitionFixture::TearDown();
    }

private:
    QFont savedFont;
    QLocale savedLocale;
    QString savedTitle;
    QTranslator program, toolkit;
};

// Names a (window, language) row of a window table: "Window_language".
template <typename Row> std::string windowRowName(const ::testing::TestParamInfo<Row>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
}

// Layout requests are posted; a few passes let nested layouts settle.
inline void settleLayouts() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace kestrova::test
