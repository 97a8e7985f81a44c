#include "ResidentSet.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace kestrova::bench {

ResidentSet residentSet() {
    ResidentSet r;
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return r;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            r.current = line.mid(6).trimmed().split(' ').value(0).toLong();
        else if (line.startsWith("VmHWM:"))
            r.peak = line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return r;
}

} // namespace kestrova::bench
