#pragma once

#include "ControlButtons.h"
#include "GpsLamp.h"
#include "InstrumentSession.h"
#include "LanguageMenu.h"
#include "LinkOptions.h"
#include "LiveBlock.h"
#include "ProbeIdentification.h"
#include "ProbeLimitsFile.h"
#include "ReleaseInfo.h"
#include "SessionLog.h"
#include "SettingsFiles.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Ui {
class ViewerUi;
}
class QKeySequence;
class QPushButton;
class QTimer;

namespace kestrova {

class AlarmTone;
class FtdiPort;
class KeyboardAccess;
class LiveMap;
class StatusStrip;
class ValuesPanel;
class ViewerDialogs;
class frmAbout;
class EraseProgress;

// The monitoring window: it shows what the instrument session announces, passes the
// user's clicks on to it, and keeps the settings and the dialogs of the run.
class ViewerUi : public QMainWindow, public SessionHost {
    Q_OBJECT

public:
    enum class ConnectForm { StartUp, Button };

    ViewerUi(const LinkOptions& options, const QString& dataFolder, QWidget* parent = nullptr);
    ~ViewerUi() override;

    void initialiseAfterSplash();
    bool openUsb();
    void connectInstrument(ConnectForm form);
    int loadProbeLimits(int index);
    void showBands(int count);
    bool eraseMemory(bool fromDeleteButton);
    void runAcquisition();
    // The values of a block with a fix sentence, its alarms, and its position and speed.
    void showReading(const LiveReading& reading);
    void loadLanguage(const QString& code) { languages_->loadLanguage(code); }

    // SessionHost: what the instrument session needs from the window.
    void showStatus(const QString& text, int timeoutMs) override;
    void showWarning(const QString& text) override;
    void showInformation(const QString& text) override;
    void showCritical(const QString& text) override;
    void endProgram(bool ask) override;

    // Ends the process at the end of the close handler; tests replace it.
    std::function<void(int)> endProcess;
    // The operating system's locale name ("it_IT"); tests replace it.
    std::function<QString()> systemLocaleName;
    // Where the release data file is looked for: the program's folder; tests replace it.
    QString releaseFolder;
    Ui::ViewerUi* ui() const { return ui_.get(); }
    InstrumentSession& session() { return session_; }
    FtdiPort* port() const { return session_.port(); }
    const SessionLog& sessionLog() const { return session_.log(); }
    const AlarmLimits& alarmLimits() const { return limits_; }
    const SampleDistanceSetting& sampleDistanceSetting() const { return distance_; }
    const InstrumentIdentity& identity() const { return session_.identity(); }
    const QString& limitsPath() const { return limitsFile_.path(); }
    AcquisitionState acquisitionState() const { return session_.state(); }
    // How many reading loops run, one inside the other: never more than one.
    int acquisitionLoopDepth() const { return session_.loopDepth(); }
    bool instrumentConnected() const { return session_.connected(); }
    bool usbOpen() const { return usbOpen_; }
    bool speedDisplay() const { return options_.speedDisplay; }
    int probeIndex() const { return probeIndex_; }
    int bandCount() const { return bandCount_; }
    GpsClass gpsState() const { return lamp_->state(); }
    GpsLamp* gpsLamp() const { return lamp_; }
    LanguageMenu* languages() const { return languages_; }
    const QString& currentLanguage() const { return languages_->currentLanguage(); }
    const ReleaseInfo& releaseInfo() const { return release_; }
    frmAbout* aboutWindow() const { return aboutWindow_.get(); }
    LiveMap* liveMap() const { return liveMap_; }
    // Where the window reads time and waits (tests give it one they advance).
    void useClock(Clock& clock) { session_.useClock(clock); }
    // The status strip as of the session clock's now; a timer calls it while the program
    // runs, tests call it after moving their clock.
    void refreshStatusStrip();

public slots:
    void on_pbStart_clicked();
    void on_pbExit_clicked();
    void on_pbPause_clicked();
    void on_pbStop_clicked();
    void on_pbEraseMemory_clicked();
    void mainTimerTimeout();
    void on_actionLimits_triggered();
    void slotLimitsDone();
    void on_actionRelease_triggered();
    void on_actionSerial_number_triggered();
    void on_actionProbe_calibration_date_triggered();
    void on_actionAbout_triggered();
    void on_actionAlarm_triggered(bool checked);
    void on_pbExportData_clicked();
    void on_dialogExportData_closed();
    // Asks for a session log or a memory dump and opens it in a survey window.
    void on_actionOpenSurvey_triggered();
    void on_actionSample_distance_triggered();
    void on_pbConnect_clicked();
    void on_pbTime_clicked();
    void onBlockArrived(const kestrova::ArrivedBlock& block);
    void onStateChanged(kestrova::AcquisitionState state);
    // The converter came back during the run: asks whether the recording goes on.
    void onConverterBack();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Enables and disables the six instrument buttons as the step leaves them.
    void applyButtons(ControlStep step);
    void soundAlarm();
    // The position, the speed line and the warning of a valid fix.
    void showFix(const SpeedSupervisor::Result& fix);
    // Values, position, speed line and warning back to their placeholders: they no longer
    // describe a live reading.
    void clearReadings();
    void applyMnemonics();

    std::unique_ptr<Ui::ViewerUi> ui_;
    LinkOptions options_;
    QString dataFolder_;
    // The instrument: port, session log, acquisition state and what it said of itself.
    InstrumentSession session_;

public:
    // Every delay and time limit of the dialogue with the instrument (the session's); tests
    // shorten them. Declared after the session, which must exist before it is referred to.
    Timings& timings;

private:
    QString settingsPath_;
    bool windows10_ = false;
    bool usbOpen_ = false;
    bool skipCloseQuestion_ = false;
    SampleDistanceSetting distance_;
    AlarmLimits limits_;
    int probeIndex_ = -1;
    int bandCount_ = 0;
    ProbeLimitsFile limitsFile_; // the connected probe's
    EraseProgress* eraseProgress_ = nullptr;
    AlarmTone* alarmTone_ = nullptr; // made at the first alarm
    // Children of the window: the four values, the strip, the GPS lamp, the Languages menu.
    ValuesPanel* values_ = nullptr;
    StatusStrip* strip_ = nullptr;
    GpsLamp* lamp_ = nullptr;
    LanguageMenu* languages_ = nullptr;
    KeyboardAccess* keys_ = nullptr;
    // Open dialogs borrow the port, the limits or the settings: they go with this window.
    ViewerDialogs* dialogs_ = nullptr;
    ReleaseInfo release_;
    std::unique_ptr<frmAbout> aboutWindow_; // reads release_, so declared after it
    LiveMap* liveMap_ = nullptr;            // a child: the map pane and its menus
};

// "Kestrova v. 1.11.0"
QString applicationVersionTitle();

} // namespace kestrova
