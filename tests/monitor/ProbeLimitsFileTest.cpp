#include "ProbeLimitsFile.h"
#include "FileBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using namespace kestrova;
using kestrova::test::TempDir;

namespace {

QString folderOf(const TempDir& dir) {
    return QString::fromStdString(dir.path().string());
}

} // namespace

// The file is named after the probe model that the supported probes give the index, and
// an index outside them names no file and writes none.
TEST(ProbeLimitsFileTest, NamedAfterTheSupportedProbe) {
    TempDir dir;
    const QString folder = folderOf(dir);
    EXPECT_EQ(ProbeLimitsFile(folder, 4).path(), folder + "/EZ-4K-72_limits.dat");
    EXPECT_EQ(ProbeLimitsFile(folder, 2).path(), folder + "/EZ-1K-73_limits.dat");
    for (const int outside : {-1, 9}) {
        const ProbeLimitsFile none(folder, outside);
        EXPECT_FALSE(none.isValid()) << outside;
        none.write(defaultLimits(4, 4, "V/m"));
        EXPECT_EQ(none.load(4, "V/m").bandNumber, 0) << outside;
    }
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::Files | QDir::Hidden)) << "nothing written";
}

// Setting a probe up writes its defaults when it has no file; looking at a survey never
// writes; what was written is what both read back.
TEST(ProbeLimitsFileTest, LoadWritesDefaultsAndReadLeavesTheFolderAlone) {
    TempDir dir;
    const ProbeLimitsFile file(folderOf(dir), 4);
    const AlarmLimits defaults = file.read(4, "V/m");
    EXPECT_EQ(defaults.wbLimit, defaultLimits(4, 4, "V/m").wbLimit);
    EXPECT_FALSE(QFileInfo::exists(file.path())) << "reading wrote the defaults";

    AlarmLimits loaded = file.load(4, "V/m");
    ASSERT_TRUE(QFileInfo::exists(file.path()));
    EXPECT_EQ(loaded.bandNumber, 4);
    loaded.wbLimit = 1.5f;
    loaded.alarmEnabled = true;
    file.write(loaded);
    EXPECT_EQ(file.read(4, "V/m").wbLimit, 1.5f);
    EXPECT_EQ(file.load(4, "V/m").wbLimit, 1.5f);
    EXPECT_TRUE(file.load(4, "V/m").alarmEnabled);
}

// A band number no probe has reads as the connected probe's band count, so its bands show
// their values; a usable one stays as the file has it.
TEST(ProbeLimitsFileTest, UnusableBandNumberReadsAsTheProbesBandCount) {
    const struct {
        int stored;
        int expected;
    } cases[] = {{0, 3}, {5, 3}, {-2, 3}, {1, 1}, {4, 4}};
    for (const auto& c : cases) {
        TempDir dir;
        const ProbeLimitsFile file(folderOf(dir), 4);
        test::writeFile(file.path().toStdString(),
                        "[General]\nBandNumber=" + std::to_string(c.stored) +
                            "\nWbLimit=2\nE2Limit=2\nE3Limit=2\nE4Limit=2\nCheckCode=3569\n");
        EXPECT_EQ(file.load(3, "V/m").bandNumber, c.expected) << "stored " << c.stored;
    }
}
