#include "DialogExport.h"

#include "CommandExchange.h"
#include "CsvWriter.h"
#include "FileDialogs.h"
#include "FtdiPort.h"
#include "GeoJsonWriter.h"
#include "GpxWriter.h"
#include "KmlWriter.h"
#include "LinkReader.h"
#include "LoggedTextParser.h"
#include "MemoryDump.h"
#include "MessageBoxes.h"
#include "OutputFiles.h"
#include "SafeText.h"
#include "SurveyReport.h"
#include "SurveyStatistics.h"
#include "frmPBar.h"
#include "ui_DialogExport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

namespace kestrova {

// Texts are translated in the context of the form, "DialogExport", not of the class's
// qualified name that tr() would use.

namespace {

// The instrument answers it with its whole memory, raw.
constexpr char memoryReadCommand[] = "#BM?MBR*";

// File names go to the writers as the bytes the system's file calls expect.
std::string fileNameBytes(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

QString fileNameText(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::string_view bytesOf(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A file name or a record's text as a message shows it: control characters escaped.
QString shown(const QString& text) {
    return QString::fromStdString(escapedText(text.toStdString()));
}

QString shownFile(const std::string& bytes) {
    return shown(QDir::toNativeSeparators(fileNameText(bytes)));
}

} // namespace

DialogExport::DialogExport(FtdiPort* port, bool instrumentConnected, const QString& dataFolder,
                           const AlarmLimits& limits, QWidget* parent)
    : QDialog(parent), openUrl(&QDesktopServices::openUrl),
      ui_(std::make_unique<Ui::DialogExport>()), port_(port), dataFolder_(dataFolder),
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
    const bool download = ui_->rdFromQ470->isChecked();
    LoggedTrack track;
    const bool input = download ? downloadMemory(track) : readTextFile(track);
    const bool ended = input && writeOutput(track, inputFile_);
    exporting_ = false;
    if (!ended) {
        setWaitCursor(false);
        return;
    }
    setWaitCursor(false);
    close();
}

bool DialogExport::readTextFile(LoggedTrack& track) {
    const QString name = fileDialogs().getOpenFileName(
        this, QCoreApplication::translate("DialogExport", "Open file to export"), dataFolder_,
        QCoreApplication::translate("DialogExport", "Files (*.txt)"));
    inputFile_ = name;
    if (!name.isEmpty()) {
        // Read as bytes (the parser takes CR LF and LF alike), in pieces: a long log is
        // never held whole.
        std::ifstream file(fileNameBytes(name), std::ios::binary);
        try {
            track = fromText(file);
        } catch (const ParseError& e) {
            // One arg call: a '%' in the file name or in the quoted record stays text.
            warn(QCoreApplication::translate("DialogExport",
                                             "%1 holds a malformed record at byte %2: %3.")
                     .arg(shown(QDir::toNativeSeparators(name)),
                          QString::number(static_cast<qulonglong>(e.offset())),
                          shown(QString::fromStdString(e.reason()))));
            return false;
        }
    }
    if (name.isEmpty() || track.records.empty()) {
        messageBoxes().warning(this, QStringLiteral("ERROR"),
                               QStringLiteral("No valid data in ") + shown(name));
        return false;
    }
    return true;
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
    if (port_) {
        port_->discardInput();
        port_->writeText(memoryReadCommand);
    }
    const QByteArray received = readMemoryDump();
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
    return true;
}

QByteArray DialogExport::readMemoryDump() {
    // The deadline runs from the start and is not moved by arriving data: the instrument
    // gets its time to begin, after which silence ends the download. The bytes are kept
    // as they come, zero bytes included.
    QByteArray received;
    const LinkReader::Result end = LinkReader(port_, *clock_)
                                       .wait(
                                           [&received](const QByteArray& chunk) {
                                               received.append(chunk);
                                               return false;
                                           },
                                           {timings.downloadPollMs, timings.downloadDeadlineMs});
    emptyPollsAtEnd_ = end.emptyPolls;
    qDebug().noquote() << "Memory dump," << received.size() << "bytes:" << received.toHex(' ');
    return received;
}

bool DialogExport::refuseInputAsOutput(const QString& input, const std::string& output) {
    if (input.isEmpty() || !sameFile(fileNameBytes(input), output))
        return false;
    warn(QCoreApplication::translate("DialogExport",
                                     "%1 is the file the data comes from: it would be replaced. "
                                     "Nothing was written; choose another name.")
             .arg(shownFile(output)));
    return true;
}

bool DialogExport::writeOutput(const LoggedTrack& track, const QString& input) {
    // Band order: wideband, 2140 MHz, 1840 MHz, 940 MHz.
    const std::array<float, channelSlots> limits{limits_.wbLimit, limits_.e2Limit, limits_.e3Limit,
                                                 limits_.e4Limit};
    struct Choice {
        QRadioButton* button;
        const char* filter;
    };
    const Choice choices[] = {
        {ui_->rdToGPX, QT_TRANSLATE_NOOP("DialogExport", "GPX files (*.gpx)")},
        {ui_->rdToKLM, QT_TRANSLATE_NOOP("DialogExport", "KML files (*.kml)")},
        {ui_->rdToGeoJSON, QT_TRANSLATE_NOOP("DialogExport", "GeoJSON files (*.geojson)")},
        {ui_->rdToCSV, QT_TRANSLATE_NOOP("DialogExport", "CSV files (*.csv)")},
        {ui_->rdToReport, QT_TRANSLATE_NOOP("DialogExport", "HTML reports (*.html)")},
    };
    const Choice* choice = &choices[1];
    for (const Choice& c : choices)
        if (c.button->isChecked())
            choice = &c;
    const QString name = fileDialogs().getSaveFileName(
        this, QCoreApplication::translate("DialogExport", "Save File"), dataFolder_,
        QCoreApplication::translate("DialogExport", choice->filter));
    if (name.isEmpty())
        return true;
    const std::string path = fileNameBytes(name);

    WriteOutcome outcome;
    std::vector<std::string> files{path};
    if (choice->button == ui_->rdToGPX) {
        const QFileInfo chosen(name);
        // One file per band is written beside the chosen name, named after its stem.
        const std::string folder = fileNameBytes(chosen.path() + QLatin1Char('/'));
        QString stem = chosen.fileName();
        stem.remove(QStringLiteral(".gpx"), Qt::CaseSensitive);
        const std::string base = fileNameBytes(stem);
        files = gpxFileNames(folder, base, track);
        for (const std::string& file : files)
            if (refuseInputAsOutput(input, file))
                return false;
        outcome = exportGpx(folder, base, track);
    } else {
        if (refuseInputAsOutput(input, path))
            return false;
        if (choice->button == ui_->rdToKLM)
            outcome = exportKml(path, track, defaultColourLevels(), limits);
        else if (choice->button == ui_->rdToGeoJSON)
            outcome = exportGeoJson(path, track);
        else if (choice->button == ui_->rdToCSV)
            outcome = exportCsv(path, track);
        else
            outcome =
                exportReport(path, track, surveyStatistics(track, limits),
                             reportLanguage_ == QLatin1String("it") ? ReportLanguage::Italian
                                                                    : ReportLanguage::English);
    }
    if (outcome) {
        QStringList written;
        for (const std::string& file : files)
            written << shownFile(file);
        // The files written, and where to go on from here: their folder, or the report
        // itself in the browser.
        QStringList actions{QCoreApplication::translate("DialogExport", "Open folder")};
        if (choice->button == ui_->rdToReport)
            actions << QCoreApplication::translate("DialogExport", "Open report");
        const int chosen = messageBoxes().offer(
            this, QStringLiteral("Kestrova"),
            QStringLiteral("Done!\n") + written.join(QLatin1Char('\n')), actions);
        if (chosen == 0)
            openUrl(QUrl::fromLocalFile(QFileInfo(name).absolutePath()));
        else if (chosen == 1)
            openUrl(QUrl::fromLocalFile(name));
        return true;
    }
    // Only the files that failed, one a line, each with the system's reason.
    QStringList unwritten;
    for (const OutputFailure& failure : outcome.failures) {
        QString line = shownFile(failure.path);
        if (failure.error != 0)
            line += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(failure.error));
        unwritten << line;
    }
    warn(QCoreApplication::translate("DialogExport", "Could not write:") + QLatin1Char('\n') +
         unwritten.join(QLatin1Char('\n')) + QLatin1Char('\n') +
         QCoreApplication::translate("DialogExport",
                                     "A file of the same name that was there is left as it was."));
    return true;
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
