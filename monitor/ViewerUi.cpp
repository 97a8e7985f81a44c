/*
 * Runs the monitoring window: it ties the instrument session to the form and to the helper parts
 * that show values, lamp, status strip, live map and dialogs. Set-up has two stages, the
 * constructor for the parts and then initialiseAfterSplash() for the port, settings, language and
 * first connection. After that the session's signals drive the display: an arrived block goes to
 * the values, lamp, strip and map, and a state change goes to the strip and map. The parts share
 * this window's limits, distance settings and session, so those must outlive them. Button
 * availability follows the ControlStep passed to applyButtons(), and closeEvent() saves the
 * settings before it ends the process.
 */
#include "ViewerUi.h"

#include "FtdiPort.h"
#include "MessageBoxes.h"
#include "SerialDeviceDriver.h"
#include "frmAbout.h"
#include "ui_ViewerUi.h"

#include "AlarmTone.h"
#include "ClockEcho.h"
#include "ControlButtons.h"
#include "DataFolder.h"
#include "DialogSampleDistance.h"
#include "EraseProgress.h"
#include "KeyboardAccess.h"
#include "Languages.h"
#include "LimitsDialog.h"
#include "LiveMap.h"
#include "StatusStrip.h"
#include "ValuesPanel.h"
#include "ViewerDialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLocale>
#include <QScreen>
#include <QStatusBar>
#include <QSysInfo>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace kestrova {

namespace {

const QString title = QStringLiteral("Kestrova"); // message boxes: never translated
} // namespace

QString applicationVersionTitle() {
    return QStringLiteral("Kestrova v. 1.11.0");
}

ViewerUi::ViewerUi(const LinkOptions& options, const QString& dataFolder, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::ViewerUi>()), options_(options),
      dataFolder_(dataFolder), session_(*this, dataFolder), timings(session_.timings) {
    connect(&session_, &InstrumentSession::blockArrived, this, &ViewerUi::onBlockArrived);
    connect(&session_, &InstrumentSession::stateChanged, this, &ViewerUi::onStateChanged);
    connect(&session_, &InstrumentSession::converterBack, this, &ViewerUi::onConverterBack);
    // Read at each call, so the session sees the distance loaded later by initialiseAfterSplash()
    // without being told.
    session_.sampleDistance = [this] { return distance_.sampleDistance; };
    // These callables and the release folder hold defaults that can be replaced after
    // construction; closeEvent(), the language choice and the release information go through them.
    endProcess = [](int status) { std::exit(status); };
    systemLocaleName = [] { return QLocale::system().name(); };
    releaseFolder = QCoreApplication::applicationDirPath();
    // The parts below take widgets of the form, so they can be built just after this call. It also
    // connects the on_object_signal slots by name, so renaming a widget or such a slot breaks the
    // link without a compile error.
    ui_->setupUi(this);
    // The GPS lamp is restyled at every blink, and each style sheet gives it a new palette.
    // Drawn by the toolkit's style, every palette caches one more button image, so memory
    // would grow all through a survey; with a border of its own the lamp is drawn by the
    // style sheet alone and nothing is cached.
    setStyleSheet(QStringLiteral("QPushButton#pbGpsLed { border: 1px solid #808080; }"));
    // Extra room goes to the field values, which a driver reads at arm's length; the
    // position, the buttons and the strips keep their own height.
    ui_->verticalLayout->setStretchFactor(ui_->gridLayout, 1);
    // The strip is given the values panel, so the panel has to exist first.
    values_ = new ValuesPanel(*ui_, limits_, options_.speedDisplay, this);
    strip_ = new StatusStrip(*ui_, session_, distance_, *values_, this);
    connect(&session_, &InstrumentSession::logBacklogChanged, strip_,
            &StatusStrip::logBacklogChanged);
    lamp_ = new GpsLamp(*ui_->pbGpsLed, session_, this);
    languages_ = new LanguageMenu(*ui_->menuLanguages, this);
    dialogs_ = new ViewerDialogs(*this, dataFolder_);
    connect(languages_, &LanguageMenu::entriesAdded, this, &ViewerUi::applyMnemonics);
    connect(languages_, &LanguageMenu::languageChosen, this, [this] {
        setWindowTitle(applicationVersionTitle() + QStringLiteral(" - ") +
                       QString::fromStdString(session_.probeModel()));
    });
    applyButtons(ControlStep::WindowCreated);
    settingsPath_ = dataFolder_ + QStringLiteral("/KestrovaInit.ini");
    const QString version = QSysInfo::productVersion().remove(QLatin1Char(' ')).toLower();
    windows10_ = version.contains(QStringLiteral("10"));
    liveMap_ = new LiveMap(
        *this, {ui_->menuView, ui_->actionMapNone, ui_->actionMapOnline, ui_->actionMapMbTiles},
        options_.mapTiles);
    // applyMnemonics() uses keys_ without a check, so keys_ must be set before the first call,
    // including one triggered by the language menu.
    keys_ = new KeyboardAccess(*this, *ui_);
    applyMnemonics();
    strip_->refresh();
}

ViewerUi::~ViewerUi() {
    // The dialogs and the window's parts refer to its members: they go before them.
    delete dialogs_;
    // Left to QObject, these children would be deleted after the window's own members are gone.
    // The strip goes before the values panel it was given. Deleting a child takes it off its
    // parent's list, so it is not deleted twice.
    delete strip_;
    delete values_;
    delete lamp_;
}

void ViewerUi::applyMnemonics() {
    keys_->applyMnemonics();
}

// The array must keep the order in which buttonsAfter() lists its states, since the two are
// matched by index. A button whose state is Unchanged keeps what an earlier step gave it.
void ViewerUi::applyButtons(ControlStep step) {
    QPushButton* const buttons[controlButtonCount] = {ui_->pbStart,       ui_->pbPause,
                                                      ui_->pbStop,        ui_->pbTime,
                                                      ui_->pbEraseMemory, ui_->pbExportData};
    const ButtonStates states = buttonsAfter(step);
    for (std::size_t i = 0; i < controlButtonCount; ++i)
        if (states[i] != ButtonState::Unchanged)
            buttons[i]->setEnabled(states[i] == ButtonState::On);
}

// With a timeout of 0 the message stays until another replaces it or it is cleared.
void ViewerUi::showStatus(const QString& text, int timeoutMs) {
    statusBar()->showMessage(text, timeoutMs);
}

void ViewerUi::showWarning(const QString& text) {
    messageBoxes().warning(this, title, text);
}

// The order matters: the port must exist before openUsb(), whose failure box asks it for the
// reason, and the language must be loaded before texts are built or boxes appear. Without a
// screen, 96 dots per inch is assumed.
void ViewerUi::initialiseAfterSplash() {
    // Smaller digits on screens with more dots per inch keep the window's layout.
    values_->applyScreenFonts(screen() ? screen()->logicalDotsPerInchX() : 96.0);
    ui_->lbBat->setText(QStringLiteral("0.00000"));
    session_.createPort(options_.driver(QCoreApplication::applicationDirPath()));
    distance_ = loadSampleDistanceSettings(settingsPath_);
    languages_->applyStartupLanguage(languageCodeOfLocale(systemLocaleName()));
    usbOpen_ = openUsb();
    applyButtons(ControlStep::NoInstrument);
    eraseProgress_ = new EraseProgress(*this);
    strip_->startRefreshing();
    // 6.0 in each band stands in until loadProbeLimits() replaces it with the limits for the probe
    // found.
    limits_.wbLimit = limits_.e2Limit = limits_.e3Limit = limits_.e4Limit = 6.0f;
    readReleaseInfo(release_, releaseFolder);

    if (usbOpen_)
        connectInstrument(ConnectForm::StartUp);
    else
        applyButtons(ControlStep::NoInstrument);
    // Built after the start-up language is loaded: its texts keep that language.
    if (!aboutWindow_)
        aboutWindow_ = std::make_unique<frmAbout>(release_);
    ui_->lbWarning->hide();
}

// The user has already been told when this returns false, so callers just set their buttons.
bool ViewerUi::openUsb() {
    if (session_.openPort())
        return true;
    dialogs_->showUsbFailure();
    return false;
}

void ViewerUi::connectInstrument(ConnectForm form) {
    // The log comes before any contact with the instrument, so a session never begins without a
    // place to record it.
    if (!session_.openLog()) {
        dialogs_->showLogFailure();
        return;
    }
    const QString failure =
        session_.connect(form == ConnectForm::StartUp ? InstrumentSession::ConnectForm::StartUp
                                                      : InstrumentSession::ConnectForm::Button);
    // An empty string from connect() means success; otherwise it is the text to show the user.
    if (failure.isEmpty()) {
        ui_->pbConnect->setText(QCoreApplication::translate("ViewerUi", "Disconnect"));
        applyButtons(ControlStep::Connected);
        // A fresh connection shows no reading of the one before.
        clearReadings();
        probeIndex_ = session_.identifyProbe();
        // The close question can be declined, in which case close() returns and the lines below
        // still run; showBands() ignores a count of -1.
        if (probeIndex_ == -1)
            close();
        showBands(loadProbeLimits(probeIndex_));
        // At start-up the release information was read just before this call, so it is read again
        // just for later connections.
        if (form == ConnectForm::Button)
            readReleaseInfo(release_, releaseFolder);
        strip_->refresh();
        return;
    }
    // At start-up the port stays open while the box is shown; after the button it is closed first.
    if (form == ConnectForm::StartUp) {
        messageBoxes().information(this, title, failure);
        applyButtons(ControlStep::NoInstrument);
        session_.port()->closeDevice();
    } else {
        session_.port()->closeDevice();
        messageBoxes().information(this, title, failure);
        applyButtons(ControlStep::NoInstrument);
    }
}

void ViewerUi::showInformation(const QString& text) {
    messageBoxes().information(this, title, text);
}

void ViewerUi::showCritical(const QString& text) {
    messageBoxes().critical(this, title, text);
}

// With ask false the flag makes closeEvent() skip its question. The flag is not set back, so later
// closes do not ask either.
void ViewerUi::endProgram(bool ask) {
    if (!ask)
        skipCloseQuestion_ = true;
    close();
}

// Returns the number of bands, or -1 when there is no valid limits file for the index. The check
// must come before supportedProbes is indexed, because -1 cast to size_t is a huge number.
// limitsFile_ is kept, since the limits dialog and the alarm switch write through it later.
// limits_ is overwritten in place because the values panel holds a reference to it.
int ViewerUi::loadProbeLimits(int index) {
    limitsFile_ = ProbeLimitsFile(dataFolder_, index);
    if (!limitsFile_.isValid())
        return -1;
    const QString model = QString::fromStdString(supportedProbes[static_cast<std::size_t>(index)]);
    setWindowTitle(applicationVersionTitle() + QStringLiteral(" - ") + model);
    bandCount_ = bandCountOf(session_.probeModel());
    limits_ = limitsFile_.load(bandCount_, QString::fromStdString(session_.probeUnit()));
    return bandCount_;
}

void ViewerUi::showBands(int count) {
    if (count == -1)
        return;
    const int shown = values_->showBands(count);
    // setChecked() does not emit triggered(), so showing the stored choice does not call
    // on_actionAlarm_triggered() and write the file again.
    ui_->actionAlarm->setChecked(limits_.alarmEnabled);
    liveMap_->classify(session_.probeModel(), limits_, shown);
}

// One button serves both directions: connected means disconnect and stop there, otherwise open the
// port and connect. Either way the limits first fall back to 6.0 and bandNumber to 0, as no probe
// is set up until loadProbeLimits() runs again.
void ViewerUi::on_pbConnect_clicked() {
    limits_.bandNumber = 0;
    limits_.wbLimit = limits_.e2Limit = limits_.e3Limit = limits_.e4Limit = 6.0f;
    const auto disableAll = [this] { applyButtons(ControlStep::NoInstrument); };
    if (session_.connected()) {
        session_.disconnect();
        ui_->pbConnect->setText(QCoreApplication::translate("ViewerUi", "Connect"));
        disableAll();
        ui_->lbBat->setText(QStringLiteral("0.00000"));
        lamp_->stop();
        lamp_->off();
        clearReadings();
        strip_->recordingEnded();
        strip_->refresh();
        return;
    }
    session_.forgetModel();
    usbOpen_ = openUsb();
    if (!usbOpen_) {
        disableAll();
        return;
    }
    connectInstrument(ConnectForm::Button);
}

// Declining the question ignores the event and keeps the window open with nothing changed. After
// that point the order is stop, wait, close the port, save, and end the process.
void ViewerUi::closeEvent(QCloseEvent* event) {
    if (!skipCloseQuestion_ &&
        !messageBoxes().question(
            this, title,
            QCoreApplication::translate("ViewerUi",
                                        "The software will be closed, \n are you sure?\n"))) {
        event->ignore();
        return;
    }
    if (session_.stopForClose())
        lamp_->stop();
    // Events are still handled during this wait, so work under way can finish before the port is
    // closed.
    session_.clock().pauseWithEvents(timings.beforeCloseMs);
    // There is no port yet if the window closes before initialiseAfterSplash() has created one.
    if (session_.port())
        session_.port()->closeDevice();
    writeSettingsFile(settingsPath_, distance_);
    writeLanguageSetting(languageSettingPath(), currentLanguage());
    event->accept();
    session_.log().deleteCurrentIfEmpty();
    if (aboutWindow_)
        aboutWindow_->close();
    // By default this is std::exit, which does not return, so whatever has to be saved must come
    // before it, and code after an accepted close() is not reached.
    endProcess(0);
}

void ViewerUi::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        const bool disconnectCaption = ui_->pbConnect->text().contains(QStringLiteral("Dis"));
        // retranslateUi() resets the form's texts, so captions and labels that change at run time
        // are put back afterwards, here and in the calls below.
        values_->keepThrough([this] { ui_->retranslateUi(this); });
        ui_->pbConnect->setText(disconnectCaption
                                    ? QCoreApplication::translate("ViewerUi", "Disconnect")
                                    : QCoreApplication::translate("ViewerUi", "Connect"));
        values_->retranslateFixedCaptions();
        liveMap_->retranslate();
        strip_->showLogNotice();
        keys_->showShortcutHints();
        // The new captions have replaced the old ones with their mnemonics, so these are assigned
        // again.
        applyMnemonics();
        strip_->refresh();
    } else if (event->type() == QEvent::LocaleChange) {
        languages_->loadLanguage(languageCodeOfLocale(systemLocaleName()));
        values_->retranslateFixedCaptions();
    }
    QMainWindow::changeEvent(event);
}

// Identifies the probe again, as it may have been swapped since connecting. A different probe just
// loads its limits and tells the user, who has to press Start again. From any state but Paused the
// memory is erased first, after a question; from Paused both are skipped, so the recording
// continues with its data.
void ViewerUi::on_pbStart_clicked() {
    const int index = session_.identifyProbe();
    if (index == -1)
        return;
    if (index != probeIndex_) {
        showBands(loadProbeLimits(index));
        probeIndex_ = index;
        messageBoxes().information(
            this, title,
            QCoreApplication::translate("ViewerUi",
                                        "The probe connected to the station is changed."));
        return;
    }
    if (session_.state() != AcquisitionState::Paused) {
        if (!messageBoxes().question(
                this, title,
                QCoreApplication::translate(
                    "ViewerUi", "Please note that the memory will be deleted,\n continue?")))
            return;
        if (!eraseMemory(false))
            return;
    }
    session_.start();
    applyButtons(ControlStep::StartAccepted);
    // Returns when the acquisition loop ends, or at once if a loop is already running, so nothing
    // that must happen at the start belongs after it.
    runAcquisition();
}

// Returns whether the memory was erased. After a failure the buttons leave the erasing state for
// both callers. After success they do so just for the erase button, because on the way to a start
// on_pbStart_clicked() applies StartAccepted next.
bool ViewerUi::eraseMemory(bool fromDeleteButton) {
    // The buttons take their erasing state once the progress shows.
    const bool erased = eraseProgress_->run([&] {
        applyButtons(fromDeleteButton ? ControlStep::EraseFromButton : ControlStep::EraseFromStart);
        return session_.eraseMemory();
    });
    if (!erased) {
        dialogs_->showEraseFailure();
        applyButtons(ControlStep::EraseEnded);
        return false;
    }
    // What the session logs missed is gone from the instrument too: nothing left to fetch.
    strip_->memoryErased();
    if (fromDeleteButton)
        applyButtons(ControlStep::EraseEnded);
    return true;
}

void ViewerUi::on_pbEraseMemory_clicked() {
    eraseMemory(true);
}

void ViewerUi::on_pbPause_clicked() {
    applyButtons(ControlStep::Paused);
    session_.pause();
}

void ViewerUi::on_pbStop_clicked() {
    applyButtons(ControlStep::Stopped);
    // When the session reports false, the lamp and the readings stay as they are, although the
    // buttons have already changed.
    if (!session_.stop())
        return;
    qDebug("on_pbStop_clicked");
    lamp_->stop();
    lamp_->off();
    clearReadings();
}

// Start after a pause can arrive while an earlier call is still inside the loop. The inner call
// then returns without touching the lamp, and the outer one stops it when the loop ends.
void ViewerUi::runAcquisition() {
    lamp_->start();
    if (!session_.runAcquisition())
        return; // the loop that runs already goes on
    lamp_->stop();
    qDebug("Exit While");
}

void ViewerUi::onBlockArrived(const ArrivedBlock& block) {
    const LiveReading& reading = block.reading;
    // A block without a battery reading leaves the last one on show.
    if (reading.battery)
        values_->showBattery(*reading.battery);
    lamp_->show(reading.gps);
    showReading(reading);
    strip_->blockArrived(reading.positioned(), reading.valuesShown);
    liveMap_->addBlock(reading);
}

// Answering No runs the Stop button's slot, so buttons, lamp and readings end up as after a click.
void ViewerUi::onConverterBack() {
    if (dialogs_->askGoOnRecording())
        session_.resumeAfterReconnect();
    else
        on_pbStop_clicked();
}

void ViewerUi::onStateChanged(AcquisitionState state) {
    strip_->stateChanged(state);
    // No speed is driven into the survey while paused.
    if (state == AcquisitionState::Paused)
        ui_->lbWarning->hide();
    liveMap_->stateChanged(state);
    strip_->refresh();
}

void ViewerUi::refreshStatusStrip() {
    strip_->refresh();
}

void ViewerUi::showReading(const LiveReading& reading) {
    // This check also guards the measurement, which is dereferenced below without a test of its
    // own.
    if (!reading.valuesShown)
        return;
    if (ui_->gbE2->title().isEmpty())
        values_->retranslateFixedCaptions();
    const int alarms = values_->show(*reading.measurement);
    // One tone for each band at or above its limit: with limits of 6.0 and readings of 7.1, 6.0
    // and 2.0, show() returns 2 and the tone is asked for twice.
    for (int i = 0; i < alarms; ++i)
        soundAlarm();
    if (reading.fix)
        showFix(*reading.fix);
}

void ViewerUi::clearReadings() {
    values_->clear();
    strip_->clearReadings();
}

void ViewerUi::showFix(const SpeedSupervisor::Result& r) {
    // The pause handed over processes pending events, so a click or other slot can run in the
    // middle of this call.
    values_->showFix(r, [this] { session_.clock().processEvents(); });
    // Tied to the new second, so several blocks within the same second do not repeat the speed
    // alarm.
    if (r.newSecond && r.tooFast)
        soundAlarm();
    strip_->showSpeed(r.kilometresPerHour);
}

// The alarm switch silences band and speed alarms alike, but does not affect the colours. The tone
// is created at the first alarm and belongs to this window. Events are processed after each tone,
// so the window keeps responding through a series of them.
void ViewerUi::soundAlarm() {
    if (!limits_.alarmEnabled)
        return;
    if (!alarmTone_)
        alarmTone_ = new AlarmTone(windows10_, this);
    alarmTone_->play();
    session_.clock().processEvents();
}

void ViewerUi::on_pbTime_clicked() {
    session_.setInstrumentClock();
}

void ViewerUi::on_actionLimits_triggered() {
    // A new dialog at each opening, without a parent and not modal; it changes the limits
    // in memory on OK and says so with done().
    auto* dialog = new LimitsDialog(limits_);
    dialogs_->show(dialog);
    dialog->fillLimitsDialog();
    // qOverload<>() picks the done signal without arguments among the overloads of that name.
    connect(dialog, qOverload<>(&LimitsDialog::done), this, &ViewerUi::slotLimitsDone);
}

void ViewerUi::slotLimitsDone() {
    // The dialog that was accepted, not merely the newest one, lets go of this slot.
    if (QObject* dialog = sender())
        disconnect(dialog, nullptr, this, nullptr);
    limitsFile_.write(limits_);
    // The colours follow the new limits at once, not at the next block.
    values_->paintValues();
    // The map sorts its points by the limits too, so it is given the new ones along with the band
    // count of the current probe.
    liveMap_->classify(session_.probeModel(), limits_, bandCount_);
}

void ViewerUi::on_actionAlarm_triggered(bool checked) {
    limits_.alarmEnabled = checked; // saved once a probe is set up (bandNumber above 0)
    limitsFile_.write(limits_);
}

void ViewerUi::on_actionSample_distance_triggered() {
    dialogs_->show(new DialogSampleDistance(distance_, settingsPath_));
}

void ViewerUi::on_pbExit_clicked() {
    close();
}
void ViewerUi::mainTimerTimeout() {}

void ViewerUi::on_actionRelease_triggered() {
    dialogs_->showRelease();
}

void ViewerUi::on_actionSerial_number_triggered() {
    dialogs_->showSerialNumber();
}

void ViewerUi::on_actionProbe_calibration_date_triggered() {
    dialogs_->showCalibrationDate();
}

void ViewerUi::on_actionAbout_triggered() {
    dialogs_->showAbout();
}

void ViewerUi::on_pbExportData_clicked() {
    // This step lasts until the dialog reports that it closed, when on_dialogExportData_closed()
    // applies ExportClosed.
    applyButtons(ControlStep::ExportOpened);
    dialogs_->openExport();
}

void ViewerUi::on_dialogExportData_closed() {
    applyButtons(ControlStep::ExportClosed);
}

// Serves the menu as well as requests from the export dialog and from open survey windows.
void ViewerUi::on_actionOpenSurvey_triggered() {
    dialogs_->openSurvey();
}

} // namespace kestrova
