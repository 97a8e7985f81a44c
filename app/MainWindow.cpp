#include "MainWindow.h"

#include "Timings.h"

#include "DataFolder.h"
#include "ui_MainWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

namespace kestrova {

namespace {}

MainWindow::MainWindow(QWidget* parent) : MainWindow(Timings().splashMs, parent) {}

MainWindow::MainWindow(int splashMs, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::MainWindow>()), splashMs_(splashMs) {
    ui_->setupUi(this);
    ui_->cmdExit->hide();
    ui_->CMBUSB->hide();

    // Centred on the part of the primary screen that task bars leave free.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    // The customise hint alone: no title bar and no title-bar buttons.
    setWindowFlags(Qt::CustomizeWindowHint);

    loaded_ = false;
    FormLoad();
}

MainWindow::~MainWindow() = default;

void MainWindow::FormLoad() {
    if (loaded_)
        return;

    splashTimer_ = new QTimer(this);
    // Single shot as well as stopped on time-out: the hand-over shows message boxes with
    // their own event loops, and the splash must not fire a second time meanwhile.
    splashTimer_->setSingleShot(true);
    connect(splashTimer_, &QTimer::timeout, this, &MainWindow::TimerTimeout);
    splashTimer_->start(splashMs_);
    loaded_ = true;

    dataFolder() = createDataFolder(
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), &dataFolderProblem());
}

void MainWindow::TimerTimeout() {
    splashTimer_->stop();
    if (createMonitor)
        monitor_ = createMonitor();
    hide();
    if (monitor_) {
        monitor_->show();
        if (initialiseMonitor)
            initialiseMonitor(monitor_);
    }
}

void MainWindow::on_cmdExit_pressed() {
    close();
}

void MainWindow::on_CMBUSB_pressed() {}

} // namespace kestrova
