#pragma once

#include "ControlButtons.h"
#include "InstrumentSession.h"
#include "LinkOptions.h"
#include "LiveBlock.h"
#include "ProbeIdentification.h"
#include "RecordingStatus.h"
#include "ReleaseInfo.h"
#include "SessionLog.h"
#include "SettingsFiles.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QTime>
#include <QTranslator>

#include <functional>
#include <memory>
#include <optional>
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
class LiveMap;
class frmAbout;
class frmPBar;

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
    // True when the block's values are shown.
    bool showMeasurement(const QString& block);
    void createLanguageMenu(const QString& code);
    void loadLanguage(const QString& code);
    void switchTranslator(QTranslator& translator, const QString& fileName);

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
    const QString& limitsPath() const { return limitsPath_; }
    AcquisitionState acquisitionState() const { return session_.state(); }
    // How many reading loops run, one inside the other: never more than one.
    int acquisitionLoopDepth() const { return session_.loopDepth(); }
    bool instrumentConnected() const { return session_.connected(); }
    bool usbOpen() const { return usbOpen_; }
    bool speedDisplay() const { return options_.speedDisplay; }
    int probeIndex() const { return probeIndex_; }
    int bandCount() const { return bandCount_; }
    GpsClass gpsState() const { return gpsState_; }
    const QString& currentLanguage() const { return currentLanguage_; }
    const ReleaseInfo& releaseInfo() const { return release_; }
    frmAbout* aboutWindow() const { return aboutWindow_.get(); }
    LiveMap* liveMap() const { return liveMap_; }
    // Where the window reads time and waits (tests give it one they advance).
    void useClock(Clock& clock) { session_.useClock(clock); }
    // The status strip as of the session clock's now; a timer calls it while the program
    // runs, tests call it after moving their clock.
    void refreshStatusStrip();

public slots:
    void slotLanguageChanged(QAction* action);
    void on_pbStart_clicked();
    void on_pbExit_clicked();
    void on_pbPause_clicked();
    void on_pbStop_clicked();
    void on_pbEraseMemory_clicked();
    void mainTimerTimeout();
    void updateLed();
    void slotLedTimer_1s();
    void slotLedTimer_03s();
    void on_actionLimits_triggered();
    void slotLimitsDone();
    void slotUpdatePB();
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
    void onLogBacklogChanged(const kestrova::SessionLog::Backlog& backlog);
    void onStateChanged(kestrova::AcquisitionState state);
    // The converter came back during the run: asks whether the recording goes on.
    void onConverterBack();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Enables and disables the six instrument buttons as the step leaves them.
    void applyButtons(ControlStep step);
    void applyScreenFonts();
    void retranslateFixedCaptions();
    void soundAlarm();
    // The position, the speed line and the warning of a valid fix.
    void showFix(const SpeedSupervisor::Result& fix);
    void applyStartupLanguage();
    void showOwnedDialog(QWidget* dialog);
    void showLogNotice();
    // The four values and their colours from the reading shown (placeholders without one);
    // how many bands are at or above their limits.
    int paintValues();
    // Values, position, speed line and warning back to their placeholders: they no longer
    // describe a live reading.
    void clearReadings();
    // Values, position and speed greyed while they are not current (blocks without a fix,
    // or none at all for too long), back to their usual look when they are.
    // Greys what is not current: the position and speed, the values.
    void showReadingsHeld(bool position, bool values);
    void lampOff();
    void applyShortcuts();
    void showShortcutHints();
    std::vector<std::pair<QPushButton*, QKeySequence>> buttonKeys() const;
    void applyMnemonics();
    // The field values' fonts grow with the room their boxes get.
    void fitValueFonts();
    // The four values' and units' point sizes (their resizes do not refit meanwhile).
    void setValueFonts(int valuePoints, int unitPoints);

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
    QString limitsPath_;
    QString gpsLedStyle_;
    QTimer* ledTimer1s_ = nullptr;
    QTimer* progressTimer_ = nullptr;
    QTimer* ledTimer03s_ = nullptr;
    frmPBar* progressWindow_ = nullptr;
    SpeedSupervisor speed_;
    GpsClass gpsState_ = GpsClass::NoFix;
    bool gpsLedLit_ = false;
    AlarmTone* alarmTone_ = nullptr; // made at the first alarm
    QString currentLanguage_;
    QString languageFolder_;
    QTranslator translator_;
    QTranslator qtTranslator_; // Qt's own texts: standard buttons, file dialogs
    ReleaseInfo release_;
    std::unique_ptr<frmAbout> aboutWindow_; // reads release_, so declared after it
    // The session log the disk refuses now (none while every entry is written), and the
    // files that miss entries, with how many: shown until the instrument's memory, which
    // still holds them, is erased.
    SessionLog::Backlog logBehind_;
    QMap<QString, int> logGaps_;
    // The reading the four values show; none: they show their placeholders.
    std::optional<MeasurementLine> shownLine_;
    // The last fix's speed, while it describes the drive.
    std::optional<float> speedKmh_;
    // Local time of the last block of this recording with a valid fix; while blocks come
    // without one, since when the readings shown are held (none while they are current).
    QTime lastFixTime_;
    std::optional<QTime> heldSince_;
    bool readingsHeld_ = false; // the values are shown grey
    bool positionHeld_ = false; // the position and speed are shown grey
    bool valuesHeld_ = false;   // the last block while running showed no values
    RecordingStatus recording_;
    LiveMap* liveMap_ = nullptr; // a child: the map pane and its menus
    QTimer* stripTimer_ = nullptr;
    // The value and unit fonts as the screen's density chose them; the window's room
    // scales them up from there.
    int valuePointSize_ = 45, unitPointSize_ = 34;
    bool fittingFonts_ = false;
    // Open dialogs borrow the port, the limits or the settings: they go with this window.
    QList<QPointer<QWidget>> dialogs_;
};

// "Kestrova v. 1.11.0"
QString applicationVersionTitle();

} // namespace kestrova
