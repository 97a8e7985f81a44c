#include "SettingsFiles.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace kestrova {

namespace {

// QSettings matches INI keys by case on Unix only; the files are meant to be read the
// same everywhere, so keys are matched here without regard to case.
class IniFile {
public:
    explicit IniFile(const QString& path)
        : settings_((clearAbandonedLock(path), path), QSettings::IniFormat) {}

    QVariant value(const QString& key) {
        const QString stored = storedKey(key);
        return stored.isEmpty() ? QVariant() : settings_.value(stored);
    }
    // Replaces any spelling of the key by this one.
    void setValue(const QString& key, const QVariant& value) {
        for (const QString& k : settings_.allKeys())
            if (k != key && k.compare(key, Qt::CaseInsensitive) == 0)
                settings_.remove(k);
        settings_.setValue(key, value);
    }
    void sync() { settings_.sync(); }

private:
    QString storedKey(const QString& key) {
        if (settings_.contains(key))
            return key;
        for (const QString& k : settings_.allKeys())
            if (k.compare(key, Qt::CaseInsensitive) == 0)
                return k;
        return QString();
    }

    QSettings settings_;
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

} // namespace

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
    s.sampleDistance = floatOf(ini.value("SampleDistance"));
    s.userDefinedDistance = floatOf(ini.value("userDefineSD"));
    s.distanceChoice = intOf(ini.value("whichDistance"));
    s.checkCode = intOf(ini.value("CheckCode"));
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
    l.storedProbeIndex = intOf(ini.value("ProbeIndexType"));
    l.bandNumber = intOf(ini.value("BandNumber"));
    l.wbLimit = floatOf(ini.value("WbLimit"));
    l.e2Limit = floatOf(ini.value("E2Limit"));
    l.e3Limit = floatOf(ini.value("E3Limit"));
    l.e4Limit = floatOf(ini.value("E4Limit"));
    l.wbUnit = ini.value("WbLimitU").toString();
    l.e2Unit = ini.value("E2LimitU").toString();
    l.e3Unit = ini.value("E3LimitU").toString();
    l.e4Unit = ini.value("E4LimitU").toString();
    l.alarmEnabled = ini.value("IsAlarmEnabled").toBool();
    l.checkCode = intOf(ini.value("CheckCode"));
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
    } else {
        qDebug("File NOT exists: CHECK_CODE = %d", 0);
    }
    AlarmLimits l = defaultLimits(probeIndex, bandCount, unit);
    writeLimitsFile(path, l);
    return l;
}

} // namespace kestrova
