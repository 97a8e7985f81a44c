#include "ViewerUi.h"

#include "FileDialogs.h"
#include "FtdiPort.h"
#include "MessageBoxes.h"
#include "SerialDeviceDriver.h"
#include "WindowPlacement.h"
#include "frmAbout.h"
#include "frmPBar.h"
#include "ui_ViewerUi.h"

#include "AlarmTone.h"
#include "ClockEcho.h"
#include "ControlButtons.h"
#include "DataFolder.h"
#include "DialogExport.h"
#include "DialogSampleDistance.h"
#include "Languages.h"
#include "LimitsDialog.h"
#include "LiveMap.h"
#include "SurveyFile.h"
#include "SurveyWindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLocale>
#include <QMenu>
#include <QPalette>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QSysInfo>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace kestrova {

namespace {

const QString title = QStringLiteral("Kestrova"); // message boxes: never translated
const QString valuePlaceholder = QStringLiteral("0.000");
const QString positionPlaceholder = QStringLiteral("0.0000");
const QString lampOffStyle = QStringLiteral("background-color: #f0f0f0");
// Values that are not current: the reading they show is held, not measured now.
const QString heldValueStyle = QStringLiteral("color: #a0a0a0");

// Keys for the survey's own buttons, the same in every language.
const QKeySequence startKey(Qt::Key_F5), pauseKey(Qt::Key_F6), stopKey(Qt::Key_F7),
    exportKey(Qt::CTRL | Qt::Key_E), alarmKey(Qt::CTRL | Qt::Key_M);

// "&" before the first letter of each caption that no caption before it in the same menu
// has taken, so every menu opens from the keyboard in whatever language it shows.
void giveMnemonics(const QList<QAction*>& actions) {
    QList<QChar> taken;
    for (QAction* action : actions) {
        if (action->isSeparator())
            continue;
        QString text = action->text();
        const int marked = text.indexOf(QLatin1Char('&'));
        if (marked >= 0 && marked + 1 < text.size()) {
            taken << text[marked + 1].toLower();
        } else {
            for (int i = 0; i < text.size(); ++i) {
                const QChar c = text[i].toLower();
                if (c.isLetter() && !taken.contains(c)) {
                    taken << c;
                    text.insert(i, QLatin1Char('&'));
                    action->setText(text);
                    break;
                }
            }
        }
        if (QMenu* submenu = action->menu())
            giveMnemonics(submenu->actions());
    }
}

// A new style sheet repolishes the widget: only when it changes.
void restyle(QWidget* widget, const QString& style) {
    if (widget->styleSheet() != style)
        widget->setStyleSheet(style);
}

// A strip text that must catch the eye: bold, in its own colours. Through the font and the
// palette: a style sheet would also give the label a font of its own, in another size.
// One label may stand out in turn in different colours (no data, no fix).
void emphasise(QLabel* label, bool on, const QColor& text, const QColor& background = QColor()) {
    if (label->font().bold() != on) {
        QFont font = label->font();
        font.setBold(on);
        label->setFont(font);
    }
    const QPalette usual = label->parentWidget()->palette();
    const QColor textColour = on ? text : usual.color(QPalette::WindowText);
    const QColor backgroundColour =
        on && background.isValid() ? background : usual.color(QPalette::Window);
    QPalette palette = label->palette();
    if (palette.color(QPalette::WindowText) != textColour ||
        palette.color(QPalette::Window) != backgroundColour) {
        palette.setColor(QPalette::WindowText, textColour);
        palette.setColor(QPalette::Window, backgroundColour);
        label->setPalette(palette);
    }
    label->setAutoFillBackground(on && background.isValid());
}

// 1:02:03, or 02:03 under an hour.
QString elapsedText(long long ms) {
    const long long seconds = ms / 1000;
    const QString minutesAndSeconds = QStringLiteral("%1:%2")
                                          .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                                          .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return seconds >= 3600 ? QString::number(seconds / 3600) + QLatin1Char(':') + minutesAndSeconds
                           : minutesAndSeconds;
}

} // namespace

QString applicationVersionTitle() {
    return QStringLiteral("Kestrova v. 1.11.0");
}

ViewerUi::ViewerUi(const LinkOptions& options, const QString& dataFolder, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::ViewerUi>()), options_(options),
      dataFolder_(dataFolder), session_(*this, dataFolder), timings(session_.timings) {
    connect(&session_, &InstrumentSession::blockArrived, this, &ViewerUi::onBlockArrived);
    connect(&session_, &InstrumentSession::logBacklogChanged, this, &ViewerUi::onLogBacklogChanged);
    connect(&session_, &InstrumentSession::stateChanged, this, &ViewerUi::onStateChanged);
    connect(&session_, &InstrumentSession::converterBack, this, &ViewerUi::onConverterBack);
    endProcess = [](int status) { std::exit(status); };
    systemLocaleName = [] { return QLocale::system().name(); };
    releaseFolder = QCoreApplication::applicationDirPath();
    ui_->setupUi(this);
    // The GPS lamp is restyled at every blink, and each style sheet gives it a new palette.
    // Drawn by the toolkit's style, every palette caches one more button image, so memory
    // would grow all through a survey; with a border of its own the lamp is drawn by the
    // style sheet alone and nothing is cached.
    setStyleSheet(QStringLiteral("QPushButton#pbGpsLed { border: 1px solid #808080; }"));
    ui_->lbWarning->hide();
    // The warning comes and goes about twice a minute while driving: its line stays
    // reserved, so nothing under it moves.
    QSizePolicy warningPolicy = ui_->lbWarning->sizePolicy();
    warningPolicy.setRetainSizeWhenHidden(true);
    ui_->lbWarning->setSizePolicy(warningPolicy);
    // Extra room goes to the field values, which a driver reads at arm's length; the
    // position, the buttons and the strips keep their own height.
    ui_->verticalLayout->setStretchFactor(ui_->gridLayout, 1);
    ui_->gbWBand->installEventFilter(this);
    for (QHBoxLayout* box : {ui_->horizontalLayout_2, ui_->horizontalLayout_3,
                             ui_->horizontalLayout_4, ui_->horizontalLayout_5})
        box->setStretch(0, 1); // the value takes the room, the unit keeps its width
    ui_->lbLogNotice->hide();
    applyButtons(ControlStep::WindowCreated);
    for (QGroupBox* box : {ui_->gbWBand, ui_->gbE2, ui_->gbE3, ui_->gbE4}) {
        box->setEnabled(false);
        box->setTitle(QString());
    }
    // A unit from a file or a block may be wider than its box: it is clipped there rather
    // than widening the window (at these font sizes even a few characters would).
    for (QLabel* unit : {ui_->lbWBandU, ui_->lbE2U, ui_->lbE3U, ui_->lbE4U})
        unit->setMinimumWidth(1);
    settingsPath_ = dataFolder_ + QStringLiteral("/KestrovaInit.ini");
    const QString version = QSysInfo::productVersion().remove(QLatin1Char(' ')).toLower();
    windows10_ = version.contains(QStringLiteral("10"));
    ui_->lbSpeed->setVisible(options_.speedDisplay);
    liveMap_ = new LiveMap(
        *this, {ui_->menuView, ui_->actionMapNone, ui_->actionMapOnline, ui_->actionMapMbTiles},
        options_.mapTiles);
    applyShortcuts();
    applyMnemonics();
    refreshStatusStrip();
}

ViewerUi::~ViewerUi() {
    for (const QPointer<QWidget>& dialog : dialogs_)
        delete dialog.data();
}

// Every dialog is a new top-level window per opening, deleted when it closes (or with this
// window, whose members it refers to).
void ViewerUi::showOwnedDialog(QWidget* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialogs_.removeAll(nullptr);
    dialogs_.append(dialog);
    dialog->show();
}

void ViewerUi::applyButtons(ControlStep step) {
    QPushButton* const buttons[controlButtonCount] = {ui_->pbStart,       ui_->pbPause,
                                                      ui_->pbStop,        ui_->pbTime,
                                                      ui_->pbEraseMemory, ui_->pbExportData};
    const ButtonStates states = buttonsAfter(step);
    for (std::size_t i = 0; i < controlButtonCount; ++i)
        if (states[i] != ButtonState::Unchanged)
            buttons[i]->setEnabled(states[i] == ButtonState::On);
}

void ViewerUi::showStatus(const QString& text, int timeoutMs) {
    statusBar()->showMessage(text, timeoutMs);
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
    valuePointSize_ = value;
    unitPointSize_ = unit;
    QFont smallFont = ui_->lbLat->font();
    smallFont.setPointSize(small);
    setValueFonts(value, unit);
    for (QLabel* l : {ui_->lbLat, ui_->lbLong, ui_->lbBat})
        l->setFont(smallFont);
    fitValueFonts();
}

void ViewerUi::setValueFonts(int valuePoints, int unitPoints) {
    fittingFonts_ = true;
    for (QLabel* l : {ui_->lbWband, ui_->lbE2, ui_->lbE3, ui_->lbE4}) {
        QFont f = l->font();
        f.setPointSize(valuePoints);
        l->setFont(f);
    }
    for (QLabel* l : {ui_->lbWBandU, ui_->lbE2U, ui_->lbE3U, ui_->lbE4U}) {
        QFont f = l->font();
        f.setPointSize(unitPoints);
        l->setFont(f);
    }
    fittingFonts_ = false;
}

void ViewerUi::fitValueFonts() {
    if (fittingFonts_)
        return;
    // What one value box needs at the screen's own sizes: the widest usual reading beside
    // the unit, with the box's spacing and margins.
    QFont valueFont = ui_->lbWband->font();
    valueFont.setPointSize(valuePointSize_);
    QFont unitFont = ui_->lbWBandU->font();
    unitFont.setPointSize(unitPointSize_);
    const QFontMetrics valueMetrics(valueFont), unitMetrics(unitFont);
    const QMargins margins = ui_->horizontalLayout_2->contentsMargins();
    const QRect room = ui_->horizontalLayout_2->geometry();
    if (room.isEmpty())
        return;
    // The unit keeps its own width and the value takes the rest of the box; both grow with
    // the font, the value from the form's least width or its widest usual reading.
    const int valueWidth = std::max(ui_->lbWband->minimumWidth(),
                                    valueMetrics.horizontalAdvance(QStringLiteral("00.000")));
    const int unitWidth = std::max(unitMetrics.horizontalAdvance(QStringLiteral("V/m")),
                                   unitMetrics.horizontalAdvance(ui_->lbWBandU->text()));
    const double widthScale = double(room.width() - margins.left() - margins.right() -
                                     ui_->horizontalLayout_2->spacing()) /
                              (valueWidth + unitWidth);
    const double heightScale = double(room.height() - margins.top() - margins.bottom()) /
                               std::max(valueMetrics.height(), unitMetrics.height());
    // A tenth kept free, so a grown font never asks for more room than it was given.
    const double scale = std::clamp(0.9 * std::min(widthScale, heightScale), 1.0, 4.0);
    const int valuePoints = int(std::lround(valuePointSize_ * scale));
    const int unitPoints = int(std::lround(unitPointSize_ * scale));
    if (ui_->lbWband->font().pointSize() == valuePoints &&
        ui_->lbWBandU->font().pointSize() == unitPoints)
        return;
    setValueFonts(valuePoints, unitPoints);
}

bool ViewerUi::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->gbWBand && event->type() == QEvent::Resize)
        fitValueFonts();
    return QMainWindow::eventFilter(watched, event);
}

std::vector<std::pair<QPushButton*, QKeySequence>> ViewerUi::buttonKeys() const {
    return {{ui_->pbStart, startKey},
            {ui_->pbPause, pauseKey},
            {ui_->pbStop, stopKey},
            {ui_->pbExportData, exportKey}};
}

void ViewerUi::applyShortcuts() {
    // Shortcuts of the window, not of the buttons: a button's shortcut goes with every new
    // caption it gets.
    for (const auto& [button, key] : buttonKeys()) {
        auto* shortcut = new QShortcut(key, this);
        QPushButton* target = button;
        connect(shortcut, &QShortcut::activated, target, [target] {
            if (target->isEnabled() && target->isVisible())
                target->click();
        });
    }
    ui_->actionAlarm->setShortcut(alarmKey);
    showShortcutHints();
}

void ViewerUi::showShortcutHints() {
    for (const auto& [button, key] : buttonKeys())
        button->setToolTip(QString(button->text()).replace(QLatin1Char('\n'), QLatin1Char(' ')) +
                           QStringLiteral(" (") + key.toString(QKeySequence::NativeText) +
                           QLatin1Char(')'));
}

void ViewerUi::applyMnemonics() {
    giveMnemonics(ui_->menubar->actions());
}

void ViewerUi::initialiseAfterSplash() {
    applyScreenFonts();
    ui_->lbBat->setText(QStringLiteral("0.00000"));
    session_.createPort(options_.driver(QCoreApplication::applicationDirPath()));
    distance_ = loadSampleDistanceSettings(settingsPath_);
    applyStartupLanguage();
    usbOpen_ = openUsb();
    applyButtons(ControlStep::NoInstrument);
    gpsLedStyle_ = lampOffStyle;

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
    stripTimer_ = new QTimer(this);
    stripTimer_->setInterval(250);
    connect(stripTimer_, &QTimer::timeout, this, &ViewerUi::refreshStatusStrip);
    stripTimer_->start();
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

bool ViewerUi::openUsb() {
    if (session_.openPort())
        return true;
    QString text =
        QCoreApplication::translate("ViewerUi", "Cannot open USB ") + QStringLiteral("Q470");
    // The system's own serial driver tells why it refused the device; the usual first-run
    // failure on Linux, a user outside the device's group, gets its remedy below the text.
    // A driver library that cannot be used is named, with the loader's reason.
    const QString problem = session_.port()->problem();
    if (!problem.isEmpty())
        text += QStringLiteral("\n\n") + problem;
    else if (session_.noConverterFound())
        // Nothing plugged in is the usual case: what was looked for, and what to do.
        text += QStringLiteral("\n\n") +
                QCoreApplication::translate(
                    "ViewerUi",
                    "No USB converter \"%1\" was found. Plug the instrument's USB cable in, "
                    "switch the instrument on and press Connect.")
                    .arg(QString::fromLatin1(FtdiPort::converterDescription));
    messageBoxes().critical(nullptr, QCoreApplication::translate("ViewerUi", "Warning"), text);
    return false;
}

void ViewerUi::connectInstrument(ConnectForm form) {
    if (!session_.openLog()) {
        // Where and why: the data folder's own trouble when the splash met one, else the
        // system's word on the log file.
        const bool folderTrouble = dataFolder_ == dataFolder() && !dataFolderProblem().isEmpty();
        messageBoxes().warning(
            this, title,
            QCoreApplication::translate("ViewerUi", "Error while creating the log file.") +
                QLatin1Char('\n') +
                QDir::toNativeSeparators(
                    QDir::cleanPath(folderTrouble ? dataFolder_ : session_.log().fileName())) +
                QLatin1Char('\n') +
                (folderTrouble ? QCoreApplication::translate(
                                     "ViewerUi", dataFolderProblem().toUtf8().constData())
                               : session_.log().openError()));
        return;
    }
    const QString failure =
        session_.connect(form == ConnectForm::StartUp ? InstrumentSession::ConnectForm::StartUp
                                                      : InstrumentSession::ConnectForm::Button);
    if (failure.isEmpty()) {
        ui_->pbConnect->setText(QCoreApplication::translate("ViewerUi", "Disconnect"));
        applyButtons(ControlStep::Connected);
        // A fresh connection shows no reading of the one before.
        clearReadings();
        probeIndex_ = session_.identifyProbe();
        if (probeIndex_ == -1)
            close();
        showBands(loadProbeLimits(probeIndex_));
        if (form == ConnectForm::Button)
            readReleaseInfo(release_, releaseFolder);
        refreshStatusStrip();
        return;
    }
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

void ViewerUi::endProgram(bool ask) {
    if (!ask)
        skipCloseQuestion_ = true;
    close();
}

int ViewerUi::loadProbeLimits(int index) {
    limitsPath_.clear();
    if (index < 0 || index >= static_cast<int>(supportedProbes.size()))
        return -1;
    const QString model = QString::fromStdString(supportedProbes[static_cast<std::size_t>(index)]);
    setWindowTitle(applicationVersionTitle() + QStringLiteral(" - ") + model);
    bandCount_ = bandCountOf(session_.probeModel());
    limitsPath_ = dataFolder_ + QLatin1Char('/') + model + QStringLiteral("_limits.dat");
    limits_ =
        loadLimits(limitsPath_, index, bandCount_, QString::fromStdString(session_.probeUnit()));
    // The values shown follow the band number: one no probe has reads as a new file's, the
    // connected probe's band count, or its bands would stay at "0.000".
    if (limits_.bandNumber < 1 || limits_.bandNumber > 4) {
        qDebug().noquote() << "settings file" << limitsPath_
                           << ": BandNumber =" << limits_.bandNumber << "cannot be used; read as"
                           << bandCount_;
        limits_.bandNumber = bandCount_;
    }
    return bandCount_;
}

void ViewerUi::showBands(int count) {
    if (count == -1)
        return;
    ui_->lbWBandU->setText(shownUnit(limits_.wbUnit));
    ui_->lbE2U->setText(shownUnit(limits_.e2Unit));
    ui_->lbE3U->setText(shownUnit(limits_.e3Unit));
    ui_->lbE4U->setText(shownUnit(limits_.e4Unit));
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
    liveMap_->classify(session_.probeModel(), limits_, shown);
}

void ViewerUi::on_pbConnect_clicked() {
    limits_.bandNumber = 0;
    limits_.wbLimit = limits_.e2Limit = limits_.e3Limit = limits_.e4Limit = 6.0f;
    const auto disableAll = [this] { applyButtons(ControlStep::NoInstrument); };
    if (session_.connected()) {
        session_.disconnect();
        ui_->pbConnect->setText(QCoreApplication::translate("ViewerUi", "Connect"));
        disableAll();
        ui_->lbBat->setText(QStringLiteral("0.00000"));
        if (ledTimer1s_)
            ledTimer1s_->stop();
        if (ledTimer03s_)
            ledTimer03s_->stop();
        lampOff();
        clearReadings();
        recording_.stop(session_.clock().monotonicMs());
        refreshStatusStrip();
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

void ViewerUi::closeEvent(QCloseEvent* event) {
    if (!skipCloseQuestion_ &&
        !messageBoxes().question(
            this, title,
            QCoreApplication::translate("ViewerUi",
                                        "The software will be closed, \n are you sure?\n"))) {
        event->ignore();
        return;
    }
    if (session_.stopForClose()) {
        if (ledTimer1s_)
            ledTimer1s_->stop();
        if (ledTimer03s_)
            ledTimer03s_->stop();
    }
    session_.clock().pauseWithEvents(timings.beforeCloseMs);
    if (session_.port())
        session_.port()->closeDevice();
    writeSettingsFile(settingsPath_, distance_);
    writeLanguageSetting(languageSettingPath(), currentLanguage_);
    event->accept();
    session_.log().deleteCurrentIfEmpty();
    if (aboutWindow_)
        aboutWindow_->close();
    endProcess(0);
}

void ViewerUi::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        const bool disconnectCaption = ui_->pbConnect->text().contains(QStringLiteral("Dis"));
        // The form's retranslation puts back its placeholders: what the live labels show
        // is no text of the form, so it stays.
        QLabel* const live[] = {ui_->lbWBandU, ui_->lbE2U,  ui_->lbE3U, ui_->lbE4U,
                                ui_->lbLat,    ui_->lbLong, ui_->lbBat, ui_->lbSpeed};
        QStringList shown;
        for (QLabel* label : live)
            shown << label->text();
        ui_->retranslateUi(this);
        for (int i = 0; i < shown.size(); ++i)
            live[i]->setText(shown[i]);
        paintValues();
        ui_->pbConnect->setText(disconnectCaption
                                    ? QCoreApplication::translate("ViewerUi", "Disconnect")
                                    : QCoreApplication::translate("ViewerUi", "Connect"));
        retranslateFixedCaptions();
        liveMap_->retranslate();
        showLogNotice();
        showShortcutHints();
        applyMnemonics();
        refreshStatusStrip();
    } else if (event->type() == QEvent::LocaleChange) {
        loadLanguage(languageCodeOfLocale(systemLocaleName()));
        retranslateFixedCaptions();
    }
    QMainWindow::changeEvent(event);
}

// The code stored in the language file, or on the first start the system's language,
// which is stored at once.
void ViewerUi::applyStartupLanguage() {
    const QString file = languageSettingPath();
    QString code = readLanguageSetting(file);
    if (code.isEmpty()) {
        code = languageCodeOfLocale(systemLocaleName());
        writeLanguageSetting(file, code);
    }
    createLanguageMenu(code);
    loadLanguage(code);
}

void ViewerUi::createLanguageMenu(const QString& code) {
    auto* group = new QActionGroup(ui_->menuLanguages);
    group->setExclusive(true);
    connect(group, &QActionGroup::triggered, this, &ViewerUi::slotLanguageChanged);
    languageFolder_ = QString::fromLatin1(languageFolder);
    const QStringList files = QDir(languageFolder_)
                                  .entryList({QString::fromLatin1(translationFilter)}, QDir::Files,
                                             QDir::Name | QDir::IgnoreCase);
    for (const QString& file : files) {
        const QString fileCode = languageCodeOfFile(file);
        auto* action = new QAction(languageDisplayName(fileCode), this);
        action->setCheckable(true);
        action->setData(fileCode);
        if (fileCode == code || fileCode == currentLanguage_)
            action->setChecked(true);
        ui_->menuLanguages->addAction(action);
        group->addAction(action);
    }
    applyMnemonics();
}

void ViewerUi::loadLanguage(const QString& code) {
    if (code == currentLanguage_)
        return;
    currentLanguage_ = code;
    QLocale::setDefault(QLocale(code));
    switchTranslator(translator_, QString::fromLatin1(translationPattern).arg(code));
}

void ViewerUi::switchTranslator(QTranslator& translator, const QString& fileName) {
    QCoreApplication::removeTranslator(&translator);
    // A missing file leaves the program in its English source texts.
    if (!translator.load(fileName, languageFolder_)) {
        switchQtTranslator(qtTranslator_, QString());
        return;
    }
    switchQtTranslator(qtTranslator_, currentLanguage_);
    qDebug() << fileName;
    QCoreApplication::installTranslator(&translator);
}

void ViewerUi::slotLanguageChanged(QAction* action) {
    if (!action)
        return;
    loadLanguage(action->data().toString());
    setWindowTitle(applicationVersionTitle() + QStringLiteral(" - ") +
                   QString::fromStdString(session_.probeModel()));
}

void ViewerUi::retranslateFixedCaptions() {
    ui_->gbE2->setTitle(QStringLiteral("2140MHz"));
    ui_->gbE3->setTitle(QStringLiteral("1840MHz"));
    ui_->gbE4->setTitle(QStringLiteral("940MHz"));
}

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
    runAcquisition();
}

bool ViewerUi::eraseMemory(bool fromDeleteButton) {
    progressWindow_->setTask(
        QCoreApplication::translate("ViewerUi", "Please wait, memory erasing"));
    progressWindow_->setMaximum(360);
    progressWindow_->setValue(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    progressWindow_->showOver(this);
    progressTimer_->start(100);
    applyButtons(fromDeleteButton ? ControlStep::EraseFromButton : ControlStep::EraseFromStart);
    const auto finishProgress = [this] {
        progressWindow_->hide();
        progressTimer_->stop();
        progressWindow_->restoreTitle();
        QApplication::restoreOverrideCursor();
    };
    const auto fail = [this] {
        messageBoxes().warning(
            this, title,
            QCoreApplication::translate("ViewerUi", "An error is occured while memory erasing."));
        applyButtons(ControlStep::EraseEnded);
        return false;
    };
    const bool erased = session_.eraseMemory();
    finishProgress();
    if (!erased)
        return fail();
    // What the session logs missed is gone from the instrument too: nothing left to fetch.
    logGaps_.clear();
    showLogNotice();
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
    if (!session_.stop())
        return;
    qDebug("on_pbStop_clicked");
    ledTimer1s_->stop();
    ledTimer03s_->stop();
    lampOff();
    clearReadings();
}

void ViewerUi::runAcquisition() {
    ledTimer1s_->start(1000);
    ledTimer03s_->start(300);
    if (!session_.runAcquisition())
        return; // the loop that runs already goes on
    ledTimer1s_->stop();
    ledTimer03s_->stop();
    qDebug("Exit While");
}

void ViewerUi::onBlockArrived(const ArrivedBlock& block) {
    if (const auto& reading = block.battery)
        ui_->lbBat->setText(reading->low
                                ? QStringLiteral("<P><b><font color='#ff0000' font_size=4>") +
                                      QCoreApplication::translate("ViewerUi", "Low Batt") +
                                      QStringLiteral("</font></b></P></br>")
                                : QString::fromStdString(reading->voltage) + QStringLiteral("V"));
    gpsState_ = block.gps;
    bool shown = false;
    if (gpsState_ == GpsClass::FixSentence)
        shown = showMeasurement(block.text); // a void fix leaves gpsState_ at NoFix
    const bool positioned = gpsState_ == GpsClass::FixSentence;
    if (session_.state() == AcquisitionState::Running) {
        const QTime now = session_.clock().localNow().time();
        if (positioned) {
            lastFixTime_ = now;
            heldSince_.reset();
        } else if (!heldSince_) {
            heldSince_ = lastFixTime_.isValid() ? lastFixTime_ : now;
        }
        // A void fix still shows its values; a block without a fix sentence does not.
        valuesHeld_ = !positioned && !shown;
    }
    recording_.block(session_.clock().monotonicMs(), positioned);
    liveMap_->addBlock(block);
    refreshStatusStrip();
}

void ViewerUi::onConverterBack() {
    if (messageBoxes().question(
            this, title,
            QCoreApplication::translate("ViewerUi",
                                        "The instrument is connected again. Go on recording?\n"
                                        "Yes: the recording goes on, the memory is not erased.\n"
                                        "No: the recording stops.")))
        session_.resumeAfterReconnect();
    else
        on_pbStop_clicked();
}

void ViewerUi::onStateChanged(AcquisitionState state) {
    const qint64 now = session_.clock().monotonicMs();
    switch (state) {
    case AcquisitionState::Running:
        // Start after Pause goes on with the same recording (the memory is not erased).
        if (recording_.state() == RecordingState::Paused) {
            recording_.resume(now);
        } else if (recording_.state() == RecordingState::Stopped) {
            recording_.start(now);
            lastFixTime_ = QTime();
            heldSince_.reset();
        }
        break;
    case AcquisitionState::Paused:
        recording_.pause(now);
        // No speed is driven into the survey while paused.
        ui_->lbWarning->hide();
        break;
    case AcquisitionState::Stopped:
        recording_.stop(now);
        break;
    }
    liveMap_->stateChanged(state);
    refreshStatusStrip();
}

void ViewerUi::refreshStatusStrip() {
    const InstrumentIdentity& id = session_.identity();
    QString instrument = QCoreApplication::translate("ViewerUi", "Not connected");
    if (session_.connected()) {
        QStringList parts{QString::fromStdString(id.model)};
        const QString serial = QString::fromStdString(shownSerialNumber(id.serialNumber));
        if (!serial.isEmpty())
            parts << QCoreApplication::translate("ViewerUi", "S/N %1").arg(serial);
        if (!session_.probeModel().empty())
            parts << QCoreApplication::translate("ViewerUi", "Probe %1")
                         .arg(QString::fromStdString(session_.probeModel()));
        parts.removeAll(QString());
        instrument = parts.join(QStringLiteral(" \u00b7 "));
    }
    ui_->lbStripInstrument->setText(instrument);

    recording_.lostAfterMs = timings.dataLostMs;
    const RecordingStatus::Snapshot now = recording_.at(session_.clock().monotonicMs());
    showReadingsHeld(heldSince_.has_value() || now.lost,
                     (heldSince_.has_value() && valuesHeld_) || now.lost);
    switch (now.state) {
    case RecordingState::Stopped:
        ui_->lbStripState->setText(QCoreApplication::translate("ViewerUi", "Stopped"));
        break;
    case RecordingState::Recording:
        ui_->lbStripState->setText(QCoreApplication::translate("ViewerUi", "Recording %1")
                                       .arg(elapsedText(now.elapsedMs)));
        break;
    case RecordingState::Paused:
        ui_->lbStripState->setText(
            QCoreApplication::translate("ViewerUi", "Paused %1").arg(elapsedText(now.elapsedMs)));
        break;
    }
    const auto clamped = [](long long n) { return n > INT_MAX ? INT_MAX : int(n); };
    QString blocks =
        QCoreApplication::translate("ViewerUi", "%n blocks", nullptr, clamped(now.blocks));
    if (now.unpositioned > 0)
        blocks += QStringLiteral(" \u00b7 ") +
                  QCoreApplication::translate("ViewerUi", "%n without position", nullptr,
                                              clamped(now.unpositioned));
    ui_->lbStripBlocks->setText(blocks);

    // Too fast compares the numbers shown: "18 km/h (max 18 km/h)" is never red.
    const float allowed = SpeedSupervisor::allowedKilometresPerHour(distance_.sampleDistance);
    const QString speedText =
        speedKmh_ ? QString::number(double(*speedKmh_), 'f', 0) : QStringLiteral("\u2013");
    const QString allowedText = QString::number(double(allowed), 'f', 0);
    const bool tooFast = speedKmh_ && now.state == RecordingState::Recording && !positionHeld_ &&
                         speedText.toLongLong() > allowedText.toLongLong();
    ui_->lbStripSpeed->setText(QCoreApplication::translate("ViewerUi", "%1 km/h (max %2 km/h)")
                                   .arg(speedText, allowedText));
    emphasise(ui_->lbStripSpeed, tooFast, Qt::red);

    QString data;
    const bool noFix = heldSince_ && now.state == RecordingState::Recording;
    if (now.stalled)
        data =
            QCoreApplication::translate("ViewerUi", "No data for %1 s").arg(now.sinceDataMs / 1000);
    else if (noFix)
        data =
            (valuesHeld_
                 ? QCoreApplication::translate("ViewerUi", "No GPS fix \u2013 values held since %1")
                 : QCoreApplication::translate("ViewerUi",
                                               "No GPS fix \u2013 position held since %1"))
                .arg(heldSince_->toString(QStringLiteral("hh:mm:ss")));
    else if (now.state == RecordingState::Recording)
        data = now.blocks == 0
                   ? QCoreApplication::translate("ViewerUi", "Waiting for data")
                   : QCoreApplication::translate("ViewerUi", "Last block %1 s ago")
                         .arg(QString::number(double(now.sinceDataMs) / 1000.0, 'f', 1));
    ui_->lbStripData->setText(data);
    if (now.stalled)
        emphasise(ui_->lbStripData, true, Qt::white, QColor(0xc6, 0x28, 0x28));
    else
        emphasise(ui_->lbStripData, noFix, Qt::black, QColor(0xff, 0xc1, 0x07));
}

void ViewerUi::showReadingsHeld(bool position, bool values) {
    if (values != readingsHeld_) {
        readingsHeld_ = values;
        paintValues();
    }
    if (position == positionHeld_)
        return;
    positionHeld_ = position;
    for (QLabel* label : {ui_->lbLat, ui_->lbLong, ui_->lbSpeed, ui_->lbStripSpeed})
        label->setEnabled(!position);
    if (position)
        ui_->lbWarning->hide();
}

// A banner, not a box: the survey goes on while the disk is full, and the driver sees at a
// glance that the log is behind and that the instrument's memory still has everything. It
// goes when the log has caught up with nothing lost; a log that had to give entries up
// stays named until the memory is erased, since only "Export data" can fill that gap.
void ViewerUi::onLogBacklogChanged(const SessionLog::Backlog& backlog) {
    logBehind_ = backlog.keptEntries > 0 ? backlog : SessionLog::Backlog();
    if (backlog.droppedEntries > 0)
        logGaps_[backlog.fileName] = backlog.droppedEntries;
    showLogNotice();
}

void ViewerUi::showLogNotice() {
    QStringList lines;
    if (logBehind_.keptEntries > 0)
        lines << QCoreApplication::translate(
                     "ViewerUi",
                     "The session log cannot be written: %1 (%2). Its entries are kept in "
                     "memory and written as soon as the disk accepts them again. The "
                     "instrument's memory still holds the measurements: they can be downloaded "
                     "with \"Export data\".")
                     .arg(QDir::toNativeSeparators(logBehind_.fileName), logBehind_.reason);
    for (auto gap = logGaps_.cbegin(); gap != logGaps_.cend(); ++gap)
        lines << QCoreApplication::translate(
                     "ViewerUi",
                     "The session log %1 misses %n entries. The instrument's memory still holds "
                     "them: download them with \"Export data\" before the next Start erases it.",
                     nullptr, gap.value())
                     .arg(QDir::toNativeSeparators(gap.key()));
    ui_->lbLogNotice->setText(lines.join(QLatin1Char('\n')));
    ui_->lbLogNotice->setVisible(!lines.isEmpty());
}

bool ViewerUi::showMeasurement(const QString& text) {
    if (!text.contains(QStringLiteral("MES=")))
        return false;
    if (ui_->gbE2->title().isEmpty())
        retranslateFixedCaptions();
    int parts = 0;
    const std::optional<MeasurementLine> line = readMeasurementLine(text.toStdString(), parts);
    if (!line) {
        qDebug("measValues.lenght=%d", parts);
        return false;
    }
    shownLine_ = *line;
    const int alarms = paintValues();
    for (int i = 0; i < alarms; ++i)
        soundAlarm();
    ui_->lbWBandU->setText(shownUnit(QString::fromStdString(line->unit)));
    const SpeedSupervisor::Result fix =
        speed_.evaluate(text.toStdString(), distance_.sampleDistance);
    // A void fix places the block nowhere: its values are shown, position and speed stay.
    if (fix.voidFix)
        gpsState_ = GpsClass::NoFix;
    else
        showFix(fix);
    return true;
}

// A value is red exactly while the reading it shows is at or above its band's limit.
int ViewerUi::paintValues() {
    const std::pair<QLabel*, QLabel*> labels[] = {{ui_->lbWband, ui_->lbWBandU},
                                                  {ui_->lbE2, ui_->lbE2U},
                                                  {ui_->lbE3, ui_->lbE3U},
                                                  {ui_->lbE4, ui_->lbE4U}};
    const float limits[] = {limits_.wbLimit, limits_.e2Limit, limits_.e3Limit, limits_.e4Limit};
    int alarms = 0;
    for (int i = 0; i < 4; ++i) {
        // The other bands follow a reading only for a probe that has them.
        if (i > 0 && shownLine_ && limits_.bandNumber <= 1)
            continue;
        const bool alarm = shownLine_ && reachesLimit(shownLine_->numbers[i], limits[i]);
        alarms += alarm;
        const QString style = readingsHeld_ ? heldValueStyle
                              : alarm       ? QStringLiteral("color: red")
                                            : QStringLiteral("color: black");
        restyle(labels[i].first, style);
        restyle(labels[i].second, style);
        labels[i].first->setText(shownLine_ ? QString::fromStdString(shownLine_->values[i])
                                            : valuePlaceholder);
    }
    return alarms;
}

void ViewerUi::clearReadings() {
    shownLine_.reset();
    speedKmh_.reset();
    heldSince_.reset();
    valuesHeld_ = false;
    readingsHeld_ = positionHeld_ = true; // so that the next line puts every label back
    showReadingsHeld(false, false);
    ui_->lbLat->setText(positionPlaceholder);
    ui_->lbLong->setText(positionPlaceholder);
    ui_->lbSpeed->clear();
    ui_->lbWarning->hide();
}

void ViewerUi::lampOff() {
    ui_->pbGpsLed->setStyleSheet(lampOffStyle);
    gpsLedLit_ = false;
}

void ViewerUi::showFix(const SpeedSupervisor::Result& r) {
    if (r.newSecond) {
        if (options_.speedDisplay)
            ui_->lbSpeed->setText(QString::fromStdString(r.speedLine));
        session_.clock().processEvents();
        ui_->lbWarning->setVisible(r.tooFast);
        if (r.tooFast)
            soundAlarm();
    }
    ui_->lbLat->setText(QString::fromStdString(r.latitude));
    ui_->lbLong->setText(QString::fromStdString(r.longitude));
    speedKmh_ = r.kilometresPerHour;
}

void ViewerUi::soundAlarm() {
    if (!limits_.alarmEnabled)
        return;
    if (!alarmTone_)
        alarmTone_ = new AlarmTone(windows10_, this);
    alarmTone_->play();
    session_.clock().processEvents();
}

void ViewerUi::slotLedTimer_1s() {
    switch (gpsState_) {
    case GpsClass::FixSentence:
        gpsLedStyle_ = QStringLiteral("background-color: green");
        break;
    case GpsClass::NoSentence:
        gpsLedStyle_ = lampOffStyle;
        break;
    case GpsClass::NoFix:
        gpsLedStyle_ = QStringLiteral("background-color: red");
        break;
    }
    gpsState_ = GpsClass::NoFix;
}

void ViewerUi::slotLedTimer_03s() {
    QTimer::singleShot(150, this, &ViewerUi::updateLed);
}

void ViewerUi::updateLed() {
    // A blink scheduled before Stop or Disconnect may come after them: the lamp stays off.
    if (session_.state() == AcquisitionState::Stopped || !session_.connected()) {
        lampOff();
        return;
    }
    if (gpsLedLit_) {
        lampOff();
    } else {
        ui_->pbGpsLed->setStyleSheet(gpsLedStyle_);
        gpsLedLit_ = true;
    }
    session_.clock().processEvents();
}

void ViewerUi::slotUpdatePB() {
    progressWindow_->advance();
}

void ViewerUi::on_pbTime_clicked() {
    session_.setInstrumentClock();
}

void ViewerUi::on_actionLimits_triggered() {
    // A new dialog at each opening, without a parent and not modal; it changes the limits
    // in memory on OK and says so with done().
    auto* dialog = new LimitsDialog(limits_);
    showOwnedDialog(dialog);
    dialog->fillLimitsDialog();
    connect(dialog, qOverload<>(&LimitsDialog::done), this, &ViewerUi::slotLimitsDone);
}

void ViewerUi::slotLimitsDone() {
    // The dialog that was accepted, not merely the newest one, lets go of this slot.
    if (QObject* dialog = sender())
        disconnect(dialog, nullptr, this, nullptr);
    writeLimitsFile(limitsPath_, limits_);
    // The colours follow the new limits at once, not at the next block.
    paintValues();
    liveMap_->classify(session_.probeModel(), limits_, bandCount_);
}

void ViewerUi::on_actionAlarm_triggered(bool checked) {
    limits_.alarmEnabled = checked; // saved once a probe is set up (bandNumber above 0)
    writeLimitsFile(limitsPath_, limits_);
}

void ViewerUi::on_actionSample_distance_triggered() {
    showOwnedDialog(new DialogSampleDistance(distance_, settingsPath_));
}

void ViewerUi::on_pbExit_clicked() {
    close();
}
void ViewerUi::mainTimerTimeout() {}

void ViewerUi::on_actionRelease_triggered() {
    messageBoxes().information(
        nullptr, QCoreApplication::translate("ViewerUi", "Info"),
        releaseBoxText(QString::fromStdString(session_.identity().model),
                       QString::fromStdString(session_.identity().firmwareVersion),
                       QString::fromStdString(session_.identity().firmwareDate), release_));
}

void ViewerUi::on_actionSerial_number_triggered() {
    messageBoxes().information(
        nullptr, QCoreApplication::translate("ViewerUi", "Info"),
        serialNumberBoxText(
            QString::fromStdString(session_.identity().model),
            QString::fromStdString(shownSerialNumber(session_.identity().serialNumber))));
}

void ViewerUi::on_actionProbe_calibration_date_triggered() {
    messageBoxes().information(
        nullptr, QCoreApplication::translate("ViewerUi", "Info"),
        calibrationBoxText(QString::fromStdString(session_.probeModel()),
                           QString::fromStdString(session_.calibrationDate())));
}

void ViewerUi::on_actionAbout_triggered() {
    if (!aboutWindow_)
        return;
    // Over this window rather than wherever the window system puts a window of no parent.
    if (!aboutWindow_->isVisible())
        centreOver(*aboutWindow_, *this);
    aboutWindow_->show();
}
void ViewerUi::on_pbExportData_clicked() {
    applyButtons(ControlStep::ExportOpened);
    auto* dialog = new DialogExport(&session_, session_.connected(), dataFolder_, limits_);
    dialog->setReportLanguage(currentLanguage_);
    if (session_.connected())
        dialog->setInstrumentFacts(session_.identity().serialNumber, session_.probeModel(),
                                   session_.calibrationDate());
    connect(dialog, &DialogExport::diagClosed, this, &ViewerUi::on_dialogExportData_closed);
    connect(dialog, &DialogExport::openSurveyRequested, this,
            &ViewerUi::on_actionOpenSurvey_triggered);
    // The dialog refuses to close while its export runs, so deleting it on close never
    // pulls it from under itself.
    showOwnedDialog(dialog);
}

void ViewerUi::on_dialogExportData_closed() {
    applyButtons(ControlStep::ExportClosed);
}

void ViewerUi::on_actionOpenSurvey_triggered() {
    const QString name = fileDialogs().getOpenFileName(
        this, QCoreApplication::translate("ViewerUi", "Open survey"), dataFolder_,
        QCoreApplication::translate("ViewerUi",
                                    "Session logs and memory dumps (*.txt *.bin);;All files (*)"));
    if (name.isEmpty())
        return;
    SurveyFile::Loaded loaded = SurveyFile::load(name);
    if (!loaded.track) {
        messageBoxes().warning(this, title, loaded.error);
        return;
    }
    const std::array<float, channelSlots> ownLimits{limits_.wbLimit, limits_.e2Limit,
                                                    limits_.e3Limit, limits_.e4Limit};
    const std::array<float, channelSlots> limits =
        SurveyWindow::limitsFor(*loaded.track, dataFolder_, ownLimits);
    auto* window =
        new SurveyWindow(std::move(*loaded.track), name, limits, dataFolder_, currentLanguage_);
    connect(window, &SurveyWindow::openSurveyRequested, this,
            &ViewerUi::on_actionOpenSurvey_triggered);
    showOwnedDialog(window);
}

} // namespace kestrova
