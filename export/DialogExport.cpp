#include "DialogExport.h"

#include "FileDialogs.h"
#include "InstrumentSession.h"
#include "MemoryDump.h"
#include "MessageBoxes.h"
#include "SafeText.h"
#include "SurveyFile.h"
#include "TrackExporter.h"
#include "frmPBar.h"
#include "ui_DialogExport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>

#include <string_view>
#include <utility>

namespace kestrova {

// Texts are translated in the context of the form, "DialogExport", not of the class's
// qualified name that tr() would use.

namespace {

std::string_view bytesOf(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A file name or a record's text as a message shows it: control characters escaped.
QString shown(const QString& text) {
    return QString::fromStdString(escapedText(text.toStdString()));
}

} // namespace

DialogExport::DialogExport(InstrumentSession* session, bool instrumentConnected,
                           const QString& dataFolder, const AlarmLimits& limits, QWidget* parent)
    : QDialog(parent), openUrl(&QDesktopServices::openUrl),
      ui_(std::make_unique<Ui::DialogExport>()), session_(session), dataFolder_(dataFolder),
      limits_(limits) {
    ui_->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The same text as the monitoring window's progress window: both set the program-wide
    // title that restoreTitle brings back.
    exportProgressWindow = new frmPBar(QStringLiteral("Please wait."), this);
    exportProgressWindow->hide();
    exportProgressTimer = new QTimer();
    exportProgressTimer->setInterval(500);
    connect(exportProgressTimer, &QTimer::timeout, this, &DialogExport::slotUpdatePB);
    if (!instrumentConnected) {
        ui_->rdFromQ470->setEnabled(false);
        ui_->rdFromPC->setChecked(true);
    }
    // One choice per output format: the form's own, and below them one for a format the
    // form does not show yet.
    for (const OutputFormatRow& row : outputFormats()) {
        auto* choice = findChild<QRadioButton*>(QLatin1String(row.dialogChoice));
        if (!choice) {
            choice = new QRadioButton(ui_->groupBox_2);
            choice->setObjectName(QLatin1String(row.dialogChoice));
            choice->setText(QCoreApplication::translate("DialogExport", row.label));
            ui_->verticalLayout_3->addWidget(choice);
        }
        formatChoices_.emplace_back(choice, row.format);
    }
}

DialogExport::~DialogExport() {
    setWaitCursor(false);
    delete exportProgressTimer;
}

QString DialogExport::dumpPath() const {
    return dataFolder_ + QStringLiteral("/Q470Data.bin");
}

void DialogExport::on_pbExport_clicked() {
    if (exporting_)
        return;
    exporting_ = true;
    LoggedTrack read;
    const LoggedTrack* track = nullptr;
    if (ui_->rdFromQ470->isChecked()) {
        // A download takes seconds: every format chosen afterwards is written from it.
        if (!downloaded_) {
            auto fresh = std::make_unique<LoggedTrack>();
            if (downloadMemory(*fresh))
                downloaded_ = std::move(fresh);
        }
        inputFile_ = dumpPath();
        track = downloaded_.get();
    } else if (readTextFile(read)) {
        track = &read;
    }
    // The dialog stays open for another format, or another name when one was refused.
    if (track)
        writeOutput(*track, inputFile_);
    // An empty memory is asked for again: the instrument may not have been ready.
    if (downloaded_ && downloaded_->records.empty())
        downloaded_.reset();
    exporting_ = false;
    setWaitCursor(false);
}

void DialogExport::on_rdFromQ470_clicked() {
    if (!exporting_)
        downloaded_.reset();
}

bool DialogExport::readTextFile(LoggedTrack& track) {
    const QString name = fileDialogs().getOpenFileName(
        this, QCoreApplication::translate("DialogExport", "Open file to export"), dataFolder_,
        QCoreApplication::translate("DialogExport", "Files (*.txt)"));
    inputFile_ = name;
    if (!name.isEmpty()) {
        // A memory dump chosen here is read as one too.
        SurveyFile::Loaded loaded = SurveyFile::load(name);
        if (loaded.track) {
            track = std::move(*loaded.track);
            return true;
        }
        // A malformed record gets its own sentence; any other file without data keeps the
        // dialog's own one.
        if (loaded.failure == SurveyFile::Failure::Malformed) {
            warn(loaded.error);
            return false;
        }
    }
    messageBoxes().warning(this, QStringLiteral("ERROR"),
                           QStringLiteral("No valid data in ") + shown(name));
    return false;
}

bool DialogExport::downloadMemory(LoggedTrack& track) {
    inputFile_ = dumpPath();
    exportProgressWindow->setTask(
        QCoreApplication::translate("DialogExport", "Please wait, data downloading."));
    exportProgressWindow->setMaximum(100);
    exportProgressWindow->setValue(0);
    setWaitCursor(true);
    exportProgressWindow->showOver(this);
    exportProgressTimer->start(100);

    QFile dump(dumpPath());
    if (!dump.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        endProgressDisplay();
        setWaitCursor(false);
        messageBoxes().information(this, QStringLiteral("Kestrova"),
                                   QCoreApplication::translate("DialogExport", "Open file error!"));
        return false;
    }
    // Without a session there is no instrument to ask: nothing is received.
    MemoryDownload download;
    if (session_) {
        const QMetaObject::Connection progress =
            connect(session_, &InstrumentSession::memoryDownloadProgress, this,
                    [this] { exportProgressWindow->advance(); });
        download = session_->downloadMemory();
        disconnect(progress);
    }
    emptyPollsAtEnd_ = download.emptyPollsAtEnd;
    const QByteArray& received = download.bytes;
    bool stored = dump.write(received) == received.size();
    dump.close(); // a failed flush shows here
    stored = stored && dump.error() == QFileDevice::NoError;
    endProgressDisplay();

    // The track is decoded from the stored file, so what is exported is what was kept.
    QString reason = dump.errorString();
    QByteArray bytes;
    if (stored) {
        QFile back(dumpPath());
        stored = back.open(QIODevice::ReadOnly);
        if (stored) {
            bytes = back.readAll();
            stored = back.error() == QFileDevice::NoError;
        }
        reason = back.errorString();
    }
    if (!stored) {
        setWaitCursor(false);
        warn(QCoreApplication::translate("DialogExport",
                                         "The memory dump %1 could not be stored: %2.")
                 .arg(QDir::toNativeSeparators(dumpPath()), reason));
        return false;
    }
    track = fromMemoryDump(bytesOf(bytes));
    track.serialNumber = serialNumber_;
    if (!probeModel_.empty() && track.probeName == probeModel_)
        track.calibrationDate = calibrationDate_;
    return true;
}

void DialogExport::setInstrumentFacts(std::string serialNumber, std::string probeModel,
                                      std::string calibrationDate) {
    serialNumber_ = std::move(serialNumber);
    probeModel_ = std::move(probeModel);
    calibrationDate_ = std::move(calibrationDate);
}

void DialogExport::writeOutput(const LoggedTrack& track, const QString& input) {
    OutputFormat format = OutputFormat::Kml;
    for (const auto& [choice, choiceFormat] : formatChoices_)
        if (choice->isChecked())
            format = choiceFormat;
    // Band order: wideband, 2140 MHz, 1840 MHz, 940 MHz.
    TrackExporter exporter(this, dataFolder_,
                           {limits_.wbLimit, limits_.e2Limit, limits_.e3Limit, limits_.e4Limit},
                           reportLanguage_, openUrl);
    exporter.save(track, format, input);
}

void DialogExport::endProgressDisplay() {
    exportProgressWindow->hide();
    exportProgressTimer->stop();
    exportProgressWindow->restoreTitle();
}

void DialogExport::setWaitCursor(bool on) {
    if (on == waitCursor_)
        return;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    waitCursor_ = on;
}

void DialogExport::warn(const QString& text) {
    messageBoxes().warning(this, QStringLiteral("Kestrova"), text);
}

void DialogExport::slotUpdatePB() {
    exportProgressWindow->advance();
    QCoreApplication::processEvents();
}

void DialogExport::on_pbCancel_clicked() {
    close();
}

void DialogExport::on_pbOpenSurvey_clicked() {
    // Closed first, so the monitoring window has its buttons back before it opens the
    // survey; refused like Cancel while an export runs.
    if (close())
        emit openSurveyRequested();
}

void DialogExport::reject() {
    close();
}

void DialogExport::closeEvent(QCloseEvent* event) {
    if (exporting_) {
        event->ignore();
        return;
    }
    emit diagClosed();
    // Not QDialog's handler: it would call reject, which closes again.
    event->accept();
}

} // namespace kestrova
