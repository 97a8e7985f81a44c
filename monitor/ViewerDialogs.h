#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace kestrova {

class ViewerUi;

// The boxes and windows the monitoring window opens from its menus and buttons: the
// instrument's information boxes, the About window, the export dialog and the survey
// windows. Every dialog is a new top-level window per opening, deleted when it closes, or
// with the monitoring window, whose limits, port and settings it may borrow.
class ViewerDialogs : public QObject {
    Q_OBJECT

public:
    ViewerDialogs(ViewerUi& window, QString dataFolder);
    ~ViewerDialogs() override;

    void show(QWidget* dialog);
    // The instrument's converter cannot be opened: why, and what to do.
    void showUsbFailure();
    // The session log cannot be made: where and why.
    void showLogFailure();
    // The converter came back during the run: whether the recording goes on.
    bool askGoOnRecording();
    void showEraseFailure();
    void showRelease();
    void showSerialNumber();
    void showCalibrationDate();
    void showAbout();
    void openExport();
    // Asks for a session log or a memory dump and opens it in a survey window.
    void openSurvey();

private:
    ViewerUi& window_;
    QString dataFolder_;
    QList<QPointer<QWidget>> dialogs_;
};

} // namespace kestrova
