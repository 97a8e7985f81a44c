#include "FileCounts.h"

#include <QFile>

namespace kestrova::bench {

long countLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().count('\n');
}

long countOf(const QString& path, const QByteArray& what) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().count(what);
}

// Line ends are dropped first, so a value split over two log lines still counts once.
BlockCount countBlocks(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray all = f.readAll();
    all.replace('\r', QByteArray()).replace('\n', QByteArray());
    return {all.count("MES=") - all.count("#BM MES="), all.count("PAUSED")};
}

} // namespace kestrova::bench
