#include "LimitsDialog.h"
#include "QtPrinters.h"
#include "SettingsFiles.h"
#include "TempDir.h"
#include "ui_LimitsDialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using kestrova::AlarmLimits;
using kestrova::defaultLimits;
using kestrova::LimitsDialog;
using kestrova::readLimitsFile;
using kestrova::writeLimitsFile;
using kestrova::test::TempDir;

namespace {

// A user's locale with a decimal comma must change nothing: the dialog reads and writes
// numbers the C way.
class LimitsDialogTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    static void click(LimitsDialog& dialog, QDialogButtonBox::StandardButton which) {
        dialog.ui()->buttonBox->button(which)->click();
    }
};

AlarmLimits distinctLimits(int bandNumber) {
    AlarmLimits l = defaultLimits(4, bandNumber, "V/m");
    l.wbLimit = 200.0f;
    l.e2Limit = 1.5f;
    l.e3Limit = 0.0625f;
    l.e4Limit = 1234.5f;
    l.wbUnit = "mW/m^2";
    l.e2Unit = "A/m";
    l.e3Unit = "uT";
    l.e4Unit = "V/m";
    return l;
}

TEST_F(LimitsDialogTest, RowsTextsAndHeightFollowTheBandNumber) {
    struct Case {
        int bandNumber;
        bool bandRows;
    };
    // 0 is "no probe set up yet"; anything above 4 is unknown and gets the wideband row only.
    for (const Case c : {Case{0, true}, Case{1, false}, Case{2, true}, Case{3, true}, Case{4, true},
                         Case{5, false}}) {
        SCOPED_TRACE(c.bandNumber);
        AlarmLimits limits = distinctLimits(c.bandNumber);
        LimitsDialog dialog(limits);
        dialog.show();
        dialog.fillLimitsDialog();
        const auto* ui = dialog.ui();

        EXPECT_TRUE(ui->frWB->isVisible());
        EXPECT_EQ(ui->leLmtWb->text(), "200.000");
        EXPECT_EQ(ui->lbLmtWbUnit->text(), "mW/m^2");
        EXPECT_EQ(ui->lbNameWB->text(), "Wideband");
        // The form's width and the band count's height are the least the dialog takes.
        EXPECT_EQ(dialog.width(), std::max(280, dialog.minimumWidth()));
        EXPECT_EQ(dialog.height(), std::max(c.bandRows ? 250 : 100, dialog.minimumHeight()));
        for (QFrame* frame : {ui->frE2, ui->frE3, ui->frE4})
            EXPECT_EQ(frame->isVisible(), c.bandRows) << frame->objectName().toStdString();

        if (c.bandRows) {
            EXPECT_EQ(ui->leLmtE2->text(), "1.500");
            EXPECT_EQ(ui->leLmtE3->text(), "0.063");
            EXPECT_EQ(ui->leLmtE4->text(), "1234.500");
            EXPECT_EQ(ui->lbNameE2->text(), "2140MHz");
            EXPECT_EQ(ui->lbNameE3->text(), "1840MHz");
            EXPECT_EQ(ui->lbNameE4->text(), "940MHz");
            EXPECT_EQ(ui->lbLmtE2Unit->text(), "A/m");
            EXPECT_EQ(ui->lbLmtE3Unit->text(), "uT");
            EXPECT_EQ(ui->lbLmtE4Unit->text(), "V/m");
        } else {
            // The hidden rows keep the form's texts.
            EXPECT_EQ(ui->leLmtE2->text(), "000.000");
            EXPECT_EQ(ui->lbNameE2->text(), "E2");
            EXPECT_EQ(ui->lbLmtE4Unit->text(), "V/m");
        }
    }
}

// The four rows are frames of their own whose name labels differ in width; the line edits
// still stand in one column, of one width, in either language.
TEST_F(LimitsDialogTest, LimitEditsStandInOneColumn) {
    for (const bool italian : {false, true}) {
        SCOPED_TRACE(italian ? "Italian" : "English");
        QTranslator translator;
        if (italian) {
            ASSERT_TRUE(translator.load(":lang/Lang/Q470Roamscope_it.qm"));
            QCoreApplication::installTranslator(&translator);
        }
        AlarmLimits limits = distinctLimits(4);
        LimitsDialog dialog(limits);
        dialog.show();
        dialog.fillLimitsDialog();
        QCoreApplication::processEvents();
        const auto* ui = dialog.ui();
        EXPECT_EQ(ui->lbNameWB->text(), italian ? "Banda larga" : "Wideband");

        const QRect wideband(ui->leLmtWb->mapTo(&dialog, QPoint(0, 0)), ui->leLmtWb->size());
        for (const QLineEdit* edit : {ui->leLmtE2, ui->leLmtE3, ui->leLmtE4}) {
            const QRect place(edit->mapTo(&dialog, QPoint(0, 0)), edit->size());
            EXPECT_EQ(place.left(), wideband.left()) << edit->objectName().toStdString();
            EXPECT_EQ(place.width(), wideband.width()) << edit->objectName().toStdString();
        }
        for (const QLabel* name : {ui->lbNameWB, ui->lbNameE2, ui->lbNameE3, ui->lbNameE4})
            EXPECT_LE(name->mapTo(&dialog, QPoint(name->sizeHint().width(), 0)).x(),
                      wideband.left())
                << name->objectName().toStdString();
        QCoreApplication::removeTranslator(&translator);
    }
}

TEST_F(LimitsDialogTest, FourBandProbeRefilledAfterAOneBandOneGrowsAgain) {
    AlarmLimits limits = distinctLimits(1);
    LimitsDialog dialog(limits);
    dialog.show();
    dialog.fillLimitsDialog();
    ASSERT_EQ(dialog.height(), std::max(100, dialog.minimumHeight()));
    limits.bandNumber = 4;
    dialog.fillLimitsDialog();
    EXPECT_EQ(dialog.height(), std::max(250, dialog.minimumHeight()));
    EXPECT_TRUE(dialog.ui()->frE4->isVisible());
}

TEST_F(LimitsDialogTest, EnteredTextBecomesTheLimit) {
    struct Case {
        const char* text;
        float limit;
    };
    for (const Case c :
         {Case{"1,5", 1.5f}, Case{"1.5", 1.5f}, Case{"2e1", 20.0f}, Case{"9999,999", 9999.999f},
          Case{"0.001", 0.001f}, Case{"-3", -3.0f}, Case{"0", 0.0f},
          // Text that does not convert is 0 (every value of the band red), and so is a
          // number the fields cannot show.
          Case{"abc", 0.0f}, Case{"", 0.0f}, Case{"12,5V", 0.0f}, Case{"1.000,5", 0.0f},
          Case{"nan", 0.0f}, Case{"inf", 0.0f}, Case{"9999.9995", 0.0f}, Case{"10000", 0.0f},
          Case{"-10000", 0.0f}, Case{"1e30", 0.0f}, Case{"1e60", 0.0f}, Case{"1e400", 0.0f}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LimitsDialog::limitFromText(c.text), c.limit);
    }
}

// A record holding more than the fields have room for (neither the limits file nor the
// dialog gives one) shows a new file's limit, and the fields keep their width.
TEST_F(LimitsDialogTest, ShownLimitsNeverOutgrowTheFields) {
    AlarmLimits limits = distinctLimits(4);
    LimitsDialog sized(limits);
    sized.show();
    sized.fillLimitsDialog();
    const int width = sized.ui()->leLmtWb->minimumWidth();

    limits.wbLimit = 1e30f;
    limits.e2Limit = -1e30f;
    limits.e3Limit = std::numeric_limits<float>::infinity();
    limits.e4Limit = kestrova::largestLimit;
    LimitsDialog dialog(limits);
    dialog.show();
    dialog.fillLimitsDialog();
    const auto* ui = dialog.ui();
    EXPECT_EQ(ui->leLmtWb->text(), "200.000");
    EXPECT_EQ(ui->leLmtE2->text(), "200.000");
    EXPECT_EQ(ui->leLmtE3->text(), "200.000");
    EXPECT_EQ(ui->leLmtE4->text(), "9999.999");
    for (const QLineEdit* edit : {ui->leLmtWb, ui->leLmtE2, ui->leLmtE3, ui->leLmtE4})
        EXPECT_EQ(edit->minimumWidth(), width) << edit->objectName().toStdString();
}

TEST_F(LimitsDialogTest, OkStoresAllFourLimitsEmitsDoneAndHides) {
    AlarmLimits limits = distinctLimits(4);
    limits.alarmEnabled = true;
    LimitsDialog dialog(limits);
    QSignalSpy done(&dialog, qOverload<>(&LimitsDialog::done));
    dialog.show();
    dialog.fillLimitsDialog();
    dialog.ui()->leLmtWb->setText("1,5");
    dialog.ui()->leLmtE2->setText("abc");
    dialog.ui()->leLmtE3->setText("");
    dialog.ui()->leLmtE4->setText("0.25");

    click(dialog, QDialogButtonBox::Ok);
    EXPECT_EQ(done.count(), 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(limits.wbLimit, 1.5f);
    EXPECT_EQ(limits.e2Limit, 0.0f);
    EXPECT_EQ(limits.e3Limit, 0.0f);
    EXPECT_EQ(limits.e4Limit, 0.25f);
    // Only the limits are the dialog's business.
    EXPECT_EQ(limits.bandNumber, 4);
    EXPECT_TRUE(limits.alarmEnabled);
    EXPECT_EQ(limits.wbUnit, "mW/m^2");
}

TEST_F(LimitsDialogTest, OneBandProbeGetsZeroBandLimitsFromTheHiddenRows) {
    AlarmLimits limits = distinctLimits(1);
    LimitsDialog dialog(limits);
    dialog.show();
    dialog.fillLimitsDialog();
    dialog.ui()->leLmtWb->setText("42");
    click(dialog, QDialogButtonBox::Ok);
    EXPECT_EQ(limits.wbLimit, 42.0f);
    EXPECT_EQ(limits.e2Limit, 0.0f);
    EXPECT_EQ(limits.e3Limit, 0.0f);
    EXPECT_EQ(limits.e4Limit, 0.0f);
}

// The owner saves on done(), as the monitoring window does.
TEST_F(LimitsDialogTest, SavingOnDoneWritesTheLimitsFile) {
    TempDir dir;
    const QString path = QString::fromStdString(dir.file("EZ-4K-72_limits.dat"));
    AlarmLimits limits = distinctLimits(4);
    writeLimitsFile(path, limits);

    LimitsDialog dialog(limits);
    QObject::connect(&dialog, qOverload<>(&LimitsDialog::done),
                     [&] { writeLimitsFile(path, limits); });
    dialog.show();
    dialog.fillLimitsDialog();
    dialog.ui()->leLmtWb->setText("7,25");
    dialog.ui()->leLmtE3->setText("3");
    click(dialog, QDialogButtonBox::Ok);

    const AlarmLimits back = readLimitsFile(path);
    EXPECT_EQ(back.checkCode, kestrova::settingsMarker);
    EXPECT_EQ(back.bandNumber, 4);
    EXPECT_EQ(back.wbLimit, 7.25f);
    EXPECT_EQ(back.e2Limit, 1.5f);
    EXPECT_EQ(back.e3Limit, 3.0f);
    EXPECT_EQ(back.e4Limit, 1234.5f);
    EXPECT_EQ(back.e3Unit, "uT");
}

TEST_F(LimitsDialogTest, CancelStoresAndSignalsNothing) {
    TempDir dir;
    const QString path = QString::fromStdString(dir.file("EZ-4K-72_limits.dat"));
    AlarmLimits limits = distinctLimits(4);
    LimitsDialog dialog(limits);
    QSignalSpy done(&dialog, qOverload<>(&LimitsDialog::done));
    QObject::connect(&dialog, qOverload<>(&LimitsDialog::done),
                     [&] { writeLimitsFile(path, limits); });
    dialog.show();
    dialog.fillLimitsDialog();
    dialog.ui()->leLmtWb->setText("1");
    dialog.ui()->leLmtE2->setText("abc");

    click(dialog, QDialogButtonBox::Cancel);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(done.count(), 0);
    EXPECT_EQ(limits.wbLimit, 200.0f);
    EXPECT_EQ(limits.e2Limit, 1.5f);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(LimitsDialogTest, FormAsDesigned) {
    AlarmLimits limits;
    LimitsDialog dialog(limits);
    const auto* ui = dialog.ui();
    EXPECT_EQ(dialog.objectName(), "LimitsDialog");
    EXPECT_EQ(dialog.windowTitle(), "Dialog");
    EXPECT_EQ(dialog.font().family(), "Arial");
    EXPECT_EQ(dialog.font().pointSize(), 12);
    EXPECT_EQ(ui->groupBox->title(), "Limits");
    for (QLineEdit* edit : {ui->leLmtWb, ui->leLmtE2, ui->leLmtE3, ui->leLmtE4}) {
        EXPECT_EQ(edit->text(), "000.000");
        EXPECT_GE(edit->minimumWidth(), 80);
        EXPECT_EQ(edit->maximumWidth(), QWIDGETSIZE_MAX);
        EXPECT_TRUE(edit->alignment() & Qt::AlignRight);
        EXPECT_EQ(edit->validator(), nullptr);
        EXPECT_TRUE(edit->inputMask().isEmpty());
    }
    EXPECT_NE(ui->buttonBox->button(QDialogButtonBox::Ok), nullptr);
    EXPECT_NE(ui->buttonBox->button(QDialogButtonBox::Cancel), nullptr);
}

} // namespace
