#pragma once

#include "SettingsFiles.h"

#include <QString>

namespace kestrova {

// The alarm-limits file of one probe model: "<model>_limits.dat" in the data folder, the
// model as the supported probes name it. The monitoring window loads and writes it for the
// connected probe; a survey window reads it for the probe that recorded the survey.
class ProbeLimitsFile {
public:
    // No probe: no path, and writing writes nothing.
    ProbeLimitsFile() = default;
    // probeIndex: among the supported probes; an index outside them gives no file.
    ProbeLimitsFile(const QString& dataFolder, int probeIndex);

    bool isValid() const { return !path_.isEmpty(); }
    const QString& path() const { return path_; }

    // The probe set-up rule: the file's values when its marker is right, else defaults,
    // which are written. A band number that no probe has reads as the probe's band count,
    // or the values of its other bands would stay at their placeholders.
    AlarmLimits load(int bandCount, const QString& unit) const;
    // For looking at a survey, which writes no settings: the file's values, or the probe's
    // defaults while it has none.
    AlarmLimits read(int bandCount, const QString& unit) const;
    // Writes nothing without a probe, or while the limits name no band (see writeLimitsFile).
    void write(const AlarmLimits& limits) const;

private:
    QString path_;
    int probeIndex_ = -1;
};

} // namespace kestrova
