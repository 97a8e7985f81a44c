#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace kestrova::bench {

// q470-sim in its own process; the first line it prints is its device.
class SimulatorProcess {
public:
    SimulatorProcess() = default;
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;
    ~SimulatorProcess();

    // Starts it with the block period, no erase time and the extra arguments, and waits for
    // its device line.
    bool start(const QString& program, int periodMs, const QStringList& more = {});
    const QString& device() const { return device_; }
    // 0 when it was never started.
    qint64 pid() const { return process_.processId(); }

private:
    // Ends with this process, however this one ends.
    class Child : public QProcess {
    public:
        Child();
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    protected:
        void setupChildProcess() override;
#endif
    };
    Child process_;
    QString device_;
};

} // namespace kestrova::bench
