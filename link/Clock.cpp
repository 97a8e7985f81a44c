#include "Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace kestrova {

namespace {

class RealClock : public Clock {
public:
    RealClock() { started_.start(); }
    qint64 monotonicMs() override { return started_.elapsed(); }
    QDateTime localNow() override { return QDateTime::currentDateTime(); }
    void processEvents() override { QCoreApplication::processEvents(QEventLoop::AllEvents); }
    void pauseWithEvents(int milliseconds) override {
        if (milliseconds <= 0) {
            processEvents();
            return;
        }
        QEventLoop loop;
        QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }

private:
    QElapsedTimer started_; // monotonic where the system has one
};

} // namespace

Clock& realClock() {
    static RealClock clock;
    return clock;
}

void pauseWithEvents(int milliseconds) {
    realClock().pauseWithEvents(milliseconds);
}

} // namespace kestrova
