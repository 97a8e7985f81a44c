// Survey files read from a temporary folder: logs and dumps whatever their names, and the
// sentence the user gets for each kind of bad file.

#include "SurveyFile.h"

#include "DumpBuilder.h"
#include "FileBytes.h"
#include "LoggedText.h"
#include "LoggedTextParser.h"
#include "MemoryDump.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QString>

#include <filesystem>
#include <string>

using namespace kestrova;
using namespace kestrova::test;

namespace {

QString qpath(const std::string& path) {
    return QString::fromStdString(path);
}

std::string logOf(int blocks) {
    std::string log = probeAnswer;
    for (int k = 0; k < blocks; ++k) {
        const std::string minutes = std::to_string(1000 + k);
        log += blockLine(rmcAt("4530." + minutes, "00915." + minutes));
    }
    return log;
}

// Same records, in the same order, at the same places with the same values.
void expectSameTrack(const LoggedTrack& actual, const LoggedTrack& expected) {
    EXPECT_EQ(actual.probeName, expected.probeName);
    EXPECT_EQ(actual.channelCount, expected.channelCount);
    ASSERT_EQ(actual.records.size(), expected.records.size());
    for (std::size_t i = 0; i < actual.records.size(); ++i) {
        SCOPED_TRACE(i);
        const MeasurementRecord& a = actual.records[i];
        const MeasurementRecord& e = expected.records[i];
        EXPECT_EQ(a.pauseMarker, e.pauseMarker);
        EXPECT_EQ(toDecimalDegrees(a.latitude), toDecimalDegrees(e.latitude));
        EXPECT_EQ(toDecimalDegrees(a.longitude), toDecimalDegrees(e.longitude));
        EXPECT_EQ(a.values, e.values);
    }
}

class SurveyFileTest : public ::testing::Test {
protected:
    std::string file(const std::string& name, const std::string& bytes) const {
        writeFile(dir.file(name), bytes);
        return dir.file(name);
    }
    TempDir dir;
};

} // namespace

TEST_F(SurveyFileTest, ReadsASessionLog) {
    const std::string log = logOf(5);
    const SurveyFile::Loaded loaded = SurveyFile::load(qpath(file("survey.txt", log)));
    ASSERT_TRUE(loaded.track) << loaded.error.toStdString();
    EXPECT_TRUE(loaded.error.isEmpty());
    EXPECT_EQ(loaded.failure, SurveyFile::Failure::None);
    EXPECT_EQ(loaded.track->records.size(), 5u);
    expectSameTrack(*loaded.track, fromText(log));
}

// Records cut by the head and by the pieces after it are read whole, none twice.
TEST_F(SurveyFileTest, ReadsALongLogAcrossItsPieces) {
    const std::string log = logOf(30000);
    ASSERT_GT(log.size(), std::size_t(3) << 20);
    const SurveyFile::Loaded loaded = SurveyFile::load(qpath(file("long.txt", log)));
    ASSERT_TRUE(loaded.track) << loaded.error.toStdString();
    EXPECT_EQ(loaded.track->records.size(), 30000u);
    expectSameTrack(*loaded.track, fromText(log));
}

// Its probe answer only after the first bytes, where the kind is told: still a log.
TEST_F(SurveyFileTest, ReadsALogWhoseProbeAnswerComesLate) {
    const std::string log = std::string(100000, ' ') + "\r\n" + logOf(3);
    const SurveyFile::Loaded loaded = SurveyFile::load(qpath(file("late.txt", log)));
    ASSERT_TRUE(loaded.track) << loaded.error.toStdString();
    EXPECT_EQ(loaded.track->records.size(), 3u);
}

// A dump is told by what it holds: under its own name, renamed, or with a text's suffix.
TEST_F(SurveyFileTest, ReadsAMemoryDumpWhateverItsName) {
    const std::string dump =
        DumpBuilder().addDrive({{45.5, 9.25}, {45.51, 9.26}, {45.52, 9.27}}).addPause().bytes();
    const LoggedTrack expected = fromMemoryDump(dump);
    ASSERT_EQ(expected.records.size(), 4u);
    for (const char* name : {"Q470Data.bin", "copy of the memory", "survey.txt"}) {
        SCOPED_TRACE(name);
        const SurveyFile::Loaded loaded = SurveyFile::load(qpath(file(name, dump)));
        ASSERT_TRUE(loaded.track) << loaded.error.toStdString();
        expectSameTrack(*loaded.track, expected);
    }
}

// Every bad file gets one sentence that names it and says what is wrong.
TEST_F(SurveyFileTest, BadFilesAreNamedWithWhatIsWrong) {
    using Failure = SurveyFile::Failure;
    const std::string good = probeAnswer + blockLine(rmcAt("4530.0000", "00915.0000"));
    const std::string malformed =
        good + blockLine(rmcAt("4530.0000", "00915.0000", "A", "0907")) + logOf(2);
    std::filesystem::create_directory(dir.file("folder.txt"));
    const struct {
        const char* what;
        std::string path;
        Failure failure;
        std::string fragments[2];
    } cases[] = {
        {"missing file",
         dir.file("gone.txt"),
         Failure::Unreadable,
         {" cannot be read: ", "No such file or directory"}},
        {"folder", dir.file("folder.txt"), Failure::Unreadable, {" cannot be read: ", ""}},
        {"empty file",
         file("empty.txt", ""),
         Failure::NoRecords,
         {" holds no measurement records.", ""}},
        {"probe answer without records",
         file("probe.txt", probeAnswer),
         Failure::NoRecords,
         {" holds no measurement records.", ""}},
        {"dump without records",
         file("empty.bin", DumpBuilder().bytes()),
         Failure::NoRecords,
         {" holds no measurement records.", ""}},
        {"malformed record",
         file("bad.txt", malformed),
         Failure::Malformed,
         {" holds a malformed record at byte " + std::to_string(good.size() + 4) + ": ",
          "RMC time too short"}},
        {"other text",
         file("table.csv", "time,latitude,longitude\n09:07:03,45.5,9.25\n"),
         Failure::UnknownKind,
         {" is neither a logged-data text (a session log) nor an instrument memory dump.", ""}},
        {"dump of an unknown probe",
         file("other.bin", DumpBuilder()
                               .block1([] {
                                   DumpProbe p;
                                   p.name = "XY-9";
                                   return p;
                               }())
                               .add(DumpRecord::at(45.5, 9.25))
                               .bytes()),
         Failure::UnknownKind,
         {" is neither ", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SurveyFile::Loaded loaded = SurveyFile::load(qpath(c.path));
        EXPECT_FALSE(loaded.track);
        EXPECT_EQ(loaded.failure, c.failure);
        const std::string error = loaded.error.toStdString();
        EXPECT_EQ(error.rfind(c.path, 0), 0u) << error;
        for (const std::string& fragment : c.fragments)
            EXPECT_NE(error.find(fragment), std::string::npos) << error;
    }
}

// A file name is shown as text: its controls escaped, a '%' in it not taken for a
// placeholder of the sentence.
TEST_F(SurveyFileTest, TheFileNameIsShownAsText) {
    const std::string name = file("100%2 %1\ndone.txt", "");
    const SurveyFile::Loaded loaded = SurveyFile::load(qpath(name));
    EXPECT_EQ(loaded.error.toStdString(),
              dir.file("100%2 %1\\x0adone.txt") + " holds no measurement records.");
}
