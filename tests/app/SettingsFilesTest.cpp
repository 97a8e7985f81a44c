#include "SettingsFiles.h"
#include "FileBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

using namespace kestrova;
using kestrova::test::readFile;
using kestrova::test::TempDir;
using kestrova::test::writeFile;

namespace {

QString pathIn(const TempDir& dir, const char* name) {
    return QString::fromStdString(dir.file(name));
}

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(SettingsFiles, FirstStartWritesTheDefaults) {
    TempDir dir;
    const QString path = pathIn(dir, "KestrovaInit.ini");
    SampleDistanceSetting s = loadSampleDistanceSettings(path);
    EXPECT_EQ(s.sampleDistance, 5.0f);
    EXPECT_EQ(s.userDefinedDistance, 7.5f);
    EXPECT_EQ(s.distanceChoice, 0);
    EXPECT_EQ(s.checkCode, settingsMarker);

    const std::string text = readFile(path.toStdString());
    EXPECT_NE(text.find("[General]"), std::string::npos);
    EXPECT_NE(text.find("CheckCode=3569"), std::string::npos);
    EXPECT_NE(text.find("SampleDistance=@Variant("), std::string::npos)
        << "floats are stored as the settings class stores a float:\n"
        << text;
    SampleDistanceSetting back = readSettingsFile(path);
    EXPECT_EQ(back.sampleDistance, 5.0f);
    EXPECT_EQ(back.userDefinedDistance, 7.5f);
}

TEST(SettingsFiles, ForeignMarkerIsReplacedByDefaults) {
    TempDir dir;
    const QString path = pathIn(dir, "KestrovaInit.ini");
    writeFile(path.toStdString(),
              "[General]\nSampleDistance=12\nuserDefineSD=9.5\nwhichDistance=2\nCheckCode=12\n");
    SampleDistanceSetting s = loadSampleDistanceSettings(path);
    EXPECT_EQ(s.userDefinedDistance, 7.5f) << "the user-defined distance of a foreign file is lost";
    EXPECT_EQ(readSettingsFile(path).checkCode, settingsMarker);

    // Without any marker too.
    writeFile(path.toStdString(), "[General]\nSampleDistance=12\n");
    EXPECT_EQ(loadSampleDistanceSettings(path).sampleDistance, 5.0f);
}

TEST(SettingsFiles, KeysMatchWithoutRegardToCaseAndPlainDecimalsRead) {
    TempDir dir;
    const QString path = pathIn(dir, "KestrovaInit.ini");
    writeFile(path.toStdString(), "[General]\nsampledistance=12.5\nUSERDEFINESD=abc\n"
                                  "WhichDistance=2\ncheckcode=3569\n");
    SampleDistanceSetting s = loadSampleDistanceSettings(path);
    EXPECT_EQ(s.checkCode, settingsMarker) << "CheckCode is found as checkcode";
    EXPECT_EQ(s.sampleDistance, 12.5f);
    EXPECT_EQ(s.userDefinedDistance, 0.0f) << "text that does not convert reads as 0";
    EXPECT_EQ(s.distanceChoice, 2);

    // Writing replaces the other spellings instead of adding a second key.
    writeSettingsFile(path, s);
    const std::string text = readFile(path.toStdString());
    EXPECT_EQ(countOf(text, "CheckCode="), 1) << text;
    EXPECT_EQ(countOf(text, "checkcode="), 0) << text;
    EXPECT_EQ(countOf(text, "SampleDistance="), 1) << text;
    EXPECT_EQ(readSettingsFile(path).sampleDistance, 12.5f);
}

TEST(SettingsFiles, NewProbeGetsDefaultLimitsWithItsUnit) {
    TempDir dir;
    const QString path = pathIn(dir, "EZ-4K-72_limits.dat");
    AlarmLimits l = loadLimits(path, 4, 4, "V/m");
    EXPECT_EQ(l.storedProbeIndex, 4);
    EXPECT_EQ(l.bandNumber, 4);
    for (float limit : {l.wbLimit, l.e2Limit, l.e3Limit, l.e4Limit})
        EXPECT_EQ(limit, 200.0f);
    for (const QString& unit : {l.wbUnit, l.e2Unit, l.e3Unit, l.e4Unit})
        EXPECT_EQ(unit, "V/m");
    EXPECT_FALSE(l.alarmEnabled);

    AlarmLimits back = readLimitsFile(path);
    EXPECT_EQ(back.checkCode, settingsMarker);
    EXPECT_EQ(back.e3Limit, 200.0f);
    EXPECT_EQ(back.e4Unit, "V/m");
    EXPECT_FALSE(back.alarmEnabled);
}

TEST(SettingsFiles, LimitsFileRules) {
    TempDir dir;
    const QString path = pathIn(dir, "HZ-1K-71_limits.dat");

    // Hand-edited plain decimal with a valid marker: used as written.
    writeFile(path.toStdString(), "[General]\nBandNumber=1\nWbLimit=12.5\nWbLimitU=A/m\n"
                                  "IsAlarmEnabled=true\nCheckCode=3569\n");
    AlarmLimits edited = loadLimits(path, 5, 1, "uT");
    EXPECT_EQ(edited.wbLimit, 12.5f);
    EXPECT_EQ(edited.wbUnit, "A/m");
    EXPECT_TRUE(edited.alarmEnabled);

    // No marker: the values are discarded and defaults written with the probe's unit.
    writeFile(path.toStdString(), "[General]\nBandNumber=1\nWbLimit=12.5\n");
    AlarmLimits fresh = loadLimits(path, 5, 1, "uT");
    EXPECT_EQ(fresh.wbLimit, 200.0f);
    EXPECT_EQ(readLimitsFile(path).wbUnit, "uT");

    // Nothing set up yet: nothing written.
    const QString unset = pathIn(dir, "unset_limits.dat");
    writeLimitsFile(unset, AlarmLimits{});
    EXPECT_FALSE(QFileInfo::exists(unset));
}

TEST(SettingsFiles, UnreadableFileReadsAsEmptyAndGetsDefaults) {
    TempDir dir;
    const QString path = pathIn(dir, "folder");
    std::filesystem::create_directory(path.toStdString());
    SampleDistanceSetting s = loadSampleDistanceSettings(path);
    EXPECT_EQ(s.sampleDistance, 5.0f) << "an unreadable file counts as a foreign one";
    EXPECT_EQ(readSettingsFile(path).checkCode, 0);
}

TEST(SettingsFiles, DistanceChoiceSaveLeavesTheChoiceKeyAlone) {
    TempDir dir;
    const QString path = pathIn(dir, "KestrovaInit.ini");
    writeFile(path.toStdString(), "[General]\nsampledistance=5\nuserDefineSD=7.5\n"
                                  "whichDistance=0\nCHECKCODE=12\n");
    SampleDistanceSetting s;
    s.sampleDistance = 12.5f;
    s.userDefinedDistance = 12.5f;
    s.distanceChoice = 2;
    writeSampleDistanceChoice(path, s);

    const std::string text = readFile(path.toStdString());
    EXPECT_EQ(countOf(text, "SampleDistance="), 1) << text;
    EXPECT_EQ(countOf(text, "sampledistance="), 0) << text;
    EXPECT_EQ(countOf(text, "CheckCode=3569"), 1) << text;
    EXPECT_EQ(countOf(text, "CHECKCODE="), 0) << text;
    SampleDistanceSetting back = readSettingsFile(path);
    EXPECT_EQ(back.sampleDistance, 12.5f);
    EXPECT_EQ(back.userDefinedDistance, 12.5f);
    EXPECT_EQ(back.distanceChoice, 0) << "the choice is saved at program close only";
    EXPECT_EQ(back.checkCode, settingsMarker);

    // A missing file gets the three keys and no choice at all.
    const QString fresh = pathIn(dir, "fresh.ini");
    writeSampleDistanceChoice(fresh, s);
    EXPECT_EQ(readFile(fresh.toStdString()).find("whichDistance"), std::string::npos);
    EXPECT_EQ(readSettingsFile(fresh).checkCode, settingsMarker);
}

TEST(SettingsFiles, OnlyAnAbandonedEmptyLockIsCleared) {
    struct Case {
        const char* what;
        std::string content;
        int ageSeconds;
        bool removed;
    };
    for (const Case& c : {Case{"empty and old: left by a kill", "", 5, true},
                          Case{"empty and new: being written", "", 0, false},
                          Case{"with an owner: QLockFile decides", "4242\nkestrova\nhost\n", 5,
                               false}}) {
        TempDir dir;
        const QString path = pathIn(dir, "KestrovaInit.ini");
        const std::string lock = path.toStdString() + ".lock";
        writeFile(lock, c.content);
        QFile file(QString::fromStdString(lock));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTime().addSecs(-c.ageSeconds),
                         QFileDevice::FileModificationTime);
        file.close();
        clearAbandonedLock(path);
        EXPECT_EQ(!QFileInfo::exists(QString::fromStdString(lock)), c.removed) << c.what;
    }
}

// QSettings reads "@Variant(...)" with QDataStream, which believes the lengths it finds: a
// damaged file naming a list type used to end the program when it was read.
TEST(SettingsFiles, DamagedStoredValuesAreSetAsideNotRead) {
    struct Case {
        const char* what;
        std::string text;
        bool setAside;
    };
    const std::string marker = "CheckCode=3569\n";
    for (const Case& c : {
             // Found by fuzzing: type 0x000a6365 ("\0\nce"), then garbage.
             Case{"unknown type", "[General]\nSampleDistance=@Variant(\\0\\0\\0\\x92@\\xa0\\0\\0)\n"
                                  "userDefineSD=@Variant(\\0\\nce=0h\n" + marker, true},
             // A string list (Qt 4 type 11) claiming 0xffffffff entries.
             Case{"huge list", "[General]\nSampleDistance=@Variant(\\0\\0\\0\\v\\xff\\xff\\xff\\xff)\n" +
                                   marker, true},
             Case{"quoted", "[General]\nSampleDistance=\"@Variant(\\0\\0\\0\\v\\xff\\xff\\xff\\xff)\"\n" +
                                marker, true},
             Case{"raw high byte in the type", "[General]\nSampleDistance=@Variant(\\0\\0\\0\xc2\x87)\n" +
                                                   marker, true},
             // What the program writes: a float (Qt 4 type 135) and plain text.
             Case{"float", "[General]\nSampleDistance=@Variant(\\0\\0\\0\\x87@\\xa0\\0\\0)\n" + marker,
                  false},
             Case{"plain numbers", "[General]\nSampleDistance=12.5\nDistanceChoice=2\n" + marker,
                  false},
             Case{"too short to name a type", "[General]\nSampleDistance=@Variant(\\0)\n" + marker,
                  false},
             // "\x" before a non-hex character stands for nothing: the type is 0x00000050
             // (found by fuzzing).
             Case{"empty hex escape", "[General]\nSampleDistance=@Variant(\\0\\0\\0\\xP)\n" +
                                          marker, true},
             // A list's later element is read as a variant too.
             Case{"list element", "[General]\nSampleDistance=5, @Variant(\\0\\0\\0\\v\\xff)\n" +
                                      marker, true},
             // Text that only mentions a variant is text: QSettings wrote this itself when it
             // kept a foreign section of a file (found by fuzzing).
             Case{"text mentioning a variant",
                  "[General]\nSampleDistance=@String(@Variant(\\0\\0\\0\\xff\\xff))\n"
                  "Other=\"x @Variant(\\0\\0\\0\\v)\"\n" + marker,
                  false},
         }) {
        TempDir dir;
        const QString path = pathIn(dir, "KestrovaInit.ini");
        writeFile(path.toStdString(), c.text);
        const SampleDistanceSetting s = readSettingsFile(path);
        EXPECT_EQ(QFileInfo::exists(path + ".bad"), c.setAside) << c.what;
        if (c.setAside) {
            EXPECT_EQ(readFile(path.toStdString() + ".bad"), c.text) << c.what << ": kept as it was";
            EXPECT_EQ(s.checkCode, 0) << c.what;
            // The start-up rule then writes the defaults.
            EXPECT_EQ(loadSampleDistanceSettings(path).sampleDistance, 5.0f) << c.what;
        } else {
            EXPECT_EQ(s.checkCode, settingsMarker) << c.what;
        }
    }
}

TEST(SettingsFiles, WhatTheProgramWritesIsNeverSetAside) {
    TempDir dir;
    const QString settings = pathIn(dir, "KestrovaInit.ini");
    SampleDistanceSetting s = defaultSampleDistance();
    s.userDefinedDistance = 12.5f;
    writeSettingsFile(settings, s);
    const QString limitsPath = pathIn(dir, "EZ-4K-72_limits.dat");
    AlarmLimits limits = defaultLimits(0, 4, "V/m");
    limits.bandNumber = 4;
    limits.wbLimit = 1.25f;
    writeLimitsFile(limitsPath, limits);

    EXPECT_EQ(readSettingsFile(settings).userDefinedDistance, 12.5f);
    EXPECT_EQ(readLimitsFile(limitsPath).wbLimit, 1.25f);
    EXPECT_FALSE(QFileInfo::exists(settings + ".bad"));
    EXPECT_FALSE(QFileInfo::exists(limitsPath + ".bad"));
}
