#include "SettingsFiles.h"

#include "Qt5IniText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace kestrova {

namespace {

// QSettings matches INI keys by case on Unix only; the files are meant to be read the
// same everywhere, so keys are matched here without regard to case. An entry that is still
// no regular file after preparing (one that could not be set aside) is neither read nor
// written: QSettings would open it, and a FIFO would hold the program there. Nor is a file
// in a folder that does not exist: QSettings would make the missing folders when writing,
// and the data folder is made, or refused (at the file-system root), in one place only.
// Nor is anything written while settings are not writable (no home folder).
class IniFile {
public:
    explicit IniFile(const QString& path) : path_(path) {
        prepareSettingsFile(path);
        if (!isNonRegularEntry(path) && QFileInfo(QFileInfo(path).absolutePath()).isDir())
            settings_.emplace(path, QSettings::IniFormat);
    }

    const QString& path() const { return path_; }
    QVariant value(const QString& key) {
        const QString stored = storedKey(key);
        return stored.isEmpty() ? QVariant() : settings_->value(stored);
    }
    // Replaces any spelling of the key by this one.
    void setValue(const QString& key, const QVariant& value) {
        if (!settings_ || !settingsWritable())
            return;
        for (const QString& k : settings_->allKeys())
            if (k != key && k.compare(key, Qt::CaseInsensitive) == 0)
                settings_->remove(k);
        settings_->setValue(key, value);
    }
    void sync() {
        if (!settings_ || !settingsWritable())
            return;
        syncInQt5Form(*settings_);
    }

private:
    QString storedKey(const QString& key) {
        if (!settings_)
            return QString();
        if (settings_->contains(key))
            return key;
        for (const QString& k : settings_->allKeys())
            if (k.compare(key, Qt::CaseInsensitive) == 0)
                return k;
        return QString();
    }

    QString path_;
    std::optional<QSettings> settings_;
};

// A float stored by QSettings ("@Variant(...)") or typed by hand ("12.5").
float floatOf(const QVariant& v) {
    bool ok = false;
    const float f = v.toFloat(&ok);
    return ok ? f : 0.0f;
}

int intOf(const QVariant& v) {
    bool ok = false;
    const int i = v.toInt(&ok);
    return ok ? i : 0;
}

QString shownValue(const QVariant& raw) {
    return raw.isValid() ? raw.toString() : QStringLiteral("(missing)");
}

void traceReplaced(const IniFile& ini, const char* key, const QString& value, double used) {
    qDebug().noquote() << "settings file" << ini.path() << ":" << key << "=" << value
                       << "cannot be used; read as" << used;
}

// A limit or a distance the checks could never compare against (not a number, infinite,
// zero or below), or one above what the program can show, reads as the value a new file
// gets.
float positiveOr(IniFile& ini, const char* key, float fallback,
                 float largest = std::numeric_limits<float>::max()) {
    const QVariant raw = ini.value(QLatin1String(key));
    const float value = floatOf(raw);
    if (std::isfinite(value) && value > 0.0f && value <= largest)
        return value;
    traceReplaced(ini, key, shownValue(raw), static_cast<double>(fallback));
    return fallback;
}

std::filesystem::path fileSystemPath(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

} // namespace

bool isNonRegularEntry(const QString& path) {
    // A link that leads nowhere (dangling, or in a loop) counts too: a write through it
    // would make a file wherever it points.
    const QFileInfo entry(path);
    return (entry.exists() || entry.isSymLink()) && !entry.isFile();
}

namespace {

// The elements of an INI value as QSettings hands them to its variant reader: split at
// commas outside quotes, INI escapes undone as Qt's INI reader does (\xHH.., octal, the C
// escapes; quotes only group). A character is kept as the byte the reader's Latin-1
// conversion makes of it; -1 stands for a raw byte above 127, whose meaning depends on the
// file's encoding.
std::vector<std::vector<int>> unescapedIniElements(const QByteArray& value) {
    std::vector<std::vector<int>> elements(1);
    const auto hexValue = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    const auto plain = [](char c) { return static_cast<unsigned char>(c) > 127 ? -1 : int(c); };
    // A character keeps the low 16 bits of its escape's value (the reader's QChar), and
    // the Latin-1 conversion turns one above 255 into '?'.
    const auto latin1 = [](std::uint32_t v) {
        v &= 0xffff;
        return v > 0xff ? int('?') : int(v);
    };
    bool quoted = false;
    for (int i = 0; i < value.size(); ++i) {
        std::vector<int>& out = elements.back();
        const char c = value[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            elements.emplace_back();
        } else if (c != '\\' || i + 1 == value.size()) {
            out.push_back(plain(c));
        } else if (const char e = value[++i]; e == 'x') {
            // "\x" without a hex digit after it stands for nothing.
            if (i + 1 < value.size() && hexValue(value[i + 1]) >= 0) {
                std::uint32_t v = 0;
                while (i + 1 < value.size() && hexValue(value[i + 1]) >= 0)
                    v = v * 16 + static_cast<std::uint32_t>(hexValue(value[++i]));
                out.push_back(latin1(v));
            }
        } else if (e >= '0' && e <= '7') {
            std::uint32_t v = static_cast<std::uint32_t>(e - '0');
            while (i + 1 < value.size() && value[i + 1] >= '0' && value[i + 1] <= '7')
                v = v * 8 + static_cast<std::uint32_t>(value[++i] - '0');
            out.push_back(latin1(v));
        } else if (e != '\n' && e != '\r') { // a backslash at a line end continues the line
            static const std::string from = "abfnrtv", to = "\a\b\f\n\r\t\v";
            const std::size_t at = from.find(e);
            out.push_back(plain(at == std::string::npos ? e : to[at]));
        }
    }
    return elements;
}

// QSettings turns a value element "@Variant(...)" into a value with QDataStream, which
// trusts the bytes: a damaged file can name a list type with a huge length and end the
// program at start-up. The program only ever stores numbers this way, so only fixed-size
// types are let through. Type numbers are the stream's Qt 4 ones: 0-7 plain types,
// 129-135 (long .. float).
bool lineVariantsAreSafe(const QByteArray& line) {
    const int equals = line.indexOf('=');
    if (equals < 0)
        return true;
    // QSettings writes a variant in printable ASCII, its bytes as escapes. Any other byte
    // on such a line is damage, and the INI reader's handling of it (a raw NUL after a
    // backslash, say) is not worth mimicking: the type it would see is unknown.
    if (line.indexOf("@Variant(", equals) >= 0) {
        for (const char c : line.mid(equals + 1)) {
            const auto u = static_cast<unsigned char>(c);
            if ((u < 0x20 && c != '\t' && c != '\r') || u > 0x7e)
                return false;
        }
    }
    const std::string tag = "@Variant(";
    for (const std::vector<int>& element : unescapedIniElements(line.mid(equals + 1))) {
        std::size_t at = 0;
        while (at < element.size() && (element[at] == ' ' || element[at] == '\t'))
            ++at;
        if (element.size() - at < tag.size() ||
            !std::equal(tag.begin(), tag.end(), element.begin() + static_cast<long>(at)))
            continue;
        const std::size_t from = at + tag.size();
        if (from + 4 > element.size())
            continue; // too short to name a type: read as nothing
        std::uint32_t type = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            if (element[from + k] < 0)
                return false;
            type = type << 8 | static_cast<std::uint32_t>(element[from + k]);
        }
        if (!(type <= 7 || (type >= 129 && type <= 135)))
            return false;
    }
    return true;
}

// Line by line, a line ending in a backslash continued by the next.
bool variantsAreSafe(const QByteArray& text) {
    QByteArray line;
    for (const QByteArray& piece : text.split('\n')) {
        line += piece;
        if (line.endsWith('\\') || line.endsWith("\\\r")) {
            line += '\n';
            continue;
        }
        if (!lineVariantsAreSafe(line))
            return false;
        line.clear();
    }
    return lineVariantsAreSafe(line);
}

} // namespace

// Kept aside for a look, out of the program's way; the readers then see no file and the
// defaults can be written as a regular file. The file system's own calls rather than
// QFile's: those fall back to copying, which would open a FIFO.
static void setAside(const QString& path, const char* why) {
    namespace fs = std::filesystem;
    const fs::path entry = fileSystemPath(path);
    const QString aside = path + QStringLiteral(".bad");
    std::error_code error;
    if (!fs::exists(fs::symlink_status(entry, error)))
        return;
    fs::remove(fileSystemPath(aside), error); // an earlier folder set aside stays if not empty
    fs::rename(entry, fileSystemPath(aside), error);
    if (error)
        fs::remove(entry, error);
    if (fs::exists(fs::symlink_status(entry, error)))
        qWarning() << "settings file" << path << why << "; it cannot be set aside";
    else
        qWarning() << "settings file" << path << why << "; kept as" << aside;
}

void prepareSettingsFile(const QString& path) {
    clearAbandonedLock(path);
    if (isNonRegularEntry(path)) {
        setAside(path, "is not a regular file");
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = file.readAll();
    file.close();
    if (variantsAreSafe(text))
        return;
    setAside(path, "is damaged");
}

void clearAbandonedLock(const QString& path) {
    // QSettings guards each write with "<file>.lock" and writes its owner into it just after
    // creating it. A process killed between the two leaves an empty lock that every later
    // write would wait 30 s for; an empty lock older than a second can only be such a one.
    const QFileInfo lock(path + QStringLiteral(".lock"));
    if (lock.exists() && lock.size() == 0 &&
        lock.lastModified().msecsTo(QDateTime::currentDateTime()) > 1000)
        QFile::remove(lock.filePath());
}

SampleDistanceSetting readSettingsFile(const QString& path) {
    IniFile ini(path);
    SampleDistanceSetting s;
    s.checkCode = intOf(ini.value("CheckCode"));
    if (s.checkCode != settingsMarker) {
        // A foreign file is replaced whole by the start-up rule: read as it stands.
        s.sampleDistance = floatOf(ini.value("SampleDistance"));
        s.userDefinedDistance = floatOf(ini.value("userDefineSD"));
        s.distanceChoice = intOf(ini.value("whichDistance"));
        return s;
    }
    const SampleDistanceSetting fresh = defaultSampleDistance();
    s.sampleDistance = positiveOr(ini, "SampleDistance", fresh.sampleDistance);
    s.userDefinedDistance = positiveOr(ini, "userDefineSD", fresh.userDefinedDistance);
    const QVariant choice = ini.value("whichDistance");
    s.distanceChoice = intOf(choice);
    const bool distanceReplaced = floatOf(ini.value("SampleDistance")) != s.sampleDistance;
    if (s.distanceChoice < 0 || s.distanceChoice > 2 || distanceReplaced) {
        // The dialog then shows the choice the speed warning really uses: the fixed one the
        // distance equals, else "User defined" holding the distance.
        int used = 2;
        if (s.sampleDistance == 5.0f)
            used = 0;
        else if (s.sampleDistance == 10.0f)
            used = 1;
        else if (s.userDefinedDistance != s.sampleDistance) {
            traceReplaced(ini, "userDefineSD", QString::number(double(s.userDefinedDistance)),
                          static_cast<double>(s.sampleDistance));
            s.userDefinedDistance = s.sampleDistance;
        }
        if (used != s.distanceChoice)
            traceReplaced(ini, "whichDistance", shownValue(choice), used);
        s.distanceChoice = used;
    }
    return s;
}

void writeSettingsFile(const QString& path, const SampleDistanceSetting& s) {
    IniFile ini(path);
    ini.setValue("SampleDistance", s.sampleDistance);
    ini.setValue("userDefineSD", s.userDefinedDistance);
    ini.setValue("whichDistance", s.distanceChoice);
    ini.setValue("CheckCode", settingsMarker);
    ini.sync();
}

void writeSampleDistanceChoice(const QString& path, const SampleDistanceSetting& s) {
    IniFile ini(path);
    ini.setValue("SampleDistance", s.sampleDistance);
    ini.setValue("userDefineSD", s.userDefinedDistance);
    ini.setValue("CheckCode", settingsMarker);
    ini.sync();
}

SampleDistanceSetting defaultSampleDistance() {
    SampleDistanceSetting s;
    s.sampleDistance = 5.0f;
    s.userDefinedDistance = 7.5f;
    s.distanceChoice = 0;
    s.checkCode = settingsMarker;
    return s;
}

SampleDistanceSetting loadSampleDistanceSettings(const QString& path) {
    SampleDistanceSetting s;
    if (QFileInfo::exists(path)) {
        s = readSettingsFile(path);
        qDebug("File exists: CHECK_CODE = %d", s.checkCode);
        if (s.checkCode == settingsMarker)
            return s;
        // The defaults go into a file of their own: rewritten in place, whatever else the
        // foreign file held would come back in a form the next read sets aside.
        setAside(path, "is not this program's");
    } else {
        qDebug("File NOT exists: CHECK_CODE = %d", s.checkCode);
    }
    s = defaultSampleDistance();
    writeSettingsFile(path, s);
    return s;
}

AlarmLimits readLimitsFile(const QString& path) {
    IniFile ini(path);
    AlarmLimits l;
    l.checkCode = intOf(ini.value("CheckCode"));
    l.storedProbeIndex = intOf(ini.value("ProbeIndexType"));
    l.bandNumber = intOf(ini.value("BandNumber"));
    if (l.checkCode == settingsMarker) {
        const float fresh = defaultLimits(0, 0, QString()).wbLimit;
        // As usableLimit() has it.
        l.wbLimit = positiveOr(ini, "WbLimit", fresh, largestLimit);
        l.e2Limit = positiveOr(ini, "E2Limit", fresh, largestLimit);
        l.e3Limit = positiveOr(ini, "E3Limit", fresh, largestLimit);
        l.e4Limit = positiveOr(ini, "E4Limit", fresh, largestLimit);
    } else {
        // A foreign file is replaced whole by the probe set-up rule: read as it stands.
        l.wbLimit = floatOf(ini.value("WbLimit"));
        l.e2Limit = floatOf(ini.value("E2Limit"));
        l.e3Limit = floatOf(ini.value("E3Limit"));
        l.e4Limit = floatOf(ini.value("E4Limit"));
    }
    l.wbUnit = ini.value("WbLimitU").toString();
    l.e2Unit = ini.value("E2LimitU").toString();
    l.e3Unit = ini.value("E3LimitU").toString();
    l.e4Unit = ini.value("E4LimitU").toString();
    l.alarmEnabled = ini.value("IsAlarmEnabled").toBool();
    return l;
}

void writeLimitsFile(const QString& path, const AlarmLimits& l) {
    if (l.bandNumber == 0)
        return;
    IniFile ini(path);
    ini.setValue("ProbeIndexType", l.storedProbeIndex);
    ini.setValue("BandNumber", l.bandNumber);
    ini.setValue("WbLimit", l.wbLimit);
    ini.setValue("E2Limit", l.e2Limit);
    ini.setValue("E3Limit", l.e3Limit);
    ini.setValue("E4Limit", l.e4Limit);
    ini.setValue("WbLimitU", l.wbUnit);
    ini.setValue("E2LimitU", l.e2Unit);
    ini.setValue("E3LimitU", l.e3Unit);
    ini.setValue("E4LimitU", l.e4Unit);
    ini.setValue("IsAlarmEnabled", l.alarmEnabled);
    ini.setValue("CheckCode", settingsMarker);
    ini.sync();
}

AlarmLimits defaultLimits(int probeIndex, int bandCount, const QString& unit) {
    AlarmLimits l;
    l.storedProbeIndex = probeIndex;
    l.bandNumber = bandCount;
    l.wbLimit = l.e2Limit = l.e3Limit = l.e4Limit = 200.0f;
    l.wbUnit = l.e2Unit = l.e3Unit = l.e4Unit = unit;
    l.alarmEnabled = false;
    l.checkCode = settingsMarker;
    return l;
}

AlarmLimits loadLimits(const QString& path, int probeIndex, int bandCount, const QString& unit) {
    if (QFileInfo::exists(path)) {
        AlarmLimits l = readLimitsFile(path);
        qDebug("File exists: CHECK_CODE = %d", l.checkCode);
        if (l.checkCode == settingsMarker)
            return l;
        setAside(path, "is not this program's");
    } else {
        qDebug("File NOT exists: CHECK_CODE = %d", 0);
    }
    AlarmLimits l = defaultLimits(probeIndex, bandCount, unit);
    writeLimitsFile(path, l);
    return l;
}

bool usableLimit(float limit) {
    return std::isfinite(limit) && limit > 0.0f && limit <= largestLimit;
}

HomeFolder homeFolderState(const QByteArray& home) {
    if (home.isEmpty())
        return HomeFolder::Unset;
    const QString path = QFile::decodeName(home);
    const QFileInfo folder(path);
    if (!folder.isAbsolute() || !folder.isDir())
        return HomeFolder::NoFolder;
    if (QDir(path).isRoot() || QDir(folder.canonicalFilePath()).isRoot())
        return HomeFolder::Root;
    return HomeFolder::Usable;
}

bool settingsWritable() {
#ifdef Q_OS_WIN
    return true;
#else
    const HomeFolder home = homeFolderState(qgetenv("HOME"));
    if (home == HomeFolder::Usable)
        return true;
    static bool told = false;
    if (!told) {
        told = true;
        const char* why = home == HomeFolder::Unset  ? "HOME is not set"
                          : home == HomeFolder::Root ? "the home folder is the file-system root"
                                                     : "HOME names no existing folder";
        qWarning().nospace() << "no home folder (" << why
                             << "): the settings' defaults are used and no settings are written";
    }
    return false;
#endif
}

QString userSettingsPath() {
    if (!settingsWritable())
        return QString();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (folder.isEmpty())
        return QString();
    // Named as QSettings names an application's own file, so the choices made before are
    // found where they were kept.
    QString organisation = QCoreApplication::organizationName();
    if (organisation.isEmpty())
        organisation = QStringLiteral("Unknown Organization");
    return folder + QLatin1Char('/') + organisation + QLatin1Char('/') +
           QCoreApplication::applicationName() + QStringLiteral(".conf");
}

QVariant userSetting(const QString& key) {
    const QString path = userSettingsPath();
    if (path.isEmpty())
        return QVariant();
    IniFile ini(path);
    return ini.value(key);
}

void setUserSetting(const QString& key, const QVariant& value) {
    const QString path = userSettingsPath();
    if (path.isEmpty())
        return;
    // The folder is made here, unlike the data folder's files: the configuration folder is
    // the system's, and a fresh account may not have the program's folder in it yet.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        qWarning() << "settings file" << path << ": its folder cannot be made";
        return;
    }
    IniFile ini(path);
    ini.setValue(key, value);
    ini.sync();
}

QString shownUnit(const QString& unit) {
    QString shown = unit.left(shownUnitLength + 1);
    for (QChar& c : shown)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    if (shown.size() <= shownUnitLength)
        return shown;
    int keep = shownUnitLength - 1;
    if (shown.at(keep - 1).isHighSurrogate())
        --keep; // never half a character
    return shown.left(keep) + QChar(0x2026);
}

} // namespace kestrova
