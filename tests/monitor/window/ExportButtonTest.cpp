// The monitoring window's side of the export dialog: the buttons it locks and frees, and
// the dialog it opens.

#include "DialogExport.h"
#include "RecordedBoxes.h"
#include "SimulatedTime.h"
#include "TempDir.h"
#include "ViewerUi.h"
#include "ui_DialogExport.h"
#include "ui_ViewerUi.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>

using namespace kestrova;
using kestrova::test::TempDir;

namespace {

class ExportButton : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        static int serial = 0;
        qputenv("KESTROVA_SIM_DEVICES",
                GetParam() ? ("FT232R USB UART=EB" + std::to_string(++serial)).c_str() : "none");
    }
    void TearDown() override { qunsetenv("KESTROVA_SIM_DEVICES"); }

    std::unique_ptr<ViewerUi> start() {
        QString error;
        auto o = LinkOptions::parse({"--d2xx", KESTROVA_SIM_D2XX}, error);
        auto w = std::make_unique<ViewerUi>(*o, QString::fromStdString(dir.path().string()));
        w->useClock(kestrova::test::windowClock());
        w->timings.readAnswerMs = 600;
        w->endProcess = [](int) {};
        w->show();
        w->initialiseAfterSplash();
        return w;
    }

    static DialogExport* openDialog() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<DialogExport*>(top); d && d->isVisible())
                return d;
        return nullptr;
    }

    TempDir dir;
    kestrova::test::RecordedBoxes boxes;
};

} // namespace

TEST_P(ExportButton, LocksTheInstrumentButtonsAndFreesOnlyItselfOnClose) {
    const bool connected = GetParam();
    auto w = start();
    ASSERT_EQ(w->instrumentConnected(), connected);
    Ui::ViewerUi& ui = *w->ui();

    ui.pbExportData->click();
    for (QPushButton* b : {ui.pbStart, ui.pbTime, ui.pbExportData, ui.pbEraseMemory})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    QPointer<DialogExport> dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->parent() == nullptr);
    // Downloading needs the instrument; a text file can always be exported.
    EXPECT_EQ(dialog->ui()->rdFromQ470->isEnabled(), connected);
    EXPECT_EQ(dialog->ui()->rdFromPC->isChecked(), !connected);

    dialog->ui()->pbCancel->click();
    EXPECT_TRUE(ui.pbExportData->isEnabled());
    for (QPushButton* b : {ui.pbStart, ui.pbTime, ui.pbEraseMemory})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // A closed dialog is not kept.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());

    // Each click opens a new dialog; it borrows the window's port and limits, so it does
    // not outlive the window.
    ui.pbExportData->click();
    QPointer<DialogExport> second = openDialog();
    ASSERT_TRUE(second);
    w.reset();
    EXPECT_TRUE(second.isNull());
}

INSTANTIATE_TEST_SUITE_P(ConnectedOrNot, ExportButton, ::testing::Bool());
