#pragma once

// The program's small INI settings files, written through QSettings: the sample-distance
// settings (KestrovaInit.ini) and one alarm-limits file per probe model. Both carry a
// format marker; a file whose marker reads back otherwise is replaced by defaults.
// Keys are looked up without regard to case on every platform.

#include <QByteArray>
#include <QString>
#include <QVariant>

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

// Something is at the path, and it is neither a regular file nor a link to one (a link
// that leads nowhere counts). Such an entry is never opened: reading a FIFO waits for a
// writer, a device may never answer.
bool isNonRegularEntry(const QString& path);

// Under this program's marker, a distance that is not a positive number (missing, text, 0,
// nan, inf) reads as a new file's (5.0 and 7.5), and a choice outside 0 to 2, or one left
// beside such a replaced distance, as the choice the distance in use matches; each such
// replacement is traced in the debug output. Otherwise missing or unconvertible values read
// as 0; so does an unreadable file. The file itself is left as it is.
SampleDistanceSetting readSettingsFile(const QString& path);
// Writers write nothing into a folder that does not exist (they never make folders), nor
// over an entry that is no regular file, nor while settings are not writable.
void writeSettingsFile(const QString& path, const SampleDistanceSetting& s);
// The sample-distance dialog's save: "SampleDistance", "userDefineSD" and the marker only;
// the choice itself is written with the rest at program close.
void writeSampleDistanceChoice(const QString& path, const SampleDistanceSetting& s);
SampleDistanceSetting defaultSampleDistance();
// The start-up rule: read the file; without it or with a foreign marker, write defaults.
SampleDistanceSetting loadSampleDistanceSettings(const QString& path);

// The largest alarm limit: the limits dialog's fields show four digits before the point
// and three after it, and no probe of the instrument reads that high.
constexpr float largestLimit = 9999.999f;
// A limit the alarms can use: a positive number up to largestLimit. Any other value (not
// a number, infinite, zero or below, above the largest) is replaced by a new file's limit.
bool usableLimit(float limit);

// Under this program's marker, a limit that is not usable (see usableLimit) reads as a new
// file's (200.0), traced in the debug output. The band number is read as it stands: only
// the window knows the probe whose band count replaces one outside 1 to 4.
AlarmLimits readLimitsFile(const QString& path);
// Writes nothing while bandNumber is 0.
void writeLimitsFile(const QString& path, const AlarmLimits& limits);
AlarmLimits defaultLimits(int probeIndex, int bandCount, const QString& unit);
// The probe set-up rule: the file's values when its marker is right (as readLimitsFile
// gives them), else defaults written.
AlarmLimits loadLimits(const QString& path, int probeIndex, int bandCount, const QString& unit);

// Whether a home folder (the HOME variable, as Qt takes it) can hold the user's settings
// and the data folder: set, an absolute path, an existing folder, and not the file-system
// root. Without one, Qt takes the root as the home folder, so a program run as the
// superuser would make "/.config" and "/Documents" there.
enum class HomeFolder { Usable, Unset, Root, NoFolder };
HomeFolder homeFolderState(const QByteArray& home);

// Whether settings may be written at all: only with a usable home folder (always on
// Windows, where HOME plays no part). Without one the program keeps its defaults: no
// settings file (these, the language file, the user's settings) is written, and the first
// time it is asked this says so as a warning.
bool settingsWritable();

// The user's own settings (the map's choices), where QSettings keeps an application's
// settings: "<configuration folder>/<organisation>/<application>.conf". Empty while
// settings are not writable: the map's choices are then neither read nor kept.
QString userSettingsPath();
// One of the user's settings, its key matched without regard to case; invalid when it is
// missing or cannot be read. The file goes through prepareSettingsFile, as the settings
// files in the data folder do: a FIFO, folder or device there is set aside, never opened.
QVariant userSetting(const QString& key);
// Makes the configuration folder when it is missing (a fresh account has none), then
// writes the value; without a home folder, nothing.
void setUserSetting(const QString& key, const QVariant& value);

// A unit as a label shows it, whether from a limits file or from a measurement block: at
// most shownUnitLength characters (the last one an ellipsis when cut), line breaks and
// other control characters as spaces. Labels showing it take it as plain text.
constexpr int shownUnitLength = 16;
QString shownUnit(const QString& unit);

} // namespace kestrova
