// What every analysis output does when its file cannot be written: the failure names the
// file and the system's reason, and a previous file of that name stays as it was.

#include "CsvWriter.h"
#include "FileBytes.h"
#include "FileSizeLimit.h"
#include "GeoJsonWriter.h"
#include "SurveyReport.h"
#include "SurveyStatistics.h"
#include "SurveyTracks.h"
#include "TempDir.h"
#include "TrackFixtures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kestrova {
namespace {

using test::readFile;
using test::TempDir;

// Used only for the statistics that the report needs; the other two writers take the track alone.
const std::array<float, channelSlots> limits{2, 1, 1, 1};

struct Writer {
    const char* name; // of the output file
    std::function<WriteOutcome(const std::string& path, const LoggedTrack& track)> write;
};

// Both tests loop over this list, so an output added here is covered by each of them. The name
// serves as file name and as trace in a failure message.
const std::vector<Writer>& writers() {
    static const std::vector<Writer> all = {
        {"survey.csv", [](const std::string& p, const LoggedTrack& t) { return exportCsv(p, t); }},
        {"survey.geojson",
         [](const std::string& p, const LoggedTrack& t) { return exportGeoJson(p, t); }},
        {"report.html",
         [](const std::string& p, const LoggedTrack& t) {
             return exportReport(p, t, surveyStatistics(t, limits), ReportLanguage::Italian);
         }},
    };
    return all;
}

// Counts what stands directly in the folder, so a leftover temporary file shows up whatever its
// name.
std::size_t entries(const TempDir& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.path()),
                                                  std::filesystem::directory_iterator()));
}

TEST(AnalysisOutputFailure, UnwritablePathsAreNamed) {
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.name);
        TempDir dir;
        // A file in a folder that does not exist, and a folder in place of a file: neither depends
        // on permissions, so both fail for root too.
        std::vector<std::string> paths = {dir.file(std::string("absent/") + w.name),
                                          dir.path().string()};
        // On Linux this device can be opened but each write to it fails for lack of space, which
        // tests an error after opening. Other systems may not have it.
        if (std::filesystem::exists("/dev/full"))
            paths.push_back("/dev/full");
        for (const std::string& path : paths) {
            const WriteOutcome outcome = w.write(path, test::threeRecordSurvey());
            EXPECT_FALSE(outcome) << path;
            // Stops the test here, since the next lines index the first failure.
            ASSERT_EQ(outcome.failures.size(), 1u) << path;
            EXPECT_EQ(outcome.failures[0].path, path);
            EXPECT_NE(outcome.failures[0].error, 0) << path;
        }
        EXPECT_EQ(entries(dir), 0u) << "a temporary file stayed";
    }
}

TEST(AnalysisOutputFailure, AFailedWriteLeavesThePreviousFile) {
    // 3000 records must give more than 16 KiB in each format; a smaller output would be written
    // without a failure.
    const LoggedTrack track = test::mixedTrack(3000, "EZ-4K-72");
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.name);
        TempDir dir;
        const std::string path = dir.file(w.name);
        test::writeFile(path, "previous survey\n");
        WriteOutcome outcome;
        {
            // The inner block keeps the limit to the write alone, so it is gone before the checks
            // read files or print.
            test::FileSizeLimit limit(16 * 1024);
            outcome = w.write(path, track);
        }
        ASSERT_EQ(outcome.failures.size(), 1u);
        EXPECT_EQ(outcome.failures[0].path, path);
        // The system's error for a file that grows past the size limit.
        EXPECT_EQ(outcome.failures[0].error, EFBIG);
        EXPECT_EQ(readFile(path), "previous survey\n");
        // The one entry is the previous file.
        EXPECT_EQ(entries(dir), 1u) << "a temporary file stayed";
    }
}

} // namespace
} // namespace kestrova
