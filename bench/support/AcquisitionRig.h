#pragma once

#include "Relay.h"
#include "SimulatorProcess.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace kestrova {
class ViewerUi;
}

namespace kestrova::bench {

struct AcquisitionOptions;
class TemporaryHome;

// The real monitoring window connected to the simulated instrument, as a user starts it,
// with what the modes measure beside it: q470-sim's process and, for the latency, the
// relay in front of its terminal.
class AcquisitionRig {
public:
    AcquisitionRig();
    AcquisitionRig(const AcquisitionRig&) = delete;
    AcquisitionRig& operator=(const AcquisitionRig&) = delete;
    ~AcquisitionRig();

    // Once the application object exists: the program's resources and message boxes, the
    // options' look, the simulated instrument and the window connected to it. False, with
    // the reason on stderr, when a step fails.
    bool open(const AcquisitionOptions& options, const TemporaryHome& home);

    ViewerUi& window() const { return *window_; }
    // 0 with the driver library: the simulator then runs inside this process.
    qint64 simulatorPid() const { return simulator_.pid(); }
    // Only in the latency mode.
    Relay* relay() const { return relay_.get(); }
    // The session log as named when the window connected.
    const QString& logPath() const { return logPath_; }

    // The soak's: its seed (from the options, or drawn), q470-sim's line faults and the
    // file in which q470-sim writes every block it composes.
    unsigned seed() const { return seed_; }
    const QStringList& simulatorFaults() const { return simulatorFaults_; }
    const QString& blockLog() const { return blockLog_; }

private:
    SimulatorProcess simulator_;
    std::unique_ptr<Relay> relay_;
    std::unique_ptr<ViewerUi> window_;
    unsigned seed_ = 0;
    QString blockLog_;
    QStringList simulatorFaults_;
    QString logPath_;
};

} // namespace kestrova::bench
