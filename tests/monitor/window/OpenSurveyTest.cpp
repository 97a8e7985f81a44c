// Opening a survey from the monitoring window: from the View menu and from the export
// dialog, a log opens in a survey window read against its probe's limits; a file that is no
// survey is named in a warning and opens nothing.
#include "DialogExport.h"
#include "FileBytes.h"
#include "FileDialogs.h"
#include "LoggedText.h"
#include "MapWidget.h"
#include "RecordedBoxes.h"
#include "SurveyWindow.h"
#include "TempDir.h"
#include "ViewerUi.h"
#include "ui_DialogExport.h"
#include "ui_ViewerUi.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace kestrova::test {
namespace {

// Answers the open dialog at once with a fixed path and notes each caption, so a test runs without
// a user and can tell how often and under which title it was asked. Saving gets an empty path,
// which Qt's dialogs return on cancel.
class OpenAnswer : public FileDialogs {
public:
    explicit OpenAnswer(QString path) : path_(std::move(path)) {}
    QString getOpenFileName(QWidget*, const QString& caption, const QString&,
                            const QString&) override {
        captions.push_back(caption);
        return path_;
    }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    std::vector<QString> captions;

private:
    QString path_;
};

class OpenSurvey : public ::testing::Test {
protected:
    // Set before the test body builds a window. The variable belongs to the whole process, so
    // TearDown removes it again for later tests.
    void SetUp() override { qputenv("KESTROVA_SIM_DEVICES", "none"); }
    void TearDown() override {
        qunsetenv("KESTROVA_SIM_DEVICES");
        // Survey windows outlive the monitoring window that opened them. Left alone they would be
        // counted by the next test; the loop runs over a copied list, so deleting does not disturb
        // it.
        for (SurveyWindow* w : surveys())
            delete w;
    }
    std::unique_ptr<ViewerUi> window() {
        QString error;
        auto o = LinkOptions::parse({}, error);
        auto w = std::make_unique<ViewerUi>(*o, QString::fromStdString(dir.path().string()));
        // Does nothing, so a window that ends its process cannot end the test program.
        w->endProcess = [](int) {};
        return w;
    }
    // Searches the application's visible top-level widgets, as the monitoring window is not asked
    // for the surveys it opened.
    static std::vector<SurveyWindow*> surveys() {
        std::vector<SurveyWindow*> found;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<SurveyWindow*>(top); s && s->isVisible())
                found.push_back(s);
        return found;
    }
    QString answerWith(const std::string& name, const std::string& bytes) {
        writeFile(dir.file(name), bytes);
        const QString path = QString::fromStdString(dir.file(name));
        auto answers = std::make_unique<OpenAnswer>(path);
        dialogs = answers.get();
        previous = setFileDialogs(std::move(answers));
        return path;
    }
    // The replaced OpenAnswer is destroyed here, leaving the pointer in dialogs dangling, so
    // captions must be read before.
    void restoreDialogs() { setFileDialogs(std::move(previous)); }

    TempDir dir;
    RecordedBoxes boxes;
    OpenAnswer* dialogs = nullptr;
    std::unique_ptr<FileDialogs> previous;
};

// The probe's answer comes first, then three blocks whose positions each move by 0.01 minute in
// latitude and longitude.
const std::string drive = probeAnswer + blockLine(rmcAt("4530.0000", "00915.0000")) +
                          blockLine(rmcAt("4530.0100", "00915.0100")) +
                          blockLine(rmcAt("4530.0200", "00915.0200"));

TEST_F(OpenSurvey, TheViewMenuOpensALogInASurveyWindow) {
    auto w = window();
    answerWith("drive.txt", drive);
    w->ui()->actionOpenSurvey->trigger();
    // Comparing the whole list also proves that the question came only once.
    EXPECT_EQ(dialogs->captions, std::vector<QString>{QStringLiteral("Open survey")});
    restoreDialogs();
    ASSERT_EQ(surveys().size(), 1u);
    SurveyWindow& survey = *surveys().front();
    EXPECT_TRUE(survey.windowTitle().endsWith(QStringLiteral("drive.txt")));
    // No instrument is attached, so the name has to come from the opened log.
    EXPECT_EQ(survey.track().probeName, "EZ-4K-72");
    EXPECT_EQ(survey.map()->bandSelector()->count(), 4);
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(OpenSurvey, AFileThatIsNoSurveyIsNamedAndOpensNothing) {
    auto w = window();
    answerWith("notes.txt", "shopping list\n");
    w->ui()->actionOpenSurvey->trigger();
    restoreDialogs();
    EXPECT_TRUE(surveys().empty());
    ASSERT_EQ(boxes.texts().size(), 1u);
    // Only the file's name is searched for, leaving the folder and the wording free.
    EXPECT_NE(boxes.texts().front().find("notes.txt"), std::string::npos) << boxes.texts().front();
}

TEST_F(OpenSurvey, TheExportDialogsButtonAsksTheSameWay) {
    auto w = window();
    w->show();
    answerWith("drive.txt", drive);
    // click() does nothing on a disabled button, so it is enabled by hand.
    w->ui()->pbExportData->setEnabled(true);
    w->ui()->pbExportData->click();
    // The click has returned with the dialog still open, so it can be looked up among the
    // top-level widgets and its own button pressed.
    DialogExport* dialog = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<DialogExport*>(top); d && d->isVisible())
            dialog = d;
    ASSERT_NE(dialog, nullptr);
    dialog->ui()->pbOpenSurvey->click();
    restoreDialogs();
    EXPECT_EQ(surveys().size(), 1u);
}

} // namespace
} // namespace kestrova::test
