#pragma once

#include <QByteArray>
#include <QString>

namespace kestrova::bench {

// Counts in a whole file; 0 when it cannot be read.
long countLines(const QString& path);
long countOf(const QString& path, const QByteArray& what);

// Blocks in a text as it arrived (q470-sim's block log) or as logged (line ends joined).
struct BlockCount {
    long measurements = 0;
    long paused = 0;
};
BlockCount countBlocks(const QString& path);

} // namespace kestrova::bench
