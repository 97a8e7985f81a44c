#include "SimulatorProcess.h"

#include <sys/prctl.h>

#include <csignal>

namespace kestrova::bench {

bool SimulatorProcess::start(const QString& program, int periodMs, const QStringList& more) {
    process_.setProgram(program);
    process_.setArguments(
        QStringList{QStringLiteral("--period=%1").arg(periodMs), QStringLiteral("--erase-time=0")} +
        more);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (!process_.waitForStarted(5000))
        return false;
    while (!process_.canReadLine())
        if (!process_.waitForReadyRead(5000))
            return false;
    device_ = QString::fromUtf8(process_.readLine()).trimmed();
    return !device_.isEmpty();
}

SimulatorProcess::~SimulatorProcess() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(3000))
            process_.kill();
    }
}

// Run in the child between fork and exec.
static void endWithParent() {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
}

// Qt 6 takes the child's set-up as a function; Qt 5 as an override.
SimulatorProcess::Child::Child() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    setChildProcessModifier(endWithParent);
#endif
}

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
void SimulatorProcess::Child::setupChildProcess() {
    endWithParent();
}
#endif

} // namespace kestrova::bench
