#include "CpuTime.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <sys/resource.h>
#include <unistd.h>

namespace kestrova::bench {

double ownCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// utime + stime are fields 14 and 15 of /proc/PID/stat, in clock ticks.
double processCpuSeconds(qint64 pid) {
    if (pid <= 0)
        return 0;
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray all = f.readAll();
    const int close = all.lastIndexOf(')'); // the command name may hold blanks
    const QList<QByteArray> fields = all.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    // fields[0] is field 3 (state): utime is field 14, stime field 15.
    return (fields[11].toDouble() + fields[12].toDouble()) / sysconf(_SC_CLK_TCK);
}

} // namespace kestrova::bench
