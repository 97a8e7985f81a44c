#include "TrackExporter.h"

#include "FileDialogs.h"
#include "LoggedTrack.h"
#include "MessageBoxes.h"
#include "OutputFiles.h"
#include "ReportBaseMapTiles.h"
#include "ReportMaker.h"
#include "SafeText.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace kestrova {

// Texts are translated in the context of the export dialog, "DialogExport", where they
// were first shown and translated.

namespace {

// File names go to the writers as the bytes the system's file calls expect.
std::string fileNameBytes(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

// A file name as a message shows it: control characters escaped.
QString shownFile(const std::string& bytes) {
    const QString name =
        QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(bytes)));
    return QString::fromStdString(escapedText(name.toStdString()));
}

} // namespace

TrackExporter::TrackExporter(QWidget* parent, QString dataFolder,
                             std::array<float, channelSlots> limits, QString reportLanguage,
                             std::function<bool(const QUrl&)> openUrl)
    : parent_(parent), dataFolder_(std::move(dataFolder)), limits_(limits),
      reportLanguage_(std::move(reportLanguage)), openUrl_(std::move(openUrl)) {
    if (!openUrl_)
        openUrl_ = &QDesktopServices::openUrl;
}

bool TrackExporter::save(const LoggedTrack& track, OutputFormat format, const QString& input) {
    const OutputFormatRow& row = outputFormat(format);
    const QString name = fileDialogs().getSaveFileName(
        parent_, QCoreApplication::translate("DialogExport", "Save File"), dataFolder_,
        QCoreApplication::translate("DialogExport", row.filter));
    if (name.isEmpty())
        return true;
    const std::string path = fileNameBytes(name);

    const std::vector<std::string> files = outputFiles(row, path, track);
    for (const std::string& file : files)
        if (refuseInputAsOutput(input, file))
            return false;
    // A report is written as the windows make it: with the settings and base map in use.
    std::unique_ptr<ReportBaseMapTiles> baseMap;
    const OutputJob job{path,
                        track,
                        limits_,
                        nullptr,
                        reportLanguage_ == QLatin1String("it") ? ReportLanguage::Italian
                                                               : ReportLanguage::English,
                        row.usesReportInputs ? windowReportSettings(baseMap) : ReportSettings(),
                        nullptr};
    const WriteOutcome outcome = row.write(job);
    if (outcome) {
        QStringList written;
        for (const std::string& file : files)
            written << shownFile(file);
        // The files written, and where to go on from here: their folder, or the report
        // itself in the browser.
        QStringList actions{QCoreApplication::translate("DialogExport", "Open folder")};
        if (row.openFileAction)
            actions << QCoreApplication::translate("DialogExport", row.openFileAction);
        const int chosen = messageBoxes().offer(
            parent_, QStringLiteral("Kestrova"),
            QStringLiteral("Done!\n") + written.join(QLatin1Char('\n')), actions);
        if (chosen == 0)
            openUrl_(QUrl::fromLocalFile(QFileInfo(name).absolutePath()));
        else if (chosen == 1)
            openUrl_(QUrl::fromLocalFile(name));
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

bool TrackExporter::refuseInputAsOutput(const QString& input, const std::string& output) {
    if (input.isEmpty() || !sameFile(fileNameBytes(input), output))
        return false;
    warn(QCoreApplication::translate("DialogExport",
                                     "%1 is the file the data comes from: it would be replaced. "
                                     "Nothing was written; choose another name.")
             .arg(shownFile(output)));
    return true;
}

void TrackExporter::warn(const QString& text) {
    messageBoxes().warning(parent_, QStringLiteral("Kestrova"), text);
}

} // namespace kestrova
