/*
 * Ties a probe's place among the supported probes to the path of its limits file and hands that
 * path to the shared limits functions. The constructor sets index and path together or leaves both
 * unset, so load, read and write test only the path before they touch a file.
 */
#include "ProbeLimitsFile.h"

#include "ProbeIdentification.h"

#include <QDebug>
#include <QFileInfo>

namespace kestrova {

ProbeLimitsFile::ProbeLimitsFile(const QString& dataFolder, int probeIndex) {
    if (probeIndex < 0 || probeIndex >= static_cast<int>(supportedProbes.size()))
        return;
    probeIndex_ = probeIndex;
    path_ = dataFolder + QLatin1Char('/') +
            QString::fromStdString(supportedProbes[static_cast<std::size_t>(probeIndex)]) +
            QStringLiteral("_limits.dat");
}

AlarmLimits ProbeLimitsFile::load(int bandCount, const QString& unit) const {
    if (!isValid())
        return AlarmLimits();
    AlarmLimits limits = loadLimits(path_, probeIndex_, bandCount, unit);
    // Corrected in the returned limits only: 0 from the file with a bandCount of 3 gives 3 here.
    if (limits.bandNumber < 1 || limits.bandNumber > 4) {
        qDebug().noquote() << "settings file" << path_ << ": BandNumber =" << limits.bandNumber
                           << "cannot be used; read as" << bandCount;
        limits.bandNumber = bandCount;
    }
    return limits;
}

AlarmLimits ProbeLimitsFile::read(int bandCount, const QString& unit) const {
    if (!isValid())
        return AlarmLimits();
    return QFileInfo::exists(path_) ? readLimitsFile(path_)
                                    : defaultLimits(probeIndex_, bandCount, unit);
}

void ProbeLimitsFile::write(const AlarmLimits& limits) const {
    if (isValid())
        writeLimitsFile(path_, limits);
}

} // namespace kestrova
