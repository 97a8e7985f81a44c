#include "MainWindow.h"
#include "DataFolder.h"
#include "QtPrinters.h"
#include "TempDir.h"
#include "ui_MainWindow.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMetaMethod>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

using kestrova::createDataFolder;
using kestrova::dataFolder;
using kestrova::dataFolderProblem;
using kestrova::MainWindow;
using kestrova::test::TempDir;

namespace {

// Calls back when the watched widget is shown.
class ShowWatcher : public QObject {
public:
    explicit ShowWatcher(std::function<void()> onShow) : onShow(std::move(onShow)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show)
            onShow();
        return false;
    }
    std::function<void()> onShow;
};

// The hand-over tests run the splash without a time of its own, so none sits through the
// program's two seconds; the time itself is checked in FormLoadRunsOnce.
constexpr int noSplashTime = 0;

// Runs the events until the splash timer has fired; false if it never does. The hand-over
// runs in the timer's own slot, which is connected before the spy and so runs first.
bool splashTimeEnds(MainWindow& splash) {
    QSignalSpy timeout(splash.splashTimer(), &QTimer::timeout);
    return timeout.wait(60000); // the bound is only against a timer that never fires
}

// Each test gets its own HOME, so the splash creates its data folder there. Qt finds the
// documents folder through the XDG user-dirs file under XDG_CONFIG_HOME, else as
// $HOME/Documents; neither exists in a fresh HOME.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedHome = qgetenv("HOME");
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QByteArray::fromStdString(home.path().string()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home.path() / ".config").string()));
    }
    void TearDown() override {
        qputenv("HOME", savedHome);
        qputenv("XDG_CONFIG_HOME", savedConfig);
        dataFolder().clear();
        dataFolderProblem().clear();
    }
    QString homePath() const { return QString::fromStdString(home.path().string()); }
    QString expectedDataFolder() const { return homePath() + "/Documents/Tavrinlab/Kestrova"; }

    TempDir home;
    QByteArray savedHome, savedConfig;
};

TEST_F(MainWindowTest, FormMatchesTheLayout) {
    MainWindow splash;
    Ui::MainWindow* ui = splash.ui();

    EXPECT_EQ(splash.objectName(), "MainWindow");
    EXPECT_EQ(splash.windowTitle(), "MainWindow");
    EXPECT_EQ(splash.size(), QSize(709, 157));
    EXPECT_EQ(splash.minimumSize(), QSize(500, 157));
    EXPECT_EQ(splash.maximumSize(), QSize(711, 157));
    EXPECT_EQ(splash.font().family(), "Arial");
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window})
            EXPECT_EQ(splash.palette().color(group, role), QColor(255, 255, 255))
                << group << " " << role;

    EXPECT_EQ(splash.centralWidget(), ui->centralWidget);
    EXPECT_EQ(ui->centralWidget->objectName(), "centralWidget");
    EXPECT_EQ(ui->centralWidget->layout(), ui->verticalLayout);
    EXPECT_EQ(ui->verticalLayout->objectName(), "verticalLayout");
    EXPECT_EQ(ui->verticalLayout->spacing(), 6);
    EXPECT_EQ(ui->verticalLayout->contentsMargins(), QMargins(11, 11, 11, 11));
    ASSERT_EQ(ui->verticalLayout->count(), 2);
    EXPECT_EQ(ui->verticalLayout->itemAt(0)->widget(), ui->label);
    EXPECT_EQ(ui->verticalLayout->itemAt(1)->layout(), ui->horizontalLayout);

    EXPECT_EQ(ui->label->objectName(), "label");
    EXPECT_TRUE(ui->label->text().isEmpty());
    EXPECT_TRUE(ui->label->hasScaledContents());
    EXPECT_EQ(ui->label->maximumSize(), QSize(693, 107));

    EXPECT_EQ(ui->horizontalLayout->objectName(), "horizontalLayout");
    EXPECT_EQ(ui->horizontalLayout->spacing(), 6);
    ASSERT_EQ(ui->horizontalLayout->count(), 3);
    EXPECT_EQ(ui->horizontalLayout->itemAt(0)->widget(), ui->CMBUSB);
    QSpacerItem* spacer = ui->horizontalLayout->itemAt(1)->spacerItem();
    ASSERT_NE(spacer, nullptr);
    EXPECT_EQ(spacer->sizeHint(), QSize(260, 20));
    EXPECT_EQ(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    EXPECT_EQ(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
    EXPECT_EQ(ui->horizontalLayout->itemAt(2)->widget(), ui->cmdExit);

    EXPECT_EQ(ui->CMBUSB->objectName(), "CMBUSB");
    EXPECT_EQ(ui->CMBUSB->text(), "Connect");
    EXPECT_EQ(ui->CMBUSB->font().pointSize(), 10);
    EXPECT_TRUE(ui->CMBUSB->font().bold());
    EXPECT_EQ(ui->cmdExit->objectName(), "cmdExit");
    EXPECT_EQ(ui->cmdExit->text(), "Exit");
    EXPECT_EQ(ui->cmdExit->font().family(), "Arial");
    EXPECT_EQ(ui->cmdExit->font().pointSize(), 10);
    EXPECT_TRUE(ui->cmdExit->font().bold());
    EXPECT_EQ(ui->cmdExit->minimumSize(), QSize(0, 0));
    EXPECT_EQ(ui->cmdExit->maximumSize(), QSize(16777215, 16777215));
}

TEST_F(MainWindowTest, LogoComesFromTheResources) {
    MainWindow splash;
    const QPixmap logo = splash.ui()->label->pixmap(Qt::ReturnByValue);
    ASSERT_FALSE(logo.isNull());
    // Rendered at the shape of the label's largest size, so stretching it to the label keeps
    // its shape, with twice its pixels: a screen of two device pixels a point (which the
    // label draws for) still gets an image pixel for each.
    EXPECT_EQ(logo.size(), QSize(2 * 693, 2 * 107));
    EXPECT_EQ(logo.toImage(),
              QImage(":/icon/icon/Logo.png").convertToFormat(logo.toImage().format()));

    const QImage icon(":/icon/icon/AppIcon.png");
    EXPECT_EQ(icon.size(), QSize(256, 256));
}

// What shows is the logo on white: both buttons hidden, no title bar.
TEST_F(MainWindowTest, SplashShowsNoButtonsAndNoTitleBar) {
    MainWindow splash;
    splash.show();
    EXPECT_TRUE(splash.isVisible());
    EXPECT_TRUE(splash.isWindow());
    EXPECT_FALSE(splash.ui()->CMBUSB->isVisible());
    EXPECT_FALSE(splash.ui()->cmdExit->isVisible());
    EXPECT_TRUE(splash.ui()->label->isVisible());

    // The customise hint alone (a parentless widget is always of the Window type).
    EXPECT_EQ(splash.windowFlags(), Qt::Window | Qt::CustomizeWindowHint);
}

TEST_F(MainWindowTest, SplashIsCentredOnTheAvailableArea) {
    MainWindow splash;
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QPoint offset = splash.geometry().center() - screen->availableGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 1) << offset.x() << "," << offset.y();
}

// The height stays 157 at every width the window allows.
TEST_F(MainWindowTest, HeightIsFixed) {
    MainWindow splash;
    splash.show();
    for (const auto& [asked, expected] : {std::pair{QSize(500, 157), QSize(500, 157)},
                                          {QSize(600, 300), QSize(600, 157)},
                                          {QSize(711, 100), QSize(711, 157)},
                                          {QSize(300, 157), QSize(500, 157)},
                                          {QSize(900, 900), QSize(711, 157)}}) {
        splash.resize(asked);
        EXPECT_EQ(splash.size(), expected) << asked.width() << "x" << asked.height();
    }
}

// The slots keep this order in the meta-object.
TEST_F(MainWindowTest, SlotsAreDeclaredInOrder) {
    const QMetaObject* meta = &MainWindow::staticMetaObject;
    int previous = -1;
    for (const char* slot :
         {"FormLoad()", "TimerTimeout()", "on_cmdExit_pressed()", "on_CMBUSB_pressed()"}) {
        const int index = meta->indexOfSlot(slot);
        ASSERT_GE(index, meta->methodOffset()) << slot;
        EXPECT_GT(index, previous) << slot;
        previous = index;
    }
}

TEST_F(MainWindowTest, FormLoadCreatesTheDataFolderInDocuments) {
    ASSERT_FALSE(QDir(homePath() + "/Documents").exists());
    MainWindow splash;
    EXPECT_EQ(dataFolder(), expectedDataFolder());
    EXPECT_TRUE(QDir(expectedDataFolder()).exists());
}

TEST_F(MainWindowTest, ExistingDataFolderIsKeptAsItIs) {
    ASSERT_TRUE(QDir().mkpath(expectedDataFolder()));
    QFile settings(expectedDataFolder() + "/KestrovaInit.ini");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[SampleDistance]\n");
    settings.close();

    MainWindow splash;
    EXPECT_EQ(dataFolder(), expectedDataFolder());
    EXPECT_EQ(QDir(expectedDataFolder()).entryList(QDir::Files), QStringList{"KestrovaInit.ini"});
    EXPECT_EQ(QFileInfo(settings).size(), 17);
}

// A creation failure does not stop the start: the path is still the data folder, and the
// system's reason is kept for the log-file error.
TEST_F(MainWindowTest, UncreatableDataFolderStillNamesThePath) {
    QFile blocker(homePath() + "/Documents");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    MainWindow splash;
    EXPECT_EQ(dataFolder(), expectedDataFolder());
    EXPECT_FALSE(QDir(expectedDataFolder()).exists());
    EXPECT_EQ(dataFolderProblem(), QString::fromLocal8Bit(std::strerror(ENOTDIR)));
}

TEST_F(MainWindowTest, UsableDataFolderHasNoProblem) {
    dataFolderProblem() = "stale";
    MainWindow splash;
    EXPECT_TRUE(dataFolderProblem().isEmpty()) << dataFolderProblem().toStdString();
    EXPECT_EQ(QDir(expectedDataFolder())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList())
        << "the write test leaves nothing behind";
}

// Permissions do not stop the superuser, so this one only runs for other users.
TEST_F(MainWindowTest, DataFolderThatCannotBeWrittenIsReported) {
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop writes as root";
    ASSERT_TRUE(QDir().mkpath(expectedDataFolder()));
    ASSERT_TRUE(QFile::setPermissions(expectedDataFolder(), QFile::ReadOwner | QFile::ExeOwner));
    MainWindow splash;
    QFile::setPermissions(expectedDataFolder(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(dataFolderProblem(), QString::fromLocal8Bit(std::strerror(EACCES)));
}

// Without HOME, Qt's documents folder is "/Documents": refused, and nothing is made at the
// root, even by the superuser.
TEST_F(MainWindowTest, NoHomeIsRefusedAndNothingIsMadeAtTheRoot) {
    for (const char* atRoot : {"/Documents", "/Tavrinlab"})
        ASSERT_FALSE(QFileInfo::exists(atRoot)) << atRoot << " left by something else";
    struct Case {
        const char* what;
        std::function<void()> home;
        const char* documents; // given to createDataFolder; nullptr: Qt's own
        const char* problem;
    };
    const Case cases[] = {
        {"HOME unset", [] { qunsetenv("HOME"); }, nullptr, "no documents folder: HOME is not set"},
        {"HOME empty", [] { qputenv("HOME", ""); }, nullptr,
         "no documents folder: HOME is not set"},
        {"HOME at the root", [] { qputenv("HOME", "/"); }, nullptr,
         "no documents folder: the home folder is the file-system root"},
        // The folders would be made wherever such a HOME points.
        {"HOME names no folder", [] { qputenv("HOME", "/nonexistent/kestrova-home"); }, nullptr,
         "no documents folder: HOME names no existing folder"},
        {"HOME relative", [] { qputenv("HOME", "relative/home"); }, nullptr,
         "no documents folder: HOME names no existing folder"},
        {"documents folder is the root", [] {}, "/",
         "no documents folder: the home folder is the file-system root"},
        {"no documents folder", [] {}, "", "no documents folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.home();
        QString problem;
        if (c.documents) {
            createDataFolder(c.documents, &problem);
        } else {
            MainWindow splash;
            problem = dataFolderProblem();
        }
        qputenv("HOME", QByteArray::fromStdString(home.path().string()));
        EXPECT_EQ(problem, c.problem);
        EXPECT_FALSE(QFileInfo::exists("/Documents"));
        EXPECT_FALSE(QFileInfo::exists("/Tavrinlab"));
        EXPECT_FALSE(QFileInfo::exists("/nonexistent"));
        EXPECT_FALSE(QFileInfo::exists("relative"));
    }
}

TEST_F(MainWindowTest, FormLoadRunsOnce) {
    MainWindow splash;
    QTimer* timer = splash.splashTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->parent(), &splash);
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 2000);
    EXPECT_EQ(MainWindow(750).splashTimer()->interval(), 750) << "a splash time given";

    // A second call must neither start another timer nor build the folder again.
    QDir(expectedDataFolder()).removeRecursively();
    dataFolder().clear();
    splash.FormLoad();
    EXPECT_EQ(splash.splashTimer(), timer);
    EXPECT_EQ(splash.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    EXPECT_TRUE(dataFolder().isEmpty());
    EXPECT_FALSE(QDir(expectedDataFolder()).exists());
}

// After the splash time the monitoring window is created, the splash hides, the monitoring
// window shows and then initialises, in that order.
TEST_F(MainWindowTest, HandsOverToTheMonitoringWindow) {
    MainWindow splash(noSplashTime);
    splash.show();
    std::unique_ptr<QWidget> monitor;
    QStringList steps;
    ShowWatcher watcher([&] {
        steps << QString("show, splash %1").arg(splash.isVisible() ? "visible" : "hidden");
    });
    splash.createMonitor = [&]() -> QWidget* {
        steps << QString("create, splash %1").arg(splash.isVisible() ? "visible" : "hidden");
        monitor = std::make_unique<QWidget>();
        monitor->setObjectName("ViewerUi");
        monitor->installEventFilter(&watcher);
        return monitor.get();
    };
    splash.initialiseMonitor = [&](QWidget* window) {
        steps << QString("initialise %1, %2 %3, splash %4")
                     .arg(window->objectName())
                     .arg(window == monitor.get() ? "built" : "unknown")
                     .arg(window->isVisible() ? "visible" : "hidden")
                     .arg(splash.isVisible() ? "visible" : "hidden");
    };

    // Nothing happens before the event loop has run for the splash time.
    EXPECT_TRUE(steps.isEmpty());
    ASSERT_TRUE(splashTimeEnds(splash));

    EXPECT_EQ(steps, (QStringList{"create, splash visible", "show, splash hidden",
                                  "initialise ViewerUi, built visible, splash hidden"}));
    EXPECT_EQ(splash.monitoringWindow(), monitor.get());
    EXPECT_FALSE(splash.isVisible());
    EXPECT_TRUE(monitor->isVisible());
    EXPECT_FALSE(splash.splashTimer()->isActive());
}

// Without a monitoring window to hand over to, the splash only hides.
TEST_F(MainWindowTest, TimeoutWithoutHandOverHidesTheSplash) {
    MainWindow splash(noSplashTime);
    splash.show();
    ASSERT_TRUE(splashTimeEnds(splash));
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(splash.monitoringWindow(), nullptr);
    EXPECT_FALSE(splash.splashTimer()->isActive());
}

// The Exit button (hidden in normal use) is bound to its slot by its name and closes.
TEST_F(MainWindowTest, ExitButtonClosesTheSplash) {
    MainWindow splash;
    splash.show();
    emit splash.ui()->cmdExit->pressed();
    EXPECT_FALSE(splash.isVisible());
    emit splash.ui()->CMBUSB->pressed(); // does nothing
    EXPECT_FALSE(splash.isVisible());
}

} // namespace
