#pragma once

#include <QMainWindow>

#include <functional>
#include <memory>

namespace Ui {
class MainWindow;
}
class QTimer;

namespace kestrova {

// The splash window: the logo on white for two seconds, then the hand-over to the
// monitoring window. It also creates the data folder. After the hand-over it stays alive,
// hidden, until the process ends.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // Builds the window hidden and centred; the splash timer is running on return, set to
    // the program's splash time.
    explicit MainWindow(QWidget* parent = nullptr);
    // The same with a splash of splashMs milliseconds: tests shorten it, so that none sits
    // through the splash.
    explicit MainWindow(int splashMs, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The hand-over, set by the entry point: createMonitor builds the monitoring window
    // (without a parent; it lives until the process ends), initialiseMonitor runs its
    // one-time initialisation once it is visible. Either may be left empty.
    std::function<QWidget*()> createMonitor;
    std::function<void(QWidget*)> initialiseMonitor;

    Ui::MainWindow* ui() const { return ui_.get(); }
    QTimer* splashTimer() const { return splashTimer_; }
    QWidget* monitoringWindow() const { return monitor_; }

public slots:
    void FormLoad();
    void TimerTimeout();
    void on_cmdExit_pressed();
    void on_CMBUSB_pressed();

private:
    std::unique_ptr<Ui::MainWindow> ui_;
    QTimer* splashTimer_ = nullptr;
    int splashMs_;
    QWidget* monitor_ = nullptr;
    bool loaded_ = false;
};

} // namespace kestrova
