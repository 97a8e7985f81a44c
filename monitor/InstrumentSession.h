#pragma once

#include "Clock.h"
#include "CommandExchange.h"
#include "FtdiPort.h"
#include "LiveReading.h"
#include "ProbeIdentification.h"
#include "SessionLog.h"
#include "Timings.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kestrova {

// What the acquisition loop is doing; the loop runs while it is not stopped, and reads it
// once per block.
enum class AcquisitionState { Stopped, Running, Paused };

// What the session needs from whoever shows it: the status bar for answers and blocks,
// and the boxes and the program's end that the waits, the connection and the probe checks
// ask for, in their order among the commands.
class SessionHost {
public:
    virtual ~SessionHost() = default;
    virtual void showStatus(const QString& text, int timeoutMs) = 0;
    // Boxes titled "Kestrova" with one OK button.
    virtual void showWarning(const QString& text) = 0;
    virtual void showInformation(const QString& text) = 0;
    virtual void showCritical(const QString& text) = 0;
    // The probe cannot be used: the program ends. `ask`: whether the close asks first.
    virtual void endProgram(bool ask) = 0;
};

// A measurement block as the loop hands it on, after it is shown in the status bar and
// logged: its text and the one reading of it that everything live displays.
struct ArrivedBlock {
    QString text; // as logged: every CR LF turned into ';'
    LiveReading reading;
};

// What a memory download received, and how its wait ended.
struct MemoryDownload {
    QByteArray bytes;        // as they came, zero bytes included
    int emptyPollsAtEnd = 0; // empty polls in a row that ended it
};

// The dialogue with the instrument, without any widget: the port and its reader, the
// session log, the acquisition state and what the instrument said of itself and its
// probe. It runs the connection sequence, the probe identification, the erase, Start,
// Pause, Stop, the clock setting, the acquisition loop and the memory download, and
// announces every block.
class InstrumentSession : public QObject {
    Q_OBJECT

public:
    enum class ConnectForm { StartUp, Button };

    InstrumentSession(SessionHost& host, QString dataFolder, QObject* parent = nullptr);
    ~InstrumentSession() override;

    // The port over its driver, which is loaded at once.
    void createPort(const LinkDriver& driver);
    FtdiPort* port() const { return port_.get(); }
    // Finds the converter and opens it.
    bool openPort();
    // The last openPort() found no converter at all (rather than failing to open one).
    bool noConverterFound() const { return noConverterFound_; }

    // A new session log named after the clock's local time.
    bool openLog();
    const SessionLog& log() const { return log_; }
    SessionLog& log() { return log_; }

    // The connection sequence up to the wifi switch-off: empty when the instrument is
    // connected, else the reason to show.
    QString connect(ConnectForm form);
    // Port and log closed; the instrument counts as disconnected.
    void disconnect();
    // Before a new connection: the model of the last one no longer counts.
    void forgetModel();
    // The probe's index among the supported ones, or -1 (after its box).
    int identifyProbe();
    // The two erase commands with the pause between them; false when either failed.
    bool eraseMemory();
    void start();
    void pause();
    // Stop: a new log for what follows, then the measurement query that ends the stream.
    // False when the new log cannot be opened (nothing else is done then).
    bool stop();
    // Closing while the loop runs: the query that ends the stream. True when it ran.
    bool stopForClose();
    // Sets the instrument's clock to the local time and shows and logs the outcome.
    void setInstrumentClock();
    // The reading loop; returns at once (false) when one already runs. While it records
    // and no block has come for timings.dataLostMs, it checks the converter every
    // timings.reconnectPollMs: one that is gone is logged, and when a converter of the same
    // serial number is back, it is opened again and converterBack() is announced.
    bool runAcquisition();
    // After converterBack(): recording goes on (Start without erase); the blocks that came
    // since the port was opened again are kept.
    void resumeAfterReconnect();
    // Reads the instrument's whole logging memory: asks for it, then gathers the answer
    // until the link falls silent. It waits up to timings.downloadDeadlineMs for the first
    // byte, takes bytes as long as they keep coming, and ends after the deadline at the
    // fourth empty poll in a row. Without a port nothing is asked and the deadline is
    // waited out. Announces memoryDownloadProgress as the bytes come.
    MemoryDownload downloadMemory();

    AcquisitionState state() const { return state_; }
    int loopDepth() const { return loopDepth_; }
    bool connected() const { return connected_; }
    const InstrumentIdentity& identity() const { return identity_; }
    const std::string& probeModel() const { return probeModel_; }
    const std::string& calibrationDate() const { return calibrationDate_; }
    const std::string& probeUnit() const { return probeUnit_; }

    Clock& clock() const { return *clock_; }
    void useClock(Clock& clock) { clock_ = &clock; }
    // Every delay and time limit of the dialogue; tests shorten them.
    Timings timings;
    // The speed warning's threshold, metres per second, as the blocks are read.
    std::function<float()> sampleDistance = [] { return 0.0f; };
    // The one reading of a block (as logged) that the window, the live map and the status
    // strip display; each block is read once, in the order the blocks came.
    LiveReading read(const QString& block);

signals:
    void blockArrived(const kestrova::ArrivedBlock& block);
    // Every answer the waits took, as logged.
    void answerArrived(const QString& answer);
    void stateChanged(kestrova::AcquisitionState state);
    // The session log fell behind (the disk refused it), caught up, or gave entries up.
    void logBacklogChanged(const kestrova::SessionLog::Backlog& backlog);
    // The converter went away during the run, and is open again: the recording's blocks
    // stopped at the last one; the window asks whether to go on.
    void converterBack();
    // A memory download received more bytes: how many so far.
    void memoryDownloadProgress(qint64 bytesReceived);

private:
    // The waits show their answers through the host and log them in this session's log.
    class Exchanges : public ExchangeHost {
    public:
        explicit Exchanges(InstrumentSession& session) : session_(session) {}
        void showStatus(const QString& text, int timeoutMs) override {
            session_.host_.showStatus(text, timeoutMs);
        }
        void appendToLog(const QString& text) override {
            session_.log_.append(text);
            emit session_.answerArrived(text);
        }
        void showWarning(const QString& text) override { session_.host_.showWarning(text); }

    private:
        InstrumentSession& session_;
    };

    CommandExchange exchange();
    QString readAnswer();
    bool disableWifi();
    void setState(AcquisitionState state);
    void handleBlock(QString block);
    // Hands over, and forgets, what the loop has read of an unfinished block.
    QString takeUnfinishedBlock();
    // Recording, with no block for longer than the data may be missing, and the converter
    // not checked for a while.
    bool linkCheckDue();
    // Whether the converter is still there; when it is gone, whether it is back.
    void checkLink();

    SessionHost& host_;
    Exchanges exchanges_{*this};
    QString dataFolder_;
    Clock* clock_ = &realClock();
    std::unique_ptr<FtdiPort> port_;
    SessionLog log_;
    AcquisitionState state_ = AcquisitionState::Stopped;
    int loopDepth_ = 0;
    bool connected_ = false;
    // What the loop has read of a block whose end has not come yet.
    QString unfinishedBlock_;
    InstrumentIdentity identity_;
    std::string probeModel_, calibrationDate_, probeUnit_;
    LiveReader reader_;
    // The last block, or when the run (re)started; the last look at the converter.
    qint64 lastDataMs_ = 0, lastLinkCheckMs_ = 0;
    QDateTime lastDataTime_; // local time of lastDataMs_, for the log
    bool converterGone_ = false;
    bool noConverterFound_ = false;
};

} // namespace kestrova
