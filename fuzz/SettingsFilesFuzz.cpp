// Any bytes as an Init.ini or a limits file, read with the settings readers and loaded by
// the start-up rules: no crash; what is loaded is either the file's values under a valid
// marker or the defaults, and after defaults the file reads back as those defaults.

#include "FuzzChecks.h"

#include "SettingsFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cmath>
#include <cstdint>
#include <cstring>

using namespace kestrova;

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameSettings(const SampleDistanceSetting& a, const SampleDistanceSetting& b) {
    return sameBits(a.sampleDistance, b.sampleDistance) &&
           sameBits(a.userDefinedDistance, b.userDefinedDistance) &&
           a.distanceChoice == b.distanceChoice && a.checkCode == b.checkCode;
}

bool sameLimits(const AlarmLimits& a, const AlarmLimits& b) {
    return a.storedProbeIndex == b.storedProbeIndex && a.bandNumber == b.bandNumber &&
           sameBits(a.wbLimit, b.wbLimit) && sameBits(a.e2Limit, b.e2Limit) &&
           sameBits(a.e3Limit, b.e3Limit) && sameBits(a.e4Limit, b.e4Limit) &&
           a.wbUnit == b.wbUnit && a.e2Unit == b.e2Unit && a.e3Unit == b.e3Unit &&
           a.e4Unit == b.e4Unit && a.alarmEnabled == b.alarmEnabled && a.checkCode == b.checkCode;
}

QTemporaryDir& scratch() {
    static QTemporaryDir dir(QDir::tempPath() + "/kestrova-settings-fuzz-XXXXXX");
    return dir;
}

// A fresh name for every input: QSettings caches a file's contents by its path and size.
QString freshFile(const char* suffix) {
    static std::uint64_t counter = 0;
    return scratch().filePath(QString::number(++counter) + suffix);
}

void writeBytes(const QString& path, const std::uint8_t* data, std::size_t size) {
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly));
    FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
               static_cast<qint64>(size));
}

void checkSampleDistance(const std::uint8_t* data, std::size_t size) {
    const QString path = freshFile("KestrovaInit.ini");
    writeBytes(path, data, size);
    const SampleDistanceSetting read = readSettingsFile(path);
    const SampleDistanceSetting loaded = loadSampleDistanceSettings(path);
    FUZZ_CHECK(loaded.checkCode == settingsMarker);
    // Whatever the file holds, what is loaded can be used: the reader replaces the rest.
    const auto usable = [](float x) { return std::isfinite(x) && x > 0.0f; };
    FUZZ_CHECK(usable(loaded.sampleDistance) && usable(loaded.userDefinedDistance));
    FUZZ_CHECK(loaded.distanceChoice >= 0 && loaded.distanceChoice <= 2);
    if (read.checkCode == settingsMarker) {
        FUZZ_CHECK(sameSettings(loaded, read));
    } else {
        FUZZ_CHECK(sameSettings(loaded, defaultSampleDistance()));
        FUZZ_CHECK(sameSettings(readSettingsFile(path), defaultSampleDistance()));
    }
    QFile::remove(path);
}

void checkLimits(const std::uint8_t* data, std::size_t size) {
    const QString path = freshFile("_limits.dat");
    writeBytes(path, data, size);
    const AlarmLimits read = readLimitsFile(path);
    const AlarmLimits loaded = loadLimits(path, 4, 4, "V/m");
    FUZZ_CHECK(loaded.checkCode == settingsMarker);
    for (float limit : {loaded.wbLimit, loaded.e2Limit, loaded.e3Limit, loaded.e4Limit})
        FUZZ_CHECK(std::isfinite(limit) && limit > 0.0f);
    if (read.checkCode == settingsMarker) {
        FUZZ_CHECK(sameLimits(loaded, read));
    } else {
        FUZZ_CHECK(sameLimits(loaded, defaultLimits(4, 4, "V/m")));
        FUZZ_CHECK(sameLimits(readLimitsFile(path), defaultLimits(4, 4, "V/m")));
    }
    QFile::remove(path);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qInstallMessageHandler(quiet);
    FUZZ_CHECK(scratch().isValid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkSampleDistance(data, size);
    checkLimits(data, size);
    return 0;
}
