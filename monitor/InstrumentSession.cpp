#include "InstrumentSession.h"

#include "ClockEcho.h"
#include "InstrumentProtocol.h"
#include "LinkReader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QStringList>

namespace kestrova {

// The session's texts are the monitoring window's, translated in its context.

InstrumentSession::InstrumentSession(SessionHost& host, QString dataFolder, QObject* parent)
    : QObject(parent), host_(host), dataFolder_(std::move(dataFolder)) {
    log_.backlogChanged = [this](const SessionLog::Backlog& backlog) {
        emit logBacklogChanged(backlog);
    };
}

InstrumentSession::~InstrumentSession() = default;

void InstrumentSession::createPort(const LinkDriver& driver) {
    port_ = std::make_unique<FtdiPort>(driver);
    port_->loadLibrary();
}

bool InstrumentSession::openPort() {
    const int found = port_->findDevice();
    noConverterFound_ = found == FtdiPort::PortNoDevices || found == FtdiPort::PortNotFound;
    if (found == FtdiPort::PortNoDevices)
        return false;
    port_->closeDeviceChecked();
    return port_->openDevice() == FtdiPort::PortOk;
}

bool InstrumentSession::openLog() {
    return log_.open(dataFolder_, clock_->localNow());
}

CommandExchange InstrumentSession::exchange() {
    return CommandExchange(*port_, exchanges_, timings, *clock_);
}

QString InstrumentSession::readAnswer() {
    return exchange().readAnswer();
}

void InstrumentSession::setState(AcquisitionState state) {
    if (state == state_)
        return;
    state_ = state;
    emit stateChanged(state);
}

bool InstrumentSession::disableWifi() {
    port_->writeText(protocol::wifiOff.text);
    readAnswer();
    port_->writeText(protocol::wifiSwitch.text);
    readAnswer();
    port_->writeText(protocol::wifiState.text);
    return readAnswer().contains(QLatin1String(protocol::wifiIsOff));
}

QString InstrumentSession::connect(ConnectForm form) {
    port_->writeText(protocol::wifiOff.text);
    readAnswer();
    port_->writeText(protocol::measurement.text);
    setState(AcquisitionState::Stopped);
    if (exchange().pollAnswer()) {
        port_->writeText(protocol::identity.text);
        const QString answer = readAnswer();
        if (answer.contains(QLatin1String(protocol::identityField)))
            identity_ = parseIdentity(answer.toStdString());
        if (form == ConnectForm::StartUp) {
            port_->writeText(protocol::measurement.text);
            readAnswer();
            if (!firmwareAtLeast(identity_.firmwareVersion, startupFirmwareMinimum))
                host_.showInformation(QCoreApplication::translate(
                    "ViewerUi", "The ZMR-Q470-00 firmware is to old, please update it."));
        }
    }
    if (identity_.model.find("Q470-00") == std::string::npos)
        return QCoreApplication::translate("ViewerUi", "ZMR-Q470-00 is not connected to the PC.");
    if (!disableWifi())
        return QCoreApplication::translate("ViewerUi", "Could not disable the wifi module");
    connected_ = true;
    setState(AcquisitionState::Stopped);
    return QString();
}

void InstrumentSession::disconnect() {
    port_->closeDevice();
    connected_ = false;
    converterGone_ = false;
    log_.close();
}

void InstrumentSession::forgetModel() {
    identity_.model.clear();
}

int InstrumentSession::identifyProbe() {
    port_->discardInput();
    port_->writeText(protocol::probe.text);
    const QString answer = readAnswer();
    qDebug() << answer << answer.indexOf(QLatin1String(protocol::probe.answerTag));
    const ProbeAnswer probe = parseProbeAnswer(answer.toStdString());
    if (probe.result == ProbeAnswer::Result::Missing)
        return -1;
    const QString notSupported = QCoreApplication::translate(
        "ViewerUi",
        "The model of probe connected to the station is not supported in mobile version");
    if (probe.result == ProbeAnswer::Result::TooManyParts) {
        host_.showCritical(notSupported);
        return -1;
    }
    probeModel_ = probe.probeModel;
    calibrationDate_ = probe.calibrationDate;
    probeUnit_ = probe.probeUnit;
    const ProbeMatch match = matchProbe(probeModel_);
    if (match.needsFirmware185) {
        port_->writeText(protocol::identity.text);
        const QString identity = readAnswer();
        if (identity.contains(QLatin1String(protocol::identity.answerTag))) {
            const QStringList parts = identity.split(QLatin1Char(';'));
            if (parts.size() <= 2) {
                host_.showCritical(notSupported);
                host_.endProgram(true);
            } else if (!firmwareAtLeast(parseIdentity(identity.toStdString()).firmwareVersion,
                                        probeFirmwareMinimum)) {
                host_.showCritical(QCoreApplication::translate(
                    "ViewerUi",
                    "The area monitor firmware is out of date. Please upgrade to 1.85 or "
                    "newer.\n\rThe program will be closed now."));
                host_.endProgram(false);
            }
        }
    }
    if (match.index != -1)
        return match.index;
    host_.showCritical(notSupported);
    return -1;
}

bool InstrumentSession::eraseMemory() {
    port_->writeText(protocol::eraseMemory.text);
    if (!readAnswer().contains(QLatin1String(protocol::eraseDone)))
        return false;
    clock_->pauseWithEvents(timings.erasePauseMs);
    port_->writeText(protocol::confirmErase.text);
    return readAnswer().contains(QLatin1String(protocol::eraseConfirmed));
}

void InstrumentSession::start() {
    port_->writeText(protocol::startLogging.text);
    lastDataMs_ = clock_->monotonicMs();
    lastDataTime_ = clock_->localNow();
    setState(AcquisitionState::Running);
}

void InstrumentSession::resumeAfterReconnect() {
    // The blocks that came since the port was opened again are read by the loop as usual.
    start();
}

void InstrumentSession::pause() {
    port_->writeText(protocol::pauseLogging.text);
    setState(AcquisitionState::Paused);
}

bool InstrumentSession::stop() {
    if (state_ != AcquisitionState::Stopped) {
        log_.close();
        if (!openLog())
            return false;
    }
    setState(AcquisitionState::Stopped);
    // A converter that is gone cannot carry the query: nothing would answer it.
    if (converterGone_) {
        converterGone_ = false;
        unfinishedBlock_.clear();
        return true;
    }
    clock_->pauseWithEvents(timings.beforeStopQueryMs);
    port_->writeText(protocol::measurement.text);
    // The bytes of a block the loop had begun: the rest of it comes before the answer.
    exchange().awaitAnswer(takeUnfinishedBlock());
    return true;
}

bool InstrumentSession::stopForClose() {
    if (state_ == AcquisitionState::Stopped)
        return false;
    port_->writeText(protocol::measurement.text);
    setState(AcquisitionState::Stopped);
    exchange().awaitAnswer(takeUnfinishedBlock());
    return true;
}

bool InstrumentSession::runAcquisition() {
    // Start after Pause is clicked while the loop still runs (it reads on while paused):
    // that loop goes on with the new state instead of a second one nesting inside it at
    // every resume.
    if (loopDepth_ > 0)
        return false;
    ++loopDepth_;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{loopDepth_};
    // One reader at a time: command exchanges started from slots run nested inside the
    // pauses below and take their answers before this loop reads again.
    const QString blockEnd = QStringLiteral("*\r\n");
    while (state_ != AcquisitionState::Stopped) {
        LinkReader(port_.get(), *clock_)
            .gatherText(unfinishedBlock_, LinkReader::holdsFrameEnd,
                        {timings.idlePollMs, std::nullopt},
                        // Stop: the instrument need not send another block.
                        [this] { return state_ == AcquisitionState::Stopped || linkCheckDue(); });
        // After any stall of this loop (a message box, a busy machine, a burst from the
        // converter) one read may end a block and hold the next ones: each is handled on
        // its own, oldest first, so the log keeps one line a block and the newest values
        // end on screen. The text after the last block end waits for the next read; taken
        // out first, so that Stop, which may run inside the handling below, finds only an
        // unfinished block there.
        QStringList blocks;
        for (int end; (end = unfinishedBlock_.indexOf(blockEnd)) >= 0;) {
            blocks.append(unfinishedBlock_.left(end + blockEnd.size()));
            unfinishedBlock_.remove(0, end + blockEnd.size());
        }
        if (blocks.isEmpty()) {
            if (state_ == AcquisitionState::Stopped)
                break;
            checkLink();
            continue;
        }
        lastDataMs_ = clock_->monotonicMs();
        lastDataTime_ = clock_->localNow();
        for (const QString& block : blocks)
            handleBlock(block);
        clock_->pauseWithEvents(timings.afterBlockMs);
    }
    return true;
}

void InstrumentSession::handleBlock(QString block) {
    host_.showStatus(block, timings.statusMs);
    block.replace(QStringLiteral("\r\n"), QStringLiteral(";"));
    log_.append(block + QStringLiteral("\r\n"));
    clock_->processEvents();
    ArrivedBlock arrived;
    arrived.text = block;
    arrived.reading = read(block);
    emit blockArrived(arrived);
}

LiveReading InstrumentSession::read(const QString& block) {
    return reader_.read(block.toStdString(), sampleDistance());
}

bool InstrumentSession::linkCheckDue() {
    const qint64 now = clock_->monotonicMs();
    return state_ == AcquisitionState::Running && now - lastDataMs_ > timings.dataLostMs &&
           now - lastLinkCheckMs_ >= timings.reconnectPollMs;
}

void InstrumentSession::checkLink() {
    if (!linkCheckDue())
        return;
    lastLinkCheckMs_ = clock_->monotonicMs();
    const QString since = lastDataTime_.toString(QStringLiteral("hh:mm:ss"));
    if (!converterGone_) {
        // A converter that still answers: the instrument is merely silent.
        std::uint32_t waiting = 0;
        if (port_->ftGetQueueStatus(&waiting) == d2xx::ok)
            return;
        converterGone_ = true;
        log_.append(
            QCoreApplication::translate("ViewerUi", "The converter is gone: no data since %1.")
                .arg(since) +
            QStringLiteral("\r\n"));
    }
    // A converter pulled out and plugged in again is a new device: the old handle is of
    // no use, and the one of the same serial number is opened again.
    port_->closeDevice();
    if (port_->openDevice() != FtdiPort::PortOk)
        return;
    converterGone_ = false;
    // The block the pull cut short never ends: its rest went with the cable.
    unfinishedBlock_.clear();
    log_.append(
        QCoreApplication::translate("ViewerUi", "The converter is back: no data from %1 to %2.")
            .arg(since, clock_->localNow().toString(QStringLiteral("hh:mm:ss"))) +
        QStringLiteral("\r\n"));
    emit converterBack();
}

MemoryDownload InstrumentSession::downloadMemory() {
    if (port_) {
        port_->discardInput();
        port_->writeText(protocol::readMemory.text);
    }
    // The deadline runs from the start and is not moved by arriving data: the instrument
    // gets its time to begin, after which silence ends the download.
    MemoryDownload download;
    const LinkReader::Result end = LinkReader(port_.get(), *clock_)
                                       .wait(
                                           [this, &download](const QByteArray& chunk) {
                                               download.bytes.append(chunk);
                                               emit memoryDownloadProgress(download.bytes.size());
                                               return false;
                                           },
                                           {timings.downloadPollMs, timings.downloadDeadlineMs});
    download.emptyPollsAtEnd = end.emptyPolls;
    qDebug().noquote() << "Memory dump," << download.bytes.size()
                       << "bytes:" << download.bytes.toHex(' ');
    return download;
}

QString InstrumentSession::takeUnfinishedBlock() {
    QString text;
    text.swap(unfinishedBlock_);
    return text;
}

void InstrumentSession::setInstrumentClock() {
    const QString now = clock_->localNow().toString(QStringLiteral("dd.MM.yy hh.mm.ss"));
    const QString date = now.section(QLatin1Char(' '), 0, 0);
    const QString time = now.section(QLatin1Char(' '), 1, 1);
    LinkReader reader(port_.get(), *clock_);
    const auto takeWaiting = [&reader] { return LinkReader::textOf(reader.takeQueued()); };
    // Each clock command goes out in three writes: head, value, end.
    port_->writeText(protocol::setDate.text);
    port_->writeText(date.toLocal8Bit().constData());
    port_->writeText(protocol::commandEnd);
    clock_->pauseWithEvents(timings.clockEchoMs);
    takeWaiting();
    port_->writeText(protocol::setTime.text);
    port_->writeText(time.toLocal8Bit().constData());
    port_->writeText(protocol::commandEnd);
    clock_->pauseWithEvents(timings.clockEchoMs);
    const ClockResult result =
        checkClockEcho(takeWaiting().toStdString(), date.toStdString(), time.toStdString());
    QString status;
    switch (result.kind) {
    case ClockResult::Kind::Updated:
        status = QCoreApplication::translate("ViewerUi", "Instrument time updated ") +
                 QString::fromStdString(result.shownTime) + QStringLiteral(" - ") +
                 QString::fromStdString(result.shownDate);
        break;
    case ClockResult::Kind::Mismatch:
        status = QCoreApplication::translate(
            "ViewerUi", "Error while changing time, please check the instrument connection");
        break;
    case ClockResult::Kind::NoAnswer:
        status = QCoreApplication::translate(
            "ViewerUi", "Error, time not changed, please check the instrument connection");
        break;
    }
    host_.showStatus(status, timings.statusMs);
    log_.append(status);
    clock_->processEvents();
}

} // namespace kestrova
