#include "DialogSampleDistance.h"
#include "FileBytes.h"
#include "QtPrinters.h"
#include "SettingsFiles.h"
#include "TempDir.h"
#include "ui_DialogSampleDistance.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using kestrova::DialogSampleDistance;
using kestrova::readSettingsFile;
using kestrova::SampleDistanceSetting;
using kestrova::settingsMarker;
using kestrova::writeSettingsFile;
using kestrova::test::readFile;
using kestrova::test::TempDir;

namespace {

// A saved Init.ini in a temporary folder, and a user locale with a decimal comma that must
// not change how the distance is read.
class DialogSampleDistanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        setting = kestrova::defaultSampleDistance();
        writeSettingsFile(path, setting);
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    static void click(DialogSampleDistance& dialog, QDialogButtonBox::StandardButton which) {
        dialog.ui()->buttonBox->button(which)->click();
    }

    TempDir dir;
    const QString path = QString::fromStdString(dir.file("KestrovaInit.ini"));
    SampleDistanceSetting setting;
};

TEST_F(DialogSampleDistanceTest, FreshSettingsOpenOnUrbanWithTheDefaultUserValue) {
    DialogSampleDistance dialog(setting, path);
    const auto* ui = dialog.ui();
    EXPECT_TRUE(ui->rbUrban->isChecked());
    EXPECT_FALSE(ui->rbNUrban->isChecked());
    EXPECT_FALSE(ui->rbUserDef->isChecked());
    EXPECT_EQ(ui->leUserDef->text(), "7.5");
    EXPECT_FALSE(ui->leUserDef->hasSelectedText());
    EXPECT_TRUE(ui->leUserDef->isEnabled());
    EXPECT_EQ(dialog.focusWidget(), ui->leUserDef);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(dialog.windowTitle(), "Sample Distance ");
    EXPECT_EQ(ui->groupBox->title(), "ITU-T K113  6.1");
    // The form's minimum is the least; the layout raises it where the fonts need more.
    EXPECT_EQ(dialog.minimumSize(), QSize(256, 174).expandedTo(dialog.minimumSizeHint()));
    EXPECT_EQ(dialog.font().pointSize(), 12);
    EXPECT_EQ(ui->leUserDef->validator(), nullptr);
    EXPECT_EQ(ui->leUserDef->maximumWidth(), QWIDGETSIZE_MAX) << "no cap that cuts a distance";
    EXPECT_EQ(ui->label->text(), "m/S");
}

TEST_F(DialogSampleDistanceTest, OpensOnTheStoredChoice) {
    struct Case {
        int choice;
        const char* checked;
    };
    setting.userDefinedDistance = 12.46f;
    // Unknown choices fall back to urban.
    for (const Case c : {Case{0, "rbUrban"}, Case{1, "rbNUrban"}, Case{2, "rbUserDef"},
                         Case{-1, "rbUrban"}, Case{3, "rbUrban"}}) {
        SCOPED_TRACE(c.choice);
        setting.distanceChoice = c.choice;
        DialogSampleDistance dialog(setting, path);
        const auto* ui = dialog.ui();
        for (QRadioButton* rb : {ui->rbUrban, ui->rbNUrban, ui->rbUserDef})
            EXPECT_EQ(rb->isChecked(), rb->objectName() == c.checked)
                << rb->objectName().toStdString();
        EXPECT_EQ(ui->leUserDef->text(), "12.5") << "one decimal, with a point";
        EXPECT_EQ(ui->leUserDef->selectedText(), c.choice == 2 ? "12.5" : "");
    }
}

TEST_F(DialogSampleDistanceTest, OkStoresTheChoiceAndWritesTheDistanceKeysOnly) {
    struct Case {
        const char* radio;
        const char* text;
        float sampleDistance;
        float userDefined;
        int choice;
    };
    // The user-defined value survives a fixed choice; a decimal comma does not convert.
    for (const Case c :
         {Case{"rbUrban", "12.5", 5.0f, 7.5f, 0}, Case{"rbNUrban", "12.5", 10.0f, 7.5f, 1},
          Case{"rbUserDef", "12.5", 12.5f, 12.5f, 2}, Case{"rbUserDef", "7,5", 0.0f, 0.0f, 2},
          Case{"rbUserDef", "abc", 0.0f, 0.0f, 2}, Case{"rbUserDef", "", 0.0f, 0.0f, 2}}) {
        SCOPED_TRACE(std::string(c.radio) + " " + c.text);
        SetUp();
        DialogSampleDistance dialog(setting, path);
        QSignalSpy chosen(&dialog, &DialogSampleDistance::distanceChosen);
        dialog.show();
        dialog.findChild<QRadioButton*>(c.radio)->click();
        dialog.ui()->leUserDef->setText(c.text);
        click(dialog, QDialogButtonBox::Ok);

        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(chosen.count(), 1);
        EXPECT_EQ(setting.sampleDistance, c.sampleDistance);
        EXPECT_EQ(setting.userDefinedDistance, c.userDefined);
        EXPECT_EQ(setting.distanceChoice, c.choice);

        // The file keeps what was stored; a distance of 0 reads back as a new file's.
        const SampleDistanceSetting file = readSettingsFile(path);
        EXPECT_EQ(file.sampleDistance, c.sampleDistance > 0.0f ? c.sampleDistance : 5.0f);
        EXPECT_EQ(file.userDefinedDistance, c.userDefined > 0.0f ? c.userDefined : 7.5f);
        EXPECT_EQ(file.checkCode, settingsMarker);
        EXPECT_EQ(file.distanceChoice, 0) << "the choice reaches the file at program close";
    }
}

TEST_F(DialogSampleDistanceTest, ReopeningShowsTheUserDefinedChoiceSelected) {
    {
        DialogSampleDistance first(setting, path);
        first.ui()->rbUserDef->click();
        first.ui()->leUserDef->setText("12.5");
        click(first, QDialogButtonBox::Ok);
    }
    DialogSampleDistance second(setting, path);
    EXPECT_TRUE(second.ui()->rbUserDef->isChecked());
    EXPECT_EQ(second.ui()->leUserDef->selectedText(), "12.5");

    // Back to urban: the user value stays and is shown next time.
    second.ui()->rbUrban->click();
    click(second, QDialogButtonBox::Ok);
    EXPECT_EQ(setting.sampleDistance, 5.0f);
    DialogSampleDistance third(setting, path);
    EXPECT_TRUE(third.ui()->rbUrban->isChecked());
    EXPECT_EQ(third.ui()->leUserDef->text(), "12.5");
    EXPECT_EQ(readSettingsFile(path).userDefinedDistance, 12.5f);
}

// A file's choice outside 0 to 2, or beside a distance that could not be used, is read as
// the choice the distance in use matches: the dialog opens on what the warning uses.
TEST_F(DialogSampleDistanceTest, OpensOnTheChoiceInUseWhenTheFileSaysOtherwise) {
    struct Case {
        std::string keys;
        const char* checked;
        const char* userValue;
    };
    for (const Case& c : {
             Case{"SampleDistance=10\nuserDefineSD=7.5\nwhichDistance=7\n", "rbNUrban", "7.5"},
             Case{"SampleDistance=5\nuserDefineSD=9\nwhichDistance=-2\n", "rbUrban", "9.0"},
             Case{"SampleDistance=12.5\nuserDefineSD=7.5\nwhichDistance=3\n", "rbUserDef", "12.5"},
             Case{"SampleDistance=nan\nuserDefineSD=9\nwhichDistance=2\n", "rbUrban", "9.0"},
         }) {
        SCOPED_TRACE(c.keys);
        kestrova::test::editByHand(path.toStdString(), "[General]\n" + c.keys + "CheckCode=3569\n");
        setting = kestrova::loadSampleDistanceSettings(path);
        DialogSampleDistance dialog(setting, path);
        const auto* ui = dialog.ui();
        for (QRadioButton* rb : {ui->rbUrban, ui->rbNUrban, ui->rbUserDef})
            EXPECT_EQ(rb->isChecked(), rb->objectName() == c.checked)
                << rb->objectName().toStdString();
        EXPECT_EQ(ui->leUserDef->text(), c.userValue);
    }
}

TEST_F(DialogSampleDistanceTest, ChoosingUserDefinedSelectsTheValue) {
    DialogSampleDistance dialog(setting, path);
    dialog.show();
    dialog.ui()->leUserDef->deselect();
    dialog.ui()->rbUserDef->click();
    EXPECT_EQ(dialog.ui()->leUserDef->selectedText(), "7.5");
}

TEST_F(DialogSampleDistanceTest, CancelChangesAndWritesNothing) {
    const std::string before = readFile(path.toStdString());
    const QString absent = QString::fromStdString(dir.file("absent.ini"));
    for (const QString& file : {path, absent}) {
        DialogSampleDistance dialog(setting, file);
        QSignalSpy chosen(&dialog, &DialogSampleDistance::distanceChosen);
        dialog.show();
        dialog.ui()->rbUserDef->click();
        dialog.ui()->leUserDef->setText("30");
        click(dialog, QDialogButtonBox::Cancel);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(chosen.count(), 0);
    }
    EXPECT_EQ(setting.sampleDistance, 5.0f);
    EXPECT_EQ(setting.userDefinedDistance, 7.5f);
    EXPECT_EQ(setting.distanceChoice, 0);
    EXPECT_EQ(readFile(path.toStdString()), before);
    EXPECT_FALSE(QFileInfo::exists(absent));
}

} // namespace
