// Processor time of the link's idle waits: a 10-second pause, 10 seconds of readAnswer
// waiting on a silent port, and 10 seconds of back-to-back pollAnswer time-outs.
// Usage: kestrova-link-bench [SECONDS]

#include "CommandExchange.h"
#include "FtdiPort.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace kestrova;

namespace {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void measure(const char* what, const std::function<void()>& work) {
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuSeconds();
    work();
    const double cpu = cpuSeconds() - cpu0;
    const double seconds = wall.elapsed() / 1000.0;
    std::printf("wait=%s wall_s=%.2f cpu_ms=%.1f cpu_percent_of_one_core=%.3f\n", what, seconds,
                cpu * 1000, 100.0 * cpu / seconds);
}

struct NoHost : ExchangeHost {
    void showStatus(const QString&, int) override {}
    void appendToLog(const QString&) override {}
    void showWarning(const QString&) override {}
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    // A connected instrument that stays silent.
    LinkDriver silent;
    silent.kind = LinkDriver::Kind::Table;
    silent.table.getQueueStatus = [](d2xx::Handle, std::uint32_t* rx) -> d2xx::Status {
        *rx = 0;
        return d2xx::ok;
    };
    FtdiPort port(silent);
    port.loadLibrary();
    NoHost host;
    Timings limits;
    limits.readAnswerMs = seconds * 1000;
    CommandExchange exchange(port, host, limits);

    measure("pauseWithEvents", [&] { pauseWithEvents(seconds * 1000); });
    measure("readAnswer", [&] { exchange.readAnswer(); });
    measure("pollAnswer", [&] {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < seconds * 1000)
            exchange.pollAnswer();
    });
    return 0;
}
