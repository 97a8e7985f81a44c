/*
 * Opens the message boxes and secondary windows of the monitoring window, reading what they show
 * from that window's session, identity, limits and log when each is opened. Message boxes go
 * through messageBoxes() and leave nothing behind, while the export dialog and the survey windows
 * are built here, wired back to slots of the monitoring window and passed to show(), which tracks
 * them. The tracking list holds guarded pointers, so a dialog that deleted itself on closing reads
 * as null there. The About window stays out of that list because the monitoring window owns it.
 */
#include "ViewerDialogs.h"

#include "DataFolder.h"
#include "DialogExport.h"
#include "FileDialogs.h"
#include "FtdiPort.h"
#include "MessageBoxes.h"
#include "SurveyFile.h"
#include "SurveyWindow.h"
#include "ViewerUi.h"
#include "WindowPlacement.h"
#include "frmAbout.h"

#include <QCoreApplication>
#include <QDir>

namespace kestrova {

ViewerDialogs::ViewerDialogs(ViewerUi& window, QString dataFolder)
    : QObject(&window), window_(window), dataFolder_(std::move(dataFolder)) {}

// Dialogs already closed have a null QPointer, and deleting null does nothing, so the loop
// destroys just those still open.
ViewerDialogs::~ViewerDialogs() {
    for (const QPointer<QWidget>& dialog : dialogs_)
        delete dialog.data();
}

void ViewerDialogs::show(QWidget* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Entries of dialogs closed since the last opening are null by now; dropping them keeps the
    // list from growing with each opening.
    dialogs_.removeAll(nullptr);
    dialogs_.append(dialog);
    dialog->show();
}

void ViewerDialogs::showUsbFailure() {
    const InstrumentSession& session = window_.session();
    QString text =
        QCoreApplication::translate("ViewerUi", "Cannot open USB ") + QStringLiteral("Q470");
    // The system's own serial driver tells why it refused the device; the usual first-run
    // failure on Linux, a user outside the device's group, gets its remedy below the text.
    // A driver library that cannot be used is named, with the loader's reason.
    const QString problem = session.port()->problem();
    // A problem reported by the port comes before the missing converter, so at most one
    // explanation follows the first line. With neither, the box shows just "Cannot open USB Q470".
    // The port must already have been created, since it is used without a null check.
    if (!problem.isEmpty())
        text += QStringLiteral("\n\n") + problem;
    else if (session.noConverterFound())
        // Nothing plugged in is the usual case: what was looked for, and what to do.
        text += QStringLiteral("\n\n") +
                QCoreApplication::translate(
                    "ViewerUi",
                    "No USB converter \"%1\" was found. Plug the instrument's USB cable in, "
                    "switch the instrument on and press Connect.")
                    .arg(QString::fromLatin1(FtdiPort::converterDescription));
    messageBoxes().critical(nullptr, QCoreApplication::translate("ViewerUi", "Warning"), text);
}

void ViewerDialogs::showLogFailure() {
    const SessionLog& log = window_.sessionLog();
    // Where and why: the data folder's own trouble when the splash met one, else the
    // system's word on the log file.
    const bool folderTrouble = dataFolder_ == dataFolder() && !dataFolderProblem().isEmpty();
    // Three lines: the failure, the path, the reason. With folder trouble the path is the data
    // folder, otherwise it is the log file. The folder's problem is kept as source text and
    // translated here, so it appears in the language in use now.
    messageBoxes().warning(
        &window_, QStringLiteral("Kestrova"),
        QCoreApplication::translate("ViewerUi", "Error while creating the log file.") +
            QLatin1Char('\n') +
            QDir::toNativeSeparators(
                QDir::cleanPath(folderTrouble ? dataFolder_ : log.fileName())) +
            QLatin1Char('\n') +
            (folderTrouble
                 ? QCoreApplication::translate("ViewerUi", dataFolderProblem().toUtf8().constData())
                 : log.openError()));
}

// True means Yes. ViewerUi::onConverterBack resumes the session on true and takes the same path as
// the Stop button on false.
bool ViewerDialogs::askGoOnRecording() {
    return messageBoxes().question(
        &window_, QStringLiteral("Kestrova"),
        QCoreApplication::translate("ViewerUi",
                                    "The instrument is connected again. Go on recording?\n"
                                    "Yes: the recording goes on, the memory is not erased.\n"
                                    "No: the recording stops."));
}

void ViewerDialogs::showEraseFailure() {
    messageBoxes().warning(
        &window_, QStringLiteral("Kestrova"),
        QCoreApplication::translate("ViewerUi", "An error is occured while memory erasing."));
}

void ViewerDialogs::showRelease() {
    const InstrumentIdentity& id = window_.identity();
    messageBoxes().information(
        nullptr, QCoreApplication::translate("ViewerUi", "Info"),
        releaseBoxText(QString::fromStdString(id.model), QString::fromStdString(id.firmwareVersion),
                       QString::fromStdString(id.firmwareDate), window_.releaseInfo()));
}

void ViewerDialogs::showSerialNumber() {
    const InstrumentIdentity& id = window_.identity();
    messageBoxes().information(
        nullptr, QCoreApplication::translate("ViewerUi", "Info"),
        serialNumberBoxText(QString::fromStdString(id.model),
                            QString::fromStdString(shownSerialNumber(id.serialNumber))));
}

void ViewerDialogs::showCalibrationDate() {
    const InstrumentSession& session = window_.session();
    messageBoxes().information(
        nullptr, QCoreApplication::translate("ViewerUi", "Info"),
        calibrationBoxText(QString::fromStdString(session.probeModel()),
                           QString::fromStdString(session.calibrationDate())));
}

void ViewerDialogs::showAbout() {
    frmAbout* about = window_.aboutWindow();
    // Null until the monitoring window has finished its start-up, where the About window is built.
    if (!about)
        return;
    // Over the window rather than wherever the window system puts a window of no parent.
    if (!about->isVisible())
        centreOver(*about, window_);
    // Shown directly and not through show(): that would set WA_DeleteOnClose and delete an object
    // the monitoring window still owns. One that is already visible keeps the place the user gave
    // it.
    about->show();
}

void ViewerDialogs::openExport() {
    InstrumentSession& session = window_.session();
    auto* dialog =
        new DialogExport(&session, session.connected(), dataFolder_, window_.alarmLimits());
    dialog->setReportLanguage(window_.currentLanguage());
    // The instrument's facts are passed on just when it is connected at the moment of opening.
    if (session.connected())
        dialog->setInstrumentFacts(session.identity().serialNumber, session.probeModel(),
                                   session.calibrationDate());
    // This signal leads to ControlStep::ExportClosed, the counterpart of the step applied just
    // before the dialog was opened.
    connect(dialog, &DialogExport::diagClosed, &window_, &ViewerUi::on_dialogExportData_closed);
    connect(dialog, &DialogExport::openSurveyRequested, &window_,
            &ViewerUi::on_actionOpenSurvey_triggered);
    // The dialog refuses to close while its export runs, so deleting it on close never
    // pulls it from under itself.
    show(dialog);
}

void ViewerDialogs::openSurvey() {
    const QString name = fileDialogs().getOpenFileName(
        &window_, QCoreApplication::translate("ViewerUi", "Open survey"), dataFolder_,
        QCoreApplication::translate("ViewerUi",
                                    "Session logs and memory dumps (*.txt *.bin);;All files (*)"));
    // An empty name means the user cancelled the file choice, so no message appears.
    if (name.isEmpty())
        return;
    SurveyFile::Loaded loaded = SurveyFile::load(name);
    if (!loaded.track) {
        messageBoxes().warning(&window_, QStringLiteral("Kestrova"), loaded.error);
        return;
    }
    const AlarmLimits& own = window_.alarmLimits();
    const std::array<float, channelSlots> ownLimits{own.wbLimit, own.e2Limit, own.e3Limit,
                                                    own.e4Limit};
    // The limits must be worked out before the next statement, which moves the track out of
    // loaded.
    const std::array<float, channelSlots> limits =
        SurveyWindow::limitsFor(*loaded.track, dataFolder_, ownLimits);
    auto* window = new SurveyWindow(std::move(*loaded.track), name, limits, dataFolder_,
                                    window_.currentLanguage());
    // A survey window can ask for a further survey; the request comes back to this method and
    // opens another window beside the first.
    connect(window, &SurveyWindow::openSurveyRequested, &window_,
            &ViewerUi::on_actionOpenSurvey_triggered);
    show(window);
}

} // namespace kestrova
