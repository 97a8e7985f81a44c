#include "SettingsFiles.h"
#include "FileBytes.h"
#include "HangGuard.h"
#include "Languages.h"
#include "TempDir.h"
#include "window/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

using namespace kestrova;
using kestrova::test::HangGuard;
using kestrova::test::makeFifo;
using kestrova::test::readFile;
using kestrova::test::TempDir;
using kestrova::test::writeFile;

namespace {

QString pathIn(const TempDir& dir, const char* name) {
    return QString::fromStdString(dir.file(name));
}

// The settings are written only under a usable home folder: these tests run under a
// temporary one, whatever HOME the machine gives them.
class TemporaryHome : public ::testing::Environment {
public:
    void SetUp() override {
        home = std::make_unique<TempDir>();
        qputenv("HOME", QFile::encodeName(QString::fromStdString(home->path().string())));
    }
    void TearDown() override { home.reset(); }

private:
    std::unique_ptr<TempDir> home;
};

[[maybe_unused]] ::testing::Environment* const temporaryHome =
    ::testing::AddGlobalTestEnvironment(new TemporaryHome);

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
    EXPECT_EQ(s.userDefinedDistance, 7.5f) << "text that does not convert reads as a new file's";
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

// Opening a FIFO waits for a writer and reading /dev/zero never ends: an entry that is no
// regular file is set aside unopened, and the defaults are written as a regular file.
TEST(SettingsFiles, EntriesThatAreNoRegularFileAreSetAsideUnopened) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        fs::file_type kept; // what "<file>.bad" then is
    };
    const Case cases[] = {
        {"FIFO", [](const std::string& p) { ASSERT_TRUE(makeFifo(p)); }, fs::file_type::fifo},
        {"folder",
         [](const std::string& p) {
             fs::create_directory(p);
             writeFile(p + "/inside", "kept");
         },
         fs::file_type::directory},
        {"link to a FIFO",
         [](const std::string& p) {
             ASSERT_TRUE(makeFifo(p + ".target"));
             fs::create_symlink(p + ".target", p);
         },
         fs::file_type::symlink},
        {"link to a device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
         fs::file_type::symlink},
        {"dangling link", [](const std::string& p) { fs::create_symlink(p + ".gone", p); },
         fs::file_type::symlink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string settings = dir.file("KestrovaInit.ini");
        const std::string limits = dir.file("EZ-4K-72_limits.dat");
        c.make(settings);
        c.make(limits);
        SampleDistanceSetting s;
        AlarmLimits l;
        {
            HangGuard guard(std::string("loading the settings files over a ") + c.what);
            s = loadSampleDistanceSettings(QString::fromStdString(settings));
            l = loadLimits(QString::fromStdString(limits), 4, 4, "V/m");
        }
        EXPECT_EQ(s.sampleDistance, 5.0f);
        EXPECT_EQ(l.wbLimit, 200.0f);
        for (const std::string& path : {settings, limits}) {
            EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::regular) << path;
            EXPECT_EQ(fs::symlink_status(path + ".bad").type(), c.kept) << path;
        }
        EXPECT_EQ(readSettingsFile(QString::fromStdString(settings)).checkCode, settingsMarker);
        EXPECT_EQ(readLimitsFile(QString::fromStdString(limits)).e4Unit, "V/m");
    }
}

TEST(SettingsFiles, EntryThatCannotBeSetAsideIsLeftUnopened) {
    namespace fs = std::filesystem;
    TempDir dir;
    const std::string path = dir.file("KestrovaInit.ini");
    // A folder with content where an earlier one with content was set aside: it cannot be
    // moved nor removed, so it stays, and the program goes on with the defaults in memory.
    for (const std::string& folder : {path, path + ".bad"}) {
        fs::create_directory(folder);
        writeFile(folder + "/inside", "kept");
    }
    const SampleDistanceSetting s = loadSampleDistanceSettings(QString::fromStdString(path));
    EXPECT_EQ(s.sampleDistance, 5.0f);
    EXPECT_EQ(s.checkCode, settingsMarker);
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(readFile(path + "/inside"), "kept");
    EXPECT_EQ(readFile(path + ".bad/inside"), "kept");
}

// The data folder is made, or refused, in one place: a settings file whose folder is
// missing is not written (QSettings would make the folders), and reads as missing.
TEST(SettingsFiles, NothingIsWrittenIntoAMissingFolder) {
    TempDir dir;
    const QString folder = QString::fromStdString(dir.file("missing/Tavrinlab/Kestrova"));
    const SampleDistanceSetting s = loadSampleDistanceSettings(folder + "/KestrovaInit.ini");
    EXPECT_EQ(s.sampleDistance, 5.0f);
    writeLimitsFile(folder + "/EZ-4K-72_limits.dat", defaultLimits(4, 4, "V/m"));
    EXPECT_EQ(loadLimits(folder + "/EZ-4K-72_limits.dat", 4, 4, "V/m").wbLimit, 200.0f);
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

// A link to a regular file is that file: read through, never set aside.
TEST(SettingsFiles, LinkToARegularFileIsRead) {
    namespace fs = std::filesystem;
    TempDir dir;
    const std::string path = dir.file("KestrovaInit.ini");
    writeFile(dir.file("real.ini"), "[General]\nSampleDistance=12.5\nuserDefineSD=12.5\n"
                                    "whichDistance=2\nCheckCode=3569\n");
    fs::create_symlink(dir.file("real.ini"), path);
    const SampleDistanceSetting s = loadSampleDistanceSettings(QString::fromStdString(path));
    EXPECT_EQ(s.sampleDistance, 12.5f);
    EXPECT_EQ(s.distanceChoice, 2);
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_FALSE(fs::exists(path + ".bad"));
}

// Values a valid file holds that no check could compare against read as a new file's, so
// the speed warning and the alarms work; the file itself is not rewritten for it.
TEST(SettingsFiles, UnusableDistancesReadAsANewFilesValues) {
    struct Case {
        const char* what;
        std::string keys;
        float sampleDistance, userDefined;
        int choice;
    };
    for (const Case& c : {
             Case{"all usable, as typed by hand",
                  "SampleDistance=12.5\nuserDefineSD=12.5\n"
                  "whichDistance=2\n",
                  12.5f, 12.5f, 2},
             Case{"nan distance", "SampleDistance=nan\nuserDefineSD=9\nwhichDistance=0\n", 5.0f,
                  9.0f, 0},
             Case{"distance 0: the choice follows the default distance",
                  "SampleDistance=0\nuserDefineSD=9\nwhichDistance=2\n", 5.0f, 9.0f, 0},
             Case{"negative and infinite",
                  "SampleDistance=-5\nuserDefineSD=inf\n"
                  "whichDistance=0\n",
                  5.0f, 7.5f, 0},
             Case{"missing distances", "whichDistance=1\n", 5.0f, 7.5f, 0},
             Case{"user value 0 beside a fixed choice",
                  "SampleDistance=10\nuserDefineSD=0\n"
                  "whichDistance=1\n",
                  10.0f, 7.5f, 1},
             // A choice outside 0 to 2 becomes the one the distance in use matches.
             Case{"choice 7 at 10", "SampleDistance=10\nuserDefineSD=7.5\nwhichDistance=7\n", 10.0f,
                  7.5f, 1},
             Case{"choice -1 at 5", "SampleDistance=5\nuserDefineSD=9\nwhichDistance=-1\n", 5.0f,
                  9.0f, 0},
             Case{"choice 3 at 12.5",
                  "SampleDistance=12.5\nuserDefineSD=7.5\n"
                  "whichDistance=3\n",
                  12.5f, 12.5f, 2},
         }) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("KestrovaInit.ini");
        const std::string text = "[General]\n" + c.keys + "CheckCode=3569\n";
        writeFile(path, text);
        const SampleDistanceSetting s = loadSampleDistanceSettings(QString::fromStdString(path));
        EXPECT_EQ(s.sampleDistance, c.sampleDistance);
        EXPECT_EQ(s.userDefinedDistance, c.userDefined);
        EXPECT_EQ(s.distanceChoice, c.choice);
        EXPECT_EQ(s.checkCode, settingsMarker);
        EXPECT_EQ(readFile(path), text) << "the user's file is left as it is";
    }
}

// The band number is read as it stands: the window replaces one outside 1 to 4 with the
// connected probe's band count.
TEST(SettingsFiles, UnusableLimitsReadAsANewFilesValues) {
    struct Case {
        const char* what;
        std::string keys;
        int bandNumber;
        float wb, e2;
    };
    for (const Case& c : {
             Case{"all usable", "BandNumber=4\nWbLimit=12.5\nE2Limit=0.25\n", 4, 12.5f, 0.25f},
             Case{"nan and 0", "BandNumber=4\nWbLimit=nan\nE2Limit=0\n", 4, 200.0f, 200.0f},
             Case{"negative and infinite", "BandNumber=4\nWbLimit=-1\nE2Limit=-inf\n", 4, 200.0f,
                  200.0f},
             Case{"text and missing", "BandNumber=4\nWbLimit=high\n", 4, 200.0f, 200.0f},
             Case{"band number -7", "BandNumber=-7\nWbLimit=3\nE2Limit=3\n", -7, 3.0f, 3.0f},
             // The limits dialog shows four digits before the point: 1e30 would need 31.
             Case{"the largest and just above it",
                  "BandNumber=4\nWbLimit=9999.999\nE2Limit=10000\n", 4, 9999.999f, 200.0f},
             Case{"far above the largest", "BandNumber=4\nWbLimit=1e30\nE2Limit=3.4e38\n", 4,
                  200.0f, 200.0f},
         }) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("EZ-4K-72_limits.dat");
        const std::string text =
            "[General]\n" + c.keys + "E3Limit=1\nE4Limit=1\nWbLimitU=A/m\nCheckCode=3569\n";
        writeFile(path, text);
        const AlarmLimits l = loadLimits(QString::fromStdString(path), 4, 4, "V/m");
        EXPECT_EQ(l.bandNumber, c.bandNumber);
        EXPECT_EQ(l.wbLimit, c.wb);
        EXPECT_EQ(l.e2Limit, c.e2);
        EXPECT_EQ(l.e3Limit, 1.0f);
        EXPECT_EQ(l.wbUnit, "A/m");
        EXPECT_EQ(readLimitsFile(QString::fromStdString(path)).e2Limit, c.e2)
            << "reading and loading agree";
        EXPECT_EQ(readFile(path), text) << "the user's file is left as it is";
    }
}

TEST(SettingsFiles, UnitsAreShownShortAndOnOneLine) {
    struct Case {
        QString unit, shown;
    };
    const QString sixteen = "abcdefghijklmnop";
    for (const Case& c : {
             Case{"V/m", "V/m"},
             Case{"<b>X</b>", "<b>X</b>"}, // the labels take it as plain text
             Case{sixteen, sixteen},
             Case{sixteen + "q", "abcdefghijklmno" + QString(QChar(0x2026))},
             Case{QString(5000, 'W'), QString(15, 'W') + QChar(0x2026)},
             Case{"V/m\n<br>\tx", "V/m <br> x"},
             // A character outside the basic plane is never cut in half.
             Case{QString(14, 'a') + QString::fromUtf8("\xF0\x9D\x90\x80") + "bc",
                  QString(14, 'a') + QChar(0x2026)},
         }) {
        const QString shown = shownUnit(c.unit);
        EXPECT_EQ(shown, c.shown) << c.unit.left(40).toStdString();
        EXPECT_LE(shown.size(), shownUnitLength);
    }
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
    for (const Case& c :
         {Case{"empty and old: left by a kill", "", 5, true},
          Case{"empty and new: being written", "", 0, false},
          Case{"with an owner: QLockFile decides", "4242\nkestrova\nhost\n", 5, false}}) {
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
             Case{"unknown type",
                  "[General]\nSampleDistance=@Variant(\\0\\0\\0\\x92@\\xa0\\0\\0)\n"
                  "userDefineSD=@Variant(\\0\\nce=0h\n" +
                      marker,
                  true},
             // A string list (Qt 4 type 11) claiming 0xffffffff entries.
             Case{"huge list",
                  "[General]\nSampleDistance=@Variant(\\0\\0\\0\\v\\xff\\xff\\xff\\xff)\n" + marker,
                  true},
             Case{"quoted",
                  "[General]\nSampleDistance=\"@Variant(\\0\\0\\0\\v\\xff\\xff\\xff\\xff)\"\n" +
                      marker,
                  true},
             Case{"raw high byte in the type",
                  "[General]\nSampleDistance=@Variant(\\0\\0\\0\xc2\x87)\n" + marker, true},
             // Raw NUL bytes behind a backslash: the INI reader saw another type than a
             // reading of the escapes would (found by fuzzing).
             Case{"raw control bytes in a variant",
                  std::string("[General]\nSampleDistance=@Variant(\\\0\0\0\0001)\n", 42) + marker,
                  true},
             // What the program writes: a float (Qt 4 type 135) and plain text.
             Case{"float",
                  "[General]\nSampleDistance=@Variant(\\0\\0\\0\\x87@\\xa0\\0\\0)\n" + marker,
                  false},
             Case{"plain numbers", "[General]\nSampleDistance=12.5\nDistanceChoice=2\n" + marker,
                  false},
             Case{"too short to name a type", "[General]\nSampleDistance=@Variant(\\0)\n" + marker,
                  false},
             // "\x" before a non-hex character stands for nothing: the type is 0x00000050
             // (found by fuzzing).
             Case{"empty hex escape",
                  "[General]\nSampleDistance=@Variant(\\0\\0\\0\\xP)\n" + marker, true},
             // A list's later element is read as a variant too.
             Case{"list element",
                  "[General]\nSampleDistance=5, @Variant(\\0\\0\\0\\v\\xff)\n" + marker, true},
             // Text that only mentions a variant is text: QSettings wrote this itself when it
             // kept a foreign section of a file (found by fuzzing).
             Case{"text mentioning a variant",
                  "[General]\nSampleDistance=@String(@Variant(\\0\\0\\0\\xff\\xff))\n"
                  "Other=\"x @Variant(\\0\\0\\0\\v)\"\n" +
                      marker,
                  false},
         }) {
        TempDir dir;
        const QString path = pathIn(dir, "KestrovaInit.ini");
        writeFile(path.toStdString(), c.text);
        const SampleDistanceSetting s = readSettingsFile(path);
        EXPECT_EQ(QFileInfo::exists(path + ".bad"), c.setAside) << c.what;
        if (c.setAside) {
            EXPECT_EQ(readFile(path.toStdString() + ".bad"), c.text)
                << c.what << ": kept as it was";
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

namespace {

// A temporary HOME with its configuration folder, and the program's names, as the program
// runs; the environment and names are put back afterwards.
class UserSettings : public ::testing::Test {
protected:
    void SetUp() override {
        savedHome = qgetenv("HOME");
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        savedOrganisation = QCoreApplication::organizationName();
        savedApplication = QCoreApplication::applicationName();
        qputenv("HOME", QFile::encodeName(QString::fromStdString(home.path().string())));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(QString::fromStdString(home.file(".config"))));
        QCoreApplication::setOrganizationName(QStringLiteral("Tavrin-VQ"));
        QCoreApplication::setApplicationName(QStringLiteral("Kestrova"));
    }
    void TearDown() override {
        qputenv("HOME", savedHome);
        qputenv("XDG_CONFIG_HOME", savedConfig);
        QCoreApplication::setOrganizationName(savedOrganisation);
        QCoreApplication::setApplicationName(savedApplication);
    }

    std::string settingsFile() const { return home.file(".config/Tavrin-VQ/Kestrova.conf"); }

    TempDir home;
    QByteArray savedHome, savedConfig;
    QString savedOrganisation, savedApplication;
};

} // namespace

// The map's choices stay where the program kept them before: the file QSettings names for
// the application, in the same INI form both ways, keys matched without regard to case.
TEST_F(UserSettings, KeptWhereTheSettingsClassKeepsThem) {
    EXPECT_EQ(userSettingsPath().toStdString(), settingsFile());
    EXPECT_EQ(userSettingsPath(), QSettings().fileName());

    EXPECT_FALSE(userSetting("map/baseMap").isValid());
    setUserSetting("map/baseMap", QStringLiteral("/maps/town.mbtiles"));
    setUserSetting("map/shown", false);
    EXPECT_EQ(userSetting("map/baseMap").toString(), "/maps/town.mbtiles");
    EXPECT_FALSE(userSetting("map/shown").toBool());
    {
        QSettings asBefore;
        EXPECT_EQ(asBefore.value("map/baseMap").toString(), "/maps/town.mbtiles");
    }

    writeFile(settingsFile(), "[Map]\nBaseMap=none\nSHOWN=true\n");
    EXPECT_EQ(userSetting("map/baseMap").toString(), "none");
    EXPECT_TRUE(userSetting("map/shown").toBool());
}

// Whatever is in the settings file's place, reading and writing come back at once: an
// entry that is no regular file is set aside as in the data folder and the choice then
// written into a regular file; an unreadable one reads as missing.
TEST_F(UserSettings, EntriesOfEveryKindNeverHoldTheProgram) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        bool setAside; // kept as "<file>.bad", a regular file written in its place
    };
    const Case cases[] = {
        {"regular file", [](const std::string& p) { writeFile(p, "[General]\nother=1\n"); }, false},
        {"FIFO", [](const std::string& p) { ASSERT_TRUE(makeFifo(p)); }, true},
        {"folder", [](const std::string& p) { fs::create_directory(p); }, true},
        {"link to a FIFO",
         [](const std::string& p) {
             ASSERT_TRUE(makeFifo(p + ".target"));
             fs::create_symlink(p + ".target", p);
         },
         true},
        {"link to a device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
         true},
        {"dangling link", [](const std::string& p) { fs::create_symlink(p + ".gone", p); }, true},
        {"link to itself", [](const std::string& p) { fs::create_symlink(p, p); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = settingsFile();
        fs::remove_all(home.file(".config"));
        fs::create_directories(fs::path(path).parent_path());
        c.make(path);
        QVariant before;
        {
            HangGuard guard(std::string("the map settings over a ") + c.what);
            before = userSetting("map/baseMap");
            setUserSetting("map/baseMap", QStringLiteral("none"));
        }
        EXPECT_FALSE(before.isValid());
        EXPECT_EQ(userSetting("map/baseMap").toString(), "none");
        EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::regular);
        EXPECT_EQ(fs::exists(fs::symlink_status(path + ".bad")), c.setAside);
        if (!c.setAside) {
            EXPECT_EQ(userSetting("other").toInt(), 1) << "the rest of the file is kept";
        }
    }
}

// Permission bits do not stop the superuser: there the case says nothing.
TEST_F(UserSettings, UnreadableFileReadsAsMissing) {
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser reads any file";
    const std::string path = settingsFile();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    writeFile(path, "[map]\nbaseMap=none\n");
    QFile::setPermissions(QString::fromStdString(path), QFileDevice::Permissions());
    EXPECT_FALSE(userSetting("map/baseMap").isValid());
    QFile::setPermissions(QString::fromStdString(path),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(SettingsFiles, HomeFolderIsUsableOnlyAsAnExistingAbsoluteFolderBelowTheRoot) {
    TempDir dir;
    writeFile(dir.file("file"), "x");
    std::filesystem::create_symlink("/", dir.file("root"));
    const QByteArray folder = QFile::encodeName(QString::fromStdString(dir.path().string()));
    struct Case {
        QByteArray home;
        HomeFolder state;
    };
    for (const Case& c :
         {Case{"", HomeFolder::Unset}, Case{"/", HomeFolder::Root},
          Case{folder + "/root", HomeFolder::Root}, Case{"relative/home", HomeFolder::NoFolder},
          Case{".", HomeFolder::NoFolder}, Case{"/nonexistent/kestrova-home", HomeFolder::NoFolder},
          Case{folder + "/file", HomeFolder::NoFolder}, Case{folder, HomeFolder::Usable},
          Case{folder + "/", HomeFolder::Usable}}) {
        SCOPED_TRACE(c.home.toStdString());
        EXPECT_EQ(homeFolderState(c.home), c.state);
    }
}

// Run in a child process: the warning is given once per process. Without a home folder
// every settings file keeps its defaults and nothing is written, not even where the
// configuration folder variable points or into an existing data folder.
TEST_F(UserSettings, WithoutAHomeFolderNothingIsWrittenAndItIsSaidOnce) {
    namespace fs = std::filesystem;
    const std::string folder = home.file("data");
    fs::create_directories(folder);
    for (const char* value : std::initializer_list<const char*>{
             nullptr, "", "relative", "/nonexistent/kestrova-home", "/"}) {
        SCOPED_TRACE(value ? value : "(unset)");
        EXPECT_EXIT(
            {
                if (value)
                    qputenv("HOME", value);
                else
                    qunsetenv("HOME");
                int warnings = 0;
                static int* count = &warnings;
                qInstallMessageHandler(
                    [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                        if (type == QtWarningMsg && text.contains("no home folder")) {
                            ++*count;
                            std::fprintf(stderr, "%s\n", qPrintable(text));
                        }
                    });
                bool clean = !settingsWritable() && userSettingsPath().isEmpty();
                setUserSetting("map/shown", false);
                clean = clean && !userSetting("map/shown").isValid();
                writeSettingsFile(QString::fromStdString(folder + "/KestrovaInit.ini"),
                                  defaultSampleDistance());
                loadLimits(QString::fromStdString(folder + "/EZ-4K-72_limits.dat"), 4, 4, "V/m");
                writeLanguageSetting(QString::fromStdString(folder + "/Roamscope"), "it");
                // Without the exit handlers: only what this child did counts.
                std::fflush(stderr);
                _exit(clean ? warnings : 100);
            },
            ::testing::ExitedWithCode(1), "no home folder");
        EXPECT_TRUE(fs::is_empty(folder));
        EXPECT_FALSE(fs::exists(home.file(".config")));
    }
}
