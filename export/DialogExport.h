#pragma once

#include "OutputFormats.h"
#include "SettingsFiles.h"

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Ui {
class DialogExport;
}
class QRadioButton;
class QTimer;

namespace kestrova {

class InstrumentSession;
class frmPBar;
struct LoggedTrack;

// Turns logged data into map files: the instrument's memory (downloaded by the
// monitoring window's instrument session) or a logged-data text file, written as GPX
// tracks, a KML or KMZ map, GeoJSON, CSV or a report. Not modal; it stays open after an
// export, so that the same data can be written in another format: the memory is downloaded
// once per dialog and kept until "Download from Q470" is pressed again (a download that
// held no record is not kept). Cancel closes it; every close emits diagClosed. While an
// export runs (its waits process events) a close is refused: the export's own code is
// still on the stack, and an owner that deletes closed dialogs would pull the dialog from
// under it.
class DialogExport : public QDialog {
    Q_OBJECT

public:
    // session may be null when there is no instrument; then only a text file can be
    // exported. The session and the limits are the monitoring window's and must outlive
    // the dialog; the limits are read when Export is pressed.
    DialogExport(InstrumentSession* session, bool instrumentConnected, const QString& dataFolder,
                 const AlarmLimits& limits, QWidget* parent = nullptr);
    ~DialogExport() override;

    // Where every download stores the instrument's memory, overwriting the last one.
    QString dumpPath() const;

    Ui::DialogExport* ui() const { return ui_.get(); }
    // True while an export runs; the dialog cannot be closed then.
    bool exporting() const { return exporting_; }
    // Empty polls in a row that ended the last download.
    int emptyPollsAtEnd() const { return emptyPollsAtEnd_; }

    // Shown while a download runs; a child window of this dialog.
    frmPBar* exportProgressWindow = nullptr;
    // Steps the bar during a download, besides each chunk of the memory that arrives; it
    // has no parent and is deleted with the dialog.
    QTimer* exportProgressTimer = nullptr;

    // The connected instrument's serial number and its probe (model and calibration date),
    // as they answered at connection: a memory download's report states them. The
    // calibration date is the connected probe's, so it is stated only for a memory written
    // with that probe.
    void setInstrumentFacts(std::string serialNumber, std::string probeModel,
                            std::string calibrationDate);
    // The program's language code ("en", "it"): the report is written in it.
    void setReportLanguage(const QString& code) { reportLanguage_ = code; }
    // Opens a written report in the desktop's browser (tests replace it).
    std::function<bool(const QUrl&)> openUrl;

signals:
    void diagClosed();
    // "Open survey..." was pressed; the dialog has closed (diagClosed came first).
    void openSurveyRequested();

public slots:
    void on_pbExport_clicked();
    void slotUpdatePB();
    void on_pbCancel_clicked();
    void on_pbOpenSurvey_clicked();
    // Pressed again, it asks for a new download at the next Export.
    void on_rdFromQ470_clicked();
    // Esc closes the dialog like Cancel, so diagClosed is never missed.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The input steps; false when the export ends there.
    bool readTextFile(LoggedTrack& track);
    bool downloadMemory(LoggedTrack& track);
    // input: the file the track was read from, which no output may replace.
    void writeOutput(const LoggedTrack& track, const QString& input);
    void endProgressDisplay();
    void setWaitCursor(bool on);
    void warn(const QString& text);

    std::unique_ptr<Ui::DialogExport> ui_;
    InstrumentSession* session_;
    QString dataFolder_;
    const AlarmLimits& limits_;
    int emptyPollsAtEnd_ = 0;
    bool waitCursor_ = false;
    bool exporting_ = false;
    // The output choices, one per output format.
    std::vector<std::pair<QRadioButton*, OutputFormat>> formatChoices_;
    QString inputFile_;                       // what the track being exported was read from
    std::unique_ptr<LoggedTrack> downloaded_; // the memory downloaded in this dialog
    QString reportLanguage_ = QStringLiteral("en");
    std::string serialNumber_, probeModel_, calibrationDate_;
};

} // namespace kestrova
