/*
 * Checks that an output file replaces its target only once it is complete. Text goes to a
 * temporary file in the target's folder and finish() puts it in place; an output that fails or is
 * dropped leaves the previous file and no temporary. While an OutputBatch is open, that last step
 * waits for putInPlace(), and removePendingOutputs() deletes temporaries still waiting. The tests
 * follow this by counting directory entries. The last test covers sameFile(), which tells whether
 * two names lead to one file.
 */
#include "OutputFile.h"
#include "FileBytes.h"
#include "FileSizeLimit.h"
#include "OutputFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

using namespace kestrova;
using namespace kestrova::test;
namespace fs = std::filesystem;

namespace {

const std::string previous = "the previous file\n";

// Temporary files are counted too, so one left behind shows as an extra entry. Subfolders are not
// entered.
std::size_t filesIn(const TempDir& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path()))
        ++n;
    return n;
}

} // namespace

TEST(OutputFile, APreviousFileIsReplacedOnlyByACompleteOne) {
    TempDir dir;
    const std::string path = dir.file("map.kml");
    const std::string text(64 * 1024, 'x');

    writeFile(path, previous);
    {
        // 16 KiB is less than the 64 KiB text, so the write cannot complete. The limit has to end
        // with this block, since the last part writes the same text in full.
        test::FileSizeLimit limit(16 * 1024);
        OutputFile out(path);
        out.write(text);
        EXPECT_FALSE(out.finish());
        EXPECT_EQ(out.error(), EFBIG);
    }
    // Checked after the block, when the output's destructor has run.
    EXPECT_EQ(readFile(path), previous);
    EXPECT_EQ(filesIn(dir), 1u) << "a temporary file stayed";

    {
        OutputFile out(path);
        out.write(text);
        // Dropped unfinished, as when an export stops on an error.
    }
    EXPECT_EQ(readFile(path), previous);
    EXPECT_EQ(filesIn(dir), 1u);

    {
        OutputFile out(path);
        out.write(text);
        EXPECT_TRUE(out.finish());
    }
    EXPECT_EQ(readFile(path), text);
    EXPECT_EQ(filesIn(dir), 1u);
}

TEST(OutputFile, AReplacedFileKeepsItsPermissionsAndALinkKeepsPointing) {
    TempDir dir;
    // The link and its target lie in different folders. Renaming a new file over the link's own
    // name would turn the link into a regular file and leave the target old.
    const std::string target = dir.file("maps/real.kml"), link = dir.file("map.kml");
    fs::create_directory(dir.file("maps"));
    writeFile(target, previous);
    ::chmod(target.c_str(), 0640);
    fs::create_symlink(target, link);

    OutputFile out(link);
    out.write("new");
    ASSERT_TRUE(out.finish());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(target), "new");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(OutputFile, ADeviceIsWrittenDirectly) {
    // A temporary file renamed over this path would replace the device node itself.
    OutputFile out("/dev/null");
    ASSERT_TRUE(out.isOpen());
    out.write("nothing to keep");
    EXPECT_TRUE(out.finish());
}

// What a signal handler does: the temporary file of an unfinished output goes, a finished
// file stays.
TEST(OutputFile, PendingOutputsAreTheUnfinishedOnes) {
    TempDir dir;
    const std::string done = dir.file("done.gpx"), open = dir.file("open.gpx");
    writeFile(open, previous);
    OutputFile finished(done);
    finished.write("complete");
    ASSERT_TRUE(finished.finish());
    OutputFile unfinished(open);
    unfinished.write("half");
    // The finished file, the previous open.gpx and the temporary file of the unfinished output.
    EXPECT_EQ(filesIn(dir), 3u);

    removePendingOutputs();
    EXPECT_EQ(filesIn(dir), 2u);
    EXPECT_EQ(readFile(done), "complete");
    EXPECT_EQ(readFile(open), previous);
    EXPECT_FALSE(unfinished.finish()); // its temporary file is gone: nothing to put in place
    EXPECT_EQ(readFile(open), previous);
}

// While a batch is open, finished outputs wait complete under their temporary names: the
// batch puts each in place when asked, a signal handler can still remove them, and those
// never put in place go with the batch, leaving their previous files.
TEST(OutputFile, ABatchPutsFinishedFilesInPlaceOnlyWhenAsked) {
    TempDir dir;
    const std::string put = dir.file("put.csv"), dropped = dir.file("dropped.csv"),
                      removed = dir.file("removed.csv");
    for (const std::string& path : {put, dropped, removed})
        writeFile(path, previous);
    {
        OutputBatch batch;
        for (const std::string& path : {put, dropped, removed}) {
            // Each OutputFile is destroyed at the end of its pass, yet its finished temporary file
            // must stay, because the batch now holds it.
            OutputFile out(path);
            out.write("new");
            EXPECT_TRUE(out.finish());
            EXPECT_TRUE(batch.holds(path));
        }
        // Three previous files and three temporary ones.
        EXPECT_EQ(filesIn(dir), 6u);
        for (const std::string& path : {put, dropped, removed})
            EXPECT_EQ(readFile(path), previous);

        // The result is 0 or an error number. Once put in place, the path is no longer held, so a
        // second call gives ENOENT. The temporary takes the place of the previous file, and the
        // count falls from 6 to 5.
        EXPECT_EQ(batch.putInPlace(put), 0);
        EXPECT_FALSE(batch.holds(put));
        EXPECT_EQ(batch.putInPlace(put), ENOENT);
        EXPECT_EQ(readFile(put), "new");
        EXPECT_EQ(filesIn(dir), 5u);

        removePendingOutputs(); // as a signal handler does
        // The two temporaries still waiting are gone, 5 to 3, so putting one of them in place must
        // now fail.
        EXPECT_EQ(filesIn(dir), 3u);
        EXPECT_NE(batch.putInPlace(removed), 0);
    }
    EXPECT_EQ(readFile(dropped), previous);
    EXPECT_EQ(readFile(removed), previous);
    EXPECT_EQ(filesIn(dir), 3u);

    // Closed: an output is put in place as it finishes.
    OutputFile out(dropped);
    out.write("new");
    EXPECT_TRUE(out.finish());
    EXPECT_EQ(readFile(dropped), "new");
}

TEST(OutputFile, NamesOfOneFileAreKnownAsOne) {
    TempDir dir;
    fs::create_directory(dir.file("sub"));
    writeFile(dir.file("real"), previous);
    fs::create_hard_link(dir.file("real"), dir.file("hard"));
    fs::create_symlink("real", dir.file("link"));
    // The target does not exist yet, so sameFile() has to compare where the link would lead.
    fs::create_symlink("sub/later", dir.file("dangling"));
    struct Case {
        std::string a, b;
        bool same;
    };
    // "hard" and "real" are different paths to one file, so comparing paths is not enough. "new"
    // does not exist, so there its path is all there is to compare.
    const std::vector<Case> cases = {
        {"real", "./real", true},
        {"real", "sub/../real", true},
        {"real", "hard", true},
        {"link", "real", true},
        {"new", "sub/../new", true},
        {"dangling", "sub/later", true},
        {"dangling", "sub/./later", true},
        {"real", "new", false},
        {"sub/later", "later", false},
        {"link", "dangling", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sameFile(dir.file(c.a), dir.file(c.b)), c.same) << c.a << " " << c.b;
}
