/*
 * Checks how the release facts are made up from a built-in version and the last line of
 * Kestrova.dat, and how they are laid out as text for the information boxes. The file tests put
 * Kestrova.dat into a temporary folder and let readReleaseInfo fill a ReleaseInfo, in several
 * cases one that already holds other facts, so that a kept value can be told from a cleared one.
 * The box tests at the end work from a fixed ReleaseInfo and need no file. They run in English
 * first, then with a translator installed for the length of one test.
 */
#include "ReleaseInfo.h"
#include "FileBytes.h"
#include "HangGuard.h"
#include "TempDir.h"
#include "window/QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTranslator>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

using namespace kestrova;
using kestrova::test::HangGuard;
using kestrova::test::makeFifo;
using kestrova::test::TempDir;
using kestrova::test::writeFile;

namespace {

// ---- makeVersionText ----

struct VersionCase {
    const char* number;
    const char* text;
};

class VersionText : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionText, PatchOnlyWhenANonZeroNumber) {
    EXPECT_EQ(makeVersionText(GetParam().number), GetParam().text) << GetParam().number;
}

INSTANTIATE_TEST_SUITE_P(Numbers, VersionText,
                         ::testing::Values(VersionCase{"1.11.0", "1.11"},
                                           VersionCase{"1.11.3", "1.11.3"},
                                           VersionCase{"1.2.10", "1.2.10"},
                                           VersionCase{"2.0.x", "2.0"},
                                           VersionCase{"2.0.00", "2.0"}, VersionCase{"2.0.", "2.0"},
                                           VersionCase{"1.11.0.7", "1.11"},
                                           VersionCase{"3.4", "3.4"}, VersionCase{"3", "3."}));

// A new built-in number changes this text and the "1.11" expected by the file tests below, but not
// the box tests that take their facts from a constant.
TEST(VersionText, BuiltInNumberGivesMajorAndMinor) {
    EXPECT_EQ(makeVersionText(), "1.11");
}

// ---- readReleaseInfo ----

// What the window held before the call, so that "left unchanged" can be seen.
const ReleaseInfo earlier{"0.9", "31/12/99", "earlier setup"};

struct FileCase {
    // Becomes the end of the test's name, so it has to be unique in the table and made of letters
    // and digits only.
    const char* name;
    std::optional<std::string> content; // nullopt: no file
    const char* versionText;
    const char* setupRelease;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of FileCase. Without
// it a failing case would be shown as raw bytes.
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

class ReleaseFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(ReleaseFile, LastLineBeforeItsFirstColonIsTheSetupRelease) {
    const FileCase& c = GetParam();
    TempDir dir;
    if (c.content)
        writeFile(dir.file("Kestrova.dat"), *c.content);

    // Starting from filled facts separates two outcomes: a missing file clears the setup release
    // and sets the version, while an empty file keeps "0.9" and "earlier setup". The date is
    // replaced in both.
    ReleaseInfo info = earlier;
    readReleaseInfo(info, QString::fromStdString(dir.path().string()));
    EXPECT_EQ(info.versionText, c.versionText);
    EXPECT_EQ(info.setupRelease, c.setupRelease);
    EXPECT_EQ(info.releaseDate, "01/09/20"); // built in, whatever the file says
}

// A line feed ends a line and does not open another: "A:B\n" still gives "A", but "A:B\n\n" has an
// empty second line and gives "". In the Windows case the carriage return stands after the colon,
// so it is cut off with the "B".
INSTANTIATE_TEST_SUITE_P(
    Files, ReleaseFile,
    ::testing::Values(
        FileCase{"NoFile", std::nullopt, "1.11", ""}, FileCase{"OneLine", "A:B", "1.11", "A"},
        FileCase{"OneLineWithLineFeed", "A:B\n", "1.11", "A"},
        FileCase{"WindowsLineEnd", "A:B\r\n", "1.11", "A"},
        FileCase{"LastLineCounts", "Setup 1.0:first\nSetup 1.1:second\nSetup 1.2:third\n", "1.11",
                 "Setup 1.2"},
        FileCase{"NoColonTakesTheWholeLine", "Setup 2.4 build 7", "1.11", "Setup 2.4 build 7"},
        FileCase{"OnlyTheFirstColonSplits", "A::B:C", "1.11", "A"},
        FileCase{"LeadingColonGivesEmpty", ":B", "1.11", ""},
        FileCase{"SpacesAreKept", " 2.3 : x", "1.11", " 2.3 "},
        // A blank last line is a line like any other.
        FileCase{"BlankLastLine", "A:B\n\n", "1.11", ""},
        // No line at all: the facts stay as they were.
        FileCase{"EmptyFile", "", "0.9", "earlier setup"}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// Something there that is no regular file is never opened (a FIFO would hold the start,
// /dev/zero never ends): it counts as no file.
TEST(ReleaseFile, EntryThatIsNoRegularFileCountsAsNone) {
    namespace fs = std::filesystem;
    // Each maker gets the full path the release file would have. The ASSERT_TRUE inside a lambda
    // leaves only that lambda, not the test.
    const std::pair<const char*, std::function<void(const std::string&)>> entries[] = {
        {"folder", [](const std::string& p) { fs::create_directory(p); }},
        {"FIFO", [](const std::string& p) { ASSERT_TRUE(makeFifo(p)); }},
        {"link to a device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
    };
    for (const auto& [what, make] : entries) {
        SCOPED_TRACE(what);
        TempDir dir;
        make(dir.file("Kestrova.dat"));
        ReleaseInfo info = earlier;
        {
            // The inner braces end the guard as soon as the read returns, so it covers nothing
            // else.
            HangGuard guard(std::string("reading the release file as a ") + what);
            readReleaseInfo(info, QString::fromStdString(dir.path().string()));
        }
        EXPECT_EQ(info.versionText, "1.11");
        EXPECT_EQ(info.setupRelease, "");
        EXPECT_EQ(info.releaseDate, "01/09/20");
    }
}

// At start-up the facts are empty; an empty file keeps them so (no version in the boxes).
TEST(ReleaseFile, EmptyFileAtStartUpLeavesNoVersion) {
    TempDir dir;
    writeFile(dir.file("Kestrova.dat"), "");
    ReleaseInfo info;
    readReleaseInfo(info, QString::fromStdString(dir.path().string()));
    EXPECT_EQ(info.versionText, "");
    EXPECT_EQ(info.setupRelease, "");
    // The two spaces in "FW:  date:" belong to different pieces, the end of "\nFW: " and the start
    // of " date:", with the empty firmware version between them.
    EXPECT_EQ(releaseBoxText("", "", "", info),
              "\nFW:  date:\n\nSW Release:  date:01/09/20\nSetup Release: ");
}

// A refresh after the installer changed the file picks up the new last line.
TEST(ReleaseFile, RereadingFollowsTheFile) {
    TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    // The same object goes through all three reads, so a setup release left over from an earlier
    // one would show. After the removal "R2" has to give way to an empty text.
    ReleaseInfo info;
    writeFile(dir.file("Kestrova.dat"), "R1:x\n");
    readReleaseInfo(info, folder);
    EXPECT_EQ(info.setupRelease, "R1");
    writeFile(dir.file("Kestrova.dat"), "R1:x\nR2:y\n");
    readReleaseInfo(info, folder);
    EXPECT_EQ(info.setupRelease, "R2");
    ASSERT_TRUE(QFile::remove(QString::fromStdString(dir.file("Kestrova.dat"))));
    readReleaseInfo(info, folder);
    EXPECT_EQ(info.setupRelease, "");
    EXPECT_EQ(info.versionText, "1.11");
}

TEST(ReleaseFile, PathIsBesideTheProgram) {
    EXPECT_EQ(releaseFilePath("/opt/kestrova/bin"), "/opt/kestrova/bin/Kestrova.dat");
}

// ---- the information boxes ----

const ReleaseInfo release{"1.11", "01/09/20", "Setup 2.4"};

TEST(InfoBoxes, EnglishWithAnIdentifiedInstrument) {
    EXPECT_EQ(releaseBoxText("ZMR-Q470-00", "1.86", "12/03/19", release),
              "ZMR-Q470-00\nFW: 1.86 date:12/03/19\n\nSW Release: 1.11 date:01/09/20"
              "\nSetup Release: Setup 2.4");
    EXPECT_EQ(serialNumberBoxText("ZMR-Q470-00", "Q47SIM01"), "ZMR-Q470-00\nS/N: Q47SIM01");
    EXPECT_EQ(calibrationBoxText("EZ-4K-71", "15/06/19"),
              "Probe name: EZ-4K-71\nCalibration date: 15/06/19");
}

// Before any identification only the fixed pieces and the software facts show.
TEST(InfoBoxes, EnglishWithoutAnInstrument) {
    EXPECT_EQ(releaseBoxText("", "", "", release),
              "\nFW:  date:\n\nSW Release: 1.11 date:01/09/20\nSetup Release: Setup 2.4");
    EXPECT_EQ(serialNumberBoxText("", ""), "\nS/N: ");
    EXPECT_EQ(calibrationBoxText("", ""), "Probe name: \nCalibration date: ");
}

// Answers only in the monitoring window's context. It also "translates" the fixed pieces,
// so that a fixed piece wrongly passed through the translation would show.
class ViewerUiTranslator : public QTranslator {
public:
    // Qt asks this for each text to be translated. A null QString means "not known here", and Qt
    // then falls back to the source text, so a lookup in a wrong context shows up as English.
    QString translate(const char* context, const char* source, const char* = nullptr,
                      int = -1) const override {
        if (QLatin1String(context) != QLatin1String("ViewerUi"))
            return QString();
        const auto found = entries.find(source);
        return found == entries.end() ? QString() : found->second;
    }
    // A translator with no file loaded counts as empty, and installTranslator returns false for an
    // empty one, which would fail the set-up.
    bool isEmpty() const override { return false; }

private:
    // Keys must match the source texts exactly, with their line feeds and spaces. The entries for
    // " date:", "\nS/N: " and "\nCalibration date: " are the bait: their Italian must not appear
    // in any box.
    const std::map<std::string, QString> entries{
        {"\nFW: ", "\nFW: "},
        {"\n\nSW Release: ", "\n\nVersione SW:"},
        {"\nSetup Release: ", "\nVersione setup:"},
        {"Probe name: %1", "Nome sonda: %1"},
        {" date:", " data:"},
        {"\nS/N: ", "\nN/S: "},
        {"\nCalibration date: ", "\nData di calibrazione: "},
    };
};

// Translators need an application object.
class TranslatedInfoBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt allows one application object per process, so an existing one is used and left alone.
        if (!QCoreApplication::instance())
            app = std::make_unique<QCoreApplication>(argc, argv);
        ASSERT_TRUE(QCoreApplication::installTranslator(&italian));
    }
    // Runs even if the set-up failed. A translator left installed would turn the English
    // expectations of later tests Italian.
    void TearDown() override { QCoreApplication::removeTranslator(&italian); }

    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // three are declared before app and outlive it.
    int argc = 1;
    char name[16] = "app_tests";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    ViewerUiTranslator italian;
};

// The Italian pieces carry no trailing space: the version follows the colon directly.
TEST_F(TranslatedInfoBoxes, OnlyTheTranslatablePiecesChange) {
    EXPECT_EQ(releaseBoxText("ZMR-Q470-00", "1.86", "12/03/19", release),
              "ZMR-Q470-00\nFW: 1.86 date:12/03/19\n\nVersione SW:1.11 date:01/09/20"
              "\nVersione setup:Setup 2.4");
    EXPECT_EQ(serialNumberBoxText("ZMR-Q470-00", "Q47SIM01"), "ZMR-Q470-00\nS/N: Q47SIM01");
    // The probe name takes the place of %1 in the translated text, while the calibration date line
    // stays English although the translator has an entry for it.
    EXPECT_EQ(calibrationBoxText("EZ-4K-71", "15/06/19"),
              "Nome sonda: EZ-4K-71\nCalibration date: 15/06/19");
}

} // namespace
