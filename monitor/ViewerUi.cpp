#include "ViewerUi.h"

#include "FtdiPort.h"
#include "MessageBoxes.h"
#include "frmPBar.h"
#include "ui_ViewerUi.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QScreen>
#include <QStatusBar>
#include <QSysInfo>
#include <QTimer>

#include <cstdlib>

namespace kestrova {

namespace {

const QString title = QStringLiteral("Kestrova"); // message boxes: never translated
constexpr int statusMs = 3000;

} // namespace

QString applicationVersionTitle() {
    return QStringLiteral("Kestrova v. 1.11.0");
}

ViewerUi::ViewerUi(const LinkOptions& options, const QString& dataFolder, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::ViewerUi>()), options_(options),
      dataFolder_(dataFolder) {
    endProcess = [](int status) { std::exit(status); };
    ui_->setupUi(this);
    ui_->lbWarning->hide();
    setButtons({ui_->pbStart, ui_->pbTime, ui_->pbExportData, ui_->pbEraseMemory}, true);
    setButtons({ui_->pbPause, ui_->pbStop}, false);
    for (QGroupBox* box : {ui_->gbWBand, ui_->gbE2, ui_->gbE3, ui_->gbE4}) {
        box->setEnabled(false);
        box->setTitle(QString());
    }
    settingsPath_ = dataFolder_ + QStringLiteral("/KestrovaInit.ini");
    const QString version = QSysInfo::productVersion().remove(QLatin1Char(' ')).toLower();
    windows10_ = version.contains(QStringLiteral("10"));
    ui_->lbSpeed->setVisible(options_.speedDisplay);
}

ViewerUi::~ViewerUi() = default;

void ViewerUi::setButtons(std::initializer_list<QWidget*> widgets, bool enabled) {
    for (QWidget* w : widgets)
        w->setEnabled(enabled);
}

CommandExchange ViewerUi::exchange() {
    return CommandExchange(*port_, *this, exchangeLimits);
}

QString ViewerUi::readAnswer() {
    return exchange().readAnswer();
}

void ViewerUi::showStatus(const QString& text, int timeoutMs) {
    statusBar()->showMessage(text, timeoutMs);
}

void ViewerUi::appendToLog(const QString& text) {
    log_.append(text);
}

void ViewerUi::showWarning(const QString& text) {
    messageBoxes().warning(this, title, text);
}

void ViewerUi::applyScreenFonts() {
    // Smaller digits on screens with more dots per inch keep the window's layout.
    const qreal dpi = screen() ? screen()->logicalDotsPerInchX() : 96.0;
    int value = 45, unit = 34, small = 17;
    if (dpi > 129) {
        value = 26;
        unit = 20;
        small = 14;
    } else if (dpi > 109) {
        value = 34;
        unit = 28;
        small = 15;
    }
    QFont valueFont = ui_->lbWband->font();
    valueFont.setPointSize(value);
    QFont unitFont = ui_->lbWBandU->font();
    unitFont.setPointSize(unit);
    QFont smallFont = ui_->lbLat->font();
    smallFont.setPointSize(small);
    for (QLabel* l : {ui_->lbWband, ui_->lbE2, ui_->lbE3, ui_->lbE4})
        l->setFont(valueFont);
    for (QLabel* l : {ui_->lbWBandU, ui_->lbE2U, ui_->lbE3U, ui_->lbE4U})
        l->setFont(unitFont);
    for (QLabel* l : {ui_->lbLat, ui_->lbLong, ui_->lbBat})
        l->setFont(smallFont);
}

void ViewerUi::initialiseAfterSplash() {
    applyScreenFonts();
    ui_->lbBat->setText(QStringLiteral("0.00000"));
    port_ = std::make_unique<FtdiPort>(options_.driver(QCoreApplication::applicationDirPath()));
    port_->loadLibrary();
    distance_ = loadSampleDistanceSettings(settingsPath_);
    usbOpen_ = openUsb();
    setButtons({ui_->pbStart, ui_->pbPause, ui_->pbStop, ui_->pbEraseMemory, ui_->pbTime}, false);
    gpsLedStyle_ = QStringLiteral("background-color: #f0f0f0");

    ledTimer1s_ = new QTimer(this);
    ledTimer1s_->setInterval(1000);
    connect(ledTimer1s_, &QTimer::timeout, this, &ViewerUi::slotLedTimer_1s);
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(500);
    connect(progressTimer_, &QTimer::timeout, this, &ViewerUi::slotUpdatePB);
    ledTimer03s_ = new QTimer(this);
    ledTimer03s_->setInterval(300);
    connect(ledTimer03s_, &QTimer::timeout, this, &ViewerUi::slotLedTimer_03s);

    progressWindow_ = new frmPBar(QStringLiteral("Please wait."), this);
    progressWindow_->hide();
    limits_.wbLimit = limits_.e2Limit = limits_.e3Limit = limits_.e4Limit = 6.0f;

    if (usbOpen_)
        connectInstrument(ConnectForm::StartUp);
    else
        setButtons({ui_->pbStart, ui_->pbTime, ui_->pbPause, ui_->pbStop, ui_->pbEraseMemory},
                   false);
    ui_->lbWarning->hide();
}

bool ViewerUi::openUsb() {
    const int found = port_->findDevice();
    if (found != FtdiPort::PortNoDevices) {
        port_->closeDeviceChecked();
        if (port_->openDevice() == FtdiPort::PortOk)
            return true;
    }
    messageBoxes().critical(nullptr, QCoreApplication::translate("ViewerUi", "Warning"),
                            QCoreApplication::translate("ViewerUi", "Cannot open USB ") +
                                QStringLiteral("Q470"));
    return false;
}

bool ViewerUi::disableWifi() {
    port_->writeText("#BM$MDM0*");
    readAnswer();
    port_->writeText("#BMSSWIO*");
    readAnswer();
    port_->writeText("#BM?MDM*");
    return readAnswer().contains(QStringLiteral("#BM MDM=0*"));
}

void ViewerUi::connectInstrument(ConnectForm form) {
    if (!log_.open(dataFolder_, QDateTime::currentDateTime())) {
        messageBoxes().warning(
            this, title,
            QCoreApplication::translate("ViewerUi", "Error while creating the log file."));
        return;
    }
    port_->writeText("#BM$MDM0*");
    readAnswer();
    port_->writeText("#BM?MES*");
    acquisitionState_ = 0;
    if (exchange().pollAnswer()) {
        port_->writeText("#BM?IDNF*");
        const QString answer = readAnswer();
        if (answer.contains(QStringLiteral("IDN=")))
            identity_ = parseIdentity(answer.toStdString());
        if (form == ConnectForm::StartUp) {
            port_->writeText("#BM?MES*");
            readAnswer();
            if (!firmwareAtLeast(identity_.firmwareVersion, startupFirmwareMinimum))
                messageBoxes().information(
                    this, title,
                    QCoreApplication::translate(
                        "ViewerUi", "The ZMR-Q470-00 firmware is to old, please update it."));
        }
    }

    QString failure;
    if (identity_.model.find("Q470-00") == std::string::npos)
        failure =
            QCoreApplication::translate("ViewerUi", "ZMR-Q470-00 is not connected to the PC.");
    else if (!disableWifi())
        failure = QCoreApplication::translate("ViewerUi", "Could not disable the wifi module");

    if (failure.isEmpty()) {
        instrumentConnected_ = true;
        acquisitionState_ = 0;
        ui_->pbConnect->setText(QCoreApplication::translate("ViewerUi", "Disconnect"));
        setButtons({ui_->pbStart, ui_->pbTime, ui_->pbEraseMemory}, true);
        setButtons({ui_->pbPause, ui_->pbStop}, false);
        probeIndex_ = identifyProbe();
        if (probeIndex_ == -1)
            close();
        showBands(loadProbeLimits(probeIndex_));
        return;
    }
    const auto disableAll = [this] {
        setButtons({ui_->pbStart, ui_->pbPause, ui_->pbStop, ui_->pbEraseMemory, ui_->pbTime},
                   false);
    };
    if (form == ConnectForm::StartUp) {
        messageBoxes().information(this, title, failure);
        disableAll();
        port_->closeDevice();
    } else {
        port_->closeDevice();
        messageBoxes().information(this, title, failure);
        disableAll();
    }
}

int ViewerUi::identifyProbe() {
    port_->discardInput();
    port_->writeText("#BM?PRB*");
    const QString answer = readAnswer();
    qDebug() << answer << answer.indexOf(QStringLiteral("#BM PRB="));
    const ProbeAnswer probe = parseProbeAnswer(answer.toStdString());
    if (probe.result == ProbeAnswer::Result::Missing)
        return -1;
    const QString notSupported = QCoreApplication::translate(
        "ViewerUi",
        "The model of probe connected to the station is not supported in mobile version");
    if (probe.result == ProbeAnswer::Result::TooManyParts) {
        messageBoxes().critical(this, title, notSupported);
        return -1;
    }
    probeModel_ = probe.probeModel;
    calibrationDate_ = probe.calibrationDate;
    probeUnit_ = probe.probeUnit;
    const ProbeMatch match = matchProbe(probeModel_);
    if (match.needsFirmware185) {
        port_->writeText("#BM?IDNF*");
        const QString identity = readAnswer();
        if (identity.contains(QStringLiteral("#BM IDN="))) {
            const QStringList parts = identity.split(QLatin1Char(';'));
            if (parts.size() <= 2) {
                messageBoxes().critical(this, title, notSupported);
                close();
            } else if (!firmwareAtLeast(parseIdentity(identity.toStdString()).firmwareVersion,
                                        probeFirmwareMinimum)) {
                messageBoxes().critical(
                    this, title,
                    QCoreApplication::translate(
                        "ViewerUi",
                        "The area monitor firmware is out of date. Please upgrade to 1.85 or "
                        "newer.\n\rThe program will be closed now."));
                skipCloseQuestion_ = true;
                close();
            }
        }
    }
    if (match.index != -1)
        return match.index;
    messageBoxes().critical(this, title, notSupported);
    return -1;
}

int ViewerUi::loadProbeLimits(int index) {
    limitsPath_.clear();
    if (index < 0 || index >= static_cast<int>(supportedProbes.size()))
        return -1;
    const QString model = QString::fromStdString(supportedProbes[static_cast<std::size_t>(index)]);
    setWindowTitle(applicationVersionTitle() + QStringLiteral(" - ") + model);
    bandCount_ = bandCountOf(probeModel_);
    limitsPath_ = dataFolder_ + QLatin1Char('/') + model + QStringLiteral("_limits.dat");
    limits_ = loadLimits(limitsPath_, index, bandCount_, QString::fromStdString(probeUnit_));
    return bandCount_;
}

void ViewerUi::showBands(int count) {
    if (count == -1)
        return;
    ui_->lbWBandU->setText(limits_.wbUnit);
    ui_->lbE2U->setText(limits_.e2Unit);
    ui_->lbE3U->setText(limits_.e3Unit);
    ui_->lbE4U->setText(limits_.e4Unit);
    ui_->gbWBand->setTitle(QCoreApplication::translate("ViewerUi", "Wideband"));
    ui_->gbWBand->setEnabled(true);
    const int shown = (count >= 1 && count <= 3) ? count : 4;
    const std::pair<QGroupBox*, const char*> bands[] = {
        {ui_->gbE2, "2140MHz"}, {ui_->gbE3, "1840MHz"}, {ui_->gbE4, "940MHz"}};
    for (int i = 0; i < 3; ++i) {
        const bool visible = i + 2 <= shown;
        bands[i].first->setVisible(visible);
        bands[i].first->setEnabled(visible);
        if (visible)
            bands[i].first->setTitle(QString::fromLatin1(bands[i].second));
    }
    ui_->actionAlarm->setChecked(limits_.alarmEnabled);
}

void ViewerUi::on_pbConnect_clicked() {
    limits_.bandNumber = 0;
    limits_.wbLimit = limits_.e2Limit = limits_.e3Limit = limits_.e4Limit = 6.0f;
    const auto disableAll = [this] {
        setButtons({ui_->pbStart, ui_->pbTime, ui_->pbEraseMemory, ui_->pbPause, ui_->pbStop},
                   false);
    };
    if (instrumentConnected_) {
        port_->closeDevice();
        instrumentConnected_ = false;
        log_.close();
        ui_->pbConnect->setText(QCoreApplication::translate("ViewerUi", "Connect"));
        disableAll();
        ui_->lbBat->setText(QStringLiteral("0.00000"));
        return;
    }
    identity_.model.clear();
    usbOpen_ = openUsb();
    if (!usbOpen_) {
        disableAll();
        return;
    }
    connectInstrument(ConnectForm::Button);
}

void ViewerUi::closeEvent(QCloseEvent* event) {
    if (!skipCloseQuestion_ &&
        !messageBoxes().question(
            this, title,
            QCoreApplication::translate("ViewerUi",
                                        "The software will be closed, \n are you sure?\n"))) {
        event->ignore();
        return;
    }
    if (acquisitionState_ != 0) {
        port_->writeText("#BM?MES*");
        acquisitionState_ = 0;
        exchange().awaitAnswer();
        if (ledTimer1s_)
            ledTimer1s_->stop();
        if (ledTimer03s_)
            ledTimer03s_->stop();
    }
    pauseWithEvents(100);
    if (port_)
        port_->closeDevice();
    writeSettingsFile(settingsPath_, distance_);
    event->accept();
    log_.deleteCurrentIfEmpty();
    endProcess(0);
}

void ViewerUi::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        const bool disconnectCaption = ui_->pbConnect->text().contains(QStringLiteral("Dis"));
        ui_->retranslateUi(this);
        ui_->pbConnect->setText(disconnectCaption
                                    ? QCoreApplication::translate("ViewerUi", "Disconnect")
                                    : QCoreApplication::translate("ViewerUi", "Connect"));
        retranslateFixedCaptions();
    } else if (event->type() == QEvent::LocaleChange) {
        retranslateFixedCaptions();
    }
    QMainWindow::changeEvent(event);
}

void ViewerUi::retranslateFixedCaptions() {
    ui_->gbE2->setTitle(QStringLiteral("2140MHz"));
    ui_->gbE3->setTitle(QStringLiteral("1840MHz"));
    ui_->gbE4->setTitle(QStringLiteral("940MHz"));
}

// Filled by the issues that build acquisition, control, limits, export, languages,
// release information and the About window.
void ViewerUi::slotLanguageChanged(QAction*) {}
void ViewerUi::on_pbStart_clicked() {}
void ViewerUi::on_pbExit_clicked() {
    close();
}
void ViewerUi::on_pbPause_clicked() {}
void ViewerUi::on_pbStop_clicked() {}
void ViewerUi::on_pbEraseMemory_clicked() {}
void ViewerUi::mainTimerTimeout() {}
void ViewerUi::updateLed() {}
void ViewerUi::slotLedTimer_1s() {}
void ViewerUi::slotLedTimer_03s() {}
void ViewerUi::on_actionLimits_triggered() {}
void ViewerUi::slotLimitsDone() {}
void ViewerUi::slotUpdatePB() {}
void ViewerUi::on_actionRelease_triggered() {}
void ViewerUi::on_actionSerial_number_triggered() {}
void ViewerUi::on_actionProbe_calibration_date_triggered() {}
void ViewerUi::on_actionAbout_triggered() {}
void ViewerUi::on_actionAlarm_triggered(bool) {}
void ViewerUi::on_pbExportData_clicked() {}
void ViewerUi::on_dialogExportData_closed() {}
void ViewerUi::on_actionSample_distance_triggered() {}
void ViewerUi::on_pbTime_clicked() {}

} // namespace kestrova
