#pragma once

// The program's small INI settings files, written through QSettings: the sample-distance
// settings (KestrovaInit.ini) and one alarm-limits file per probe model. Both carry a
// format marker; a file whose marker reads back otherwise is replaced by defaults.
// Keys are looked up without regard to case on every platform.

#include <QString>

namespace kestrova {

constexpr int settingsMarker = 3569;

struct SampleDistanceSetting {
    float sampleDistance = 0.0f;      // metres per second: the speed warning's threshold
    float userDefinedDistance = 0.0f; // the "User defined" choice's value
    int distanceChoice = 0;           // 0 urban (5), 1 non-urban (10), 2 user defined
    int checkCode = 0;
};

struct AlarmLimits {
    int storedProbeIndex = 0;
    int bandNumber = 0; // 0 until a probe is set up: nothing is written then
    float wbLimit = 0.0f;
    float e2Limit = 0.0f;
    float e3Limit = 0.0f;
    float e4Limit = 0.0f;
    QString wbUnit, e2Unit, e3Unit, e4Unit;
    bool alarmEnabled = false;
    int checkCode = 0;
};

// Removes a lock file of this settings file that a killed process left empty, so the next
// write does not stall.
void clearAbandonedLock(const QString& path);
// Run before QSettings opens a settings file: clears an abandoned lock, and moves a file
// whose stored values could not be read safely, or an entry that is no regular file (a
// folder, a FIFO, a device), to "<file>.bad", so it reads as missing and gets its
// defaults. Every reader and writer of the settings files calls it.
void prepareSettingsFile(const QString& path);

// Something is at the path, and it is neither a regular file nor a link to one. Such an
// entry is never opened: reading a FIFO waits for a writer, a device may never answer.
bool isNonRegularEntry(const QString& path);

// Under this program's marker, a distance that is not a positive number (missing, text, 0,
// nan, inf) reads as a new file's (5.0 and 7.5), and a choice outside 0 to 2, or one left
// beside such a replaced distance, as the choice the distance in use matches; each such
// replacement is traced in the debug output. Otherwise missing or unconvertible values read
// as 0; so does an unreadable file. The file itself is left as it is.
SampleDistanceSetting readSettingsFile(const QString& path);
// Writers write nothing into a folder that does not exist (they never make folders), nor
// over an entry that is no regular file.
void writeSettingsFile(const QString& path, const SampleDistanceSetting& s);
// The sample-distance dialog's save: "SampleDistance", "userDefineSD" and the marker only;
// the choice itself is written with the rest at program close.
void writeSampleDistanceChoice(const QString& path, const SampleDistanceSetting& s);
SampleDistanceSetting defaultSampleDistance();
// The start-up rule: read the file; without it or with a foreign marker, write defaults.
SampleDistanceSetting loadSampleDistanceSettings(const QString& path);

// Under this program's marker, a limit that is not a positive number reads as a new
// file's (200.0), traced in the debug output. The band number is read as it stands: only
// the window knows the probe whose band count replaces one outside 1 to 4.
AlarmLimits readLimitsFile(const QString& path);
// Writes nothing while bandNumber is 0.
void writeLimitsFile(const QString& path, const AlarmLimits& limits);
AlarmLimits defaultLimits(int probeIndex, int bandCount, const QString& unit);
// The probe set-up rule: the file's values when its marker is right (as readLimitsFile
// gives them), else defaults written.
AlarmLimits loadLimits(const QString& path, int probeIndex, int bandCount, const QString& unit);

// A unit as a label shows it, whether from a limits file or from a measurement block: at
// most shownUnitLength characters (the last one an ellipsis when cut), line breaks and
// other control characters as spaces. Labels showing it take it as plain text.
constexpr int shownUnitLength = 16;
QString shownUnit(const QString& unit);

} // namespace kestrova
