// The table of output formats: every row complete and one of its kind, its writer writing
// exactly the files its naming says, an output opened beforehand written as one named, and
// a file that cannot be written named in the outcome with the previous file left as it was.
#include "OutputFormats.h"

#include "FileBytes.h"
#include "FileSizeLimit.h"
#include "OutputFile.h"
#include "SurveyTracks.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace kestrova {
namespace {

using test::readFile;
using test::TempDir;

// One limit per channel slot. Every job gets the same ones, so two files written from one track
// can only be expected to match because their limits match too.
const std::array<float, channelSlots> limits{2, 1, 1, 1};

// The initialisers go by position, so a member added to OutputJob or moved within it has to be
// followed here.
OutputJob jobFor(const std::string& name, const LoggedTrack& track) {
    return OutputJob{name, track, limits, nullptr, ReportLanguage::English, {}, nullptr};
}

// Full paths, folders left out, so the result compares directly with names made by dir.file. The
// walk goes into subfolders too, and the set makes the order of the walk irrelevant.
std::set<std::string> filesIn(const TempDir& dir) {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
        if (!entry.is_directory())
            files.insert(entry.path().string());
    return files;
}

// The length is checked first because the subtraction is unsigned: a text of 3 characters against
// a tail of 5 would wrap to a huge position, and compare would throw.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(OutputFormats, EveryRowIsCompleteAndOneOfItsKind) {
    std::set<std::string> options, names, choices, captions, suffixes;
    for (const OutputFormatRow& row : outputFormats()) {
        SCOPED_TRACE(row.name);
        // Addresses are compared, not contents: the lookup has to give the table's own row, and a
        // copy with equal texts would fail.
        EXPECT_EQ(&outputFormat(row.format), &row) << "the rows are in the order of OutputFormat";
        for (const char* text :
             {row.name, row.option, row.synopsis, row.usageLines, row.dialogChoice, row.label,
              row.buttonCaption, row.filter, row.suffix})
            ASSERT_TRUE(text && *text);
        // A fatal check, like the one on the texts: the strings built below need non-null
        // pointers, and the other tests call write on every row.
        ASSERT_TRUE(row.write);
        const std::string option = row.option;
        EXPECT_EQ(outputFormatOfOption(option), &row);
        // rfind with position 0 can match only at the very start, so this asks for a prefix
        // without searching the rest.
        EXPECT_EQ(option.rfind("--", 0), 0u);
        // The usage text's synopsis and list of options name the option with its value.
        EXPECT_NE(std::string(row.synopsis).find("[" + option + " "), std::string::npos);
        const std::string lines = row.usageLines;
        // For an option "--abc" the lines have to start with two spaces, "--abc" and one more
        // space; the last character has to be a line break.
        EXPECT_EQ(lines.rfind("  " + option + " ", 0), 0u) << lines;
        EXPECT_EQ(lines.back(), '\n');
        // The save dialog offers the files the writer names.
        EXPECT_NE(std::string(row.filter).find("(*" + std::string(row.suffix) + ")"),
                  std::string::npos);
        // insert reports false for a text that an earlier row has put in already, so each of these
        // five has to be unique over the whole table.
        EXPECT_TRUE(options.insert(option).second);
        EXPECT_TRUE(names.insert(row.name).second);
        EXPECT_TRUE(choices.insert(row.dialogChoice).second);
        EXPECT_TRUE(captions.insert(row.buttonCaption).second);
        EXPECT_TRUE(suffixes.insert(row.suffix).second);
    }
    // Near misses, too long, too short or without the dashes, show that the whole option has to
    // match and not just a part of it.
    for (const char* other : {"--gpxx", "--gp", "gpx", "--stats", "--limits", "", "--"})
        EXPECT_EQ(outputFormatOfOption(other), nullptr) << other;
}

TEST(OutputFormats, EveryWriterWritesTheFilesItsRowNames) {
    const LoggedTrack track = test::threeRecordSurvey();
    for (const OutputFormatRow& row : outputFormats()) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string name = dir.file(std::string("survey") + row.suffix);
        const std::vector<std::string> files = outputFiles(row, name, track);
        const std::string pattern = outputFilesPattern(row, name);
        // A format with a file per band names one for each channel of the track. Its pattern has a
        // star where the names differ: what stands before it must begin every name, and what
        // follows must end it.
        if (row.filePerBand) {
            ASSERT_EQ(files.size(), std::size_t(track.channelCount));
            const std::size_t star = pattern.find('*');
            ASSERT_NE(star, std::string::npos) << pattern;
            for (const std::string& file : files) {
                EXPECT_EQ(file.rfind(pattern.substr(0, star), 0), 0u) << file;
                EXPECT_TRUE(endsWith(file, pattern.substr(star + 1))) << file;
            }
        } else {
            EXPECT_EQ(files, std::vector<std::string>{name});
            EXPECT_EQ(pattern, name);
        }
        const WriteOutcome outcome = row.write(jobFor(name, track));
        EXPECT_TRUE(outcome);
        // Equality of the two sets catches a missing file as well as an extra one, such as a
        // temporary file left over.
        EXPECT_EQ(filesIn(dir), std::set<std::string>(files.begin(), files.end()));
        for (const std::string& file : files) {
            EXPECT_TRUE(endsWith(file, row.suffix)) << file;
            EXPECT_FALSE(readFile(file).empty()) << file;
        }
    }
}

TEST(OutputFormats, AnOutputOpenedBeforehandIsWrittenAsOneNamed) {
    const LoggedTrack track = test::mixedTrack(200, "EZ-4K-72");
    for (const OutputFormatRow& row : outputFormats()) {
        // Opening beforehand is optional for a format; rows without the function have nothing to
        // compare.
        if (!row.open)
            continue;
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string named = dir.file(std::string("named") + row.suffix);
        const std::string early = dir.file(std::string("early") + row.suffix);
        ASSERT_TRUE(row.write(jobFor(named, track)));
        const std::unique_ptr<OutputFile> opened = row.open(early);
        ASSERT_TRUE(opened->isOpen());
        OutputJob job = jobFor(early, track);
        // The job gets a plain pointer, so the OutputFile stays owned here and has to outlive the
        // write.
        job.opened = opened.get();
        ASSERT_TRUE(row.write(job));
        // The two files have different names, so equal bytes also mean that the file's own name
        // does not get into its content.
        EXPECT_EQ(readFile(early), readFile(named));
    }
}

TEST(OutputFormats, AFileThatCannotBeWrittenIsNamedAndThePreviousKept) {
    const LoggedTrack small = test::threeRecordSurvey();
    // Large enough that each format's files are expected to outgrow the 16384 bytes allowed below,
    // which the small survey need not do.
    const LoggedTrack large = test::mixedTrack(3000, "EZ-4K-72");
    for (const OutputFormatRow& row : outputFormats()) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        // In a folder that is not there: every file is named with the system's reason.
        const std::string absent = dir.file(std::string("absent/survey") + row.suffix);
        const WriteOutcome failed = row.write(jobFor(absent, small));
        const std::vector<std::string> files = outputFiles(row, absent, small);
        // One failure for each file, in the order of outputFiles; the sizes have to agree before
        // the loop indexes both.
        ASSERT_EQ(failed.failures.size(), files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(failed.failures[i].path, files[i]);
            EXPECT_NE(failed.failures[i].error, 0);
        }

        // Past a file size limit: the previous files stay as they were, and no temporary
        // file is left.
        const std::string name = dir.file(std::string("survey") + row.suffix);
        const std::vector<std::string> previous = outputFiles(row, name, large);
        for (const std::string& file : previous)
            test::writeFile(file, "previous survey\n");
        WriteOutcome outcome;
        {
            // The limit covers the write alone. The previous files are made before it, and the
            // checks run after the block has ended it.
            test::FileSizeLimit limit(16 * 1024);
            outcome = row.write(jobFor(name, large));
        }
        ASSERT_EQ(outcome.failures.size(), previous.size());
        for (std::size_t i = 0; i < previous.size(); ++i) {
            EXPECT_EQ(outcome.failures[i].path, previous[i]);
            EXPECT_EQ(outcome.failures[i].error, EFBIG);
            EXPECT_EQ(readFile(previous[i]), "previous survey\n");
        }
        EXPECT_EQ(filesIn(dir), std::set<std::string>(previous.begin(), previous.end()));
    }
}

} // namespace
} // namespace kestrova
