#include "SessionLog.h"
#include "FileBytes.h"
#include "FillingDisk.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace kestrova;
using kestrova::test::FillingDisk;
using kestrova::test::readFile;
using kestrova::test::sameBytes;
using kestrova::test::TempDir;

namespace {

QDateTime at(int h, int m, int s, int day = 14, int month = 12, int year = 2024) {
    return QDateTime(QDate(year, month, day), QTime(h, m, s));
}

QString folderOf(const TempDir& dir) {
    return QString::fromStdString(dir.path().string());
}

// A logged block of `size` bytes that names its place in the run at its start and at its
// end, so that the end of one block can never pass for the end of another.
std::string record(int index, std::size_t size = 120) {
    const std::string number = std::to_string(index);
    std::string text = "MES=" + number + ";0.18;0.10;0.08;V/m;3.98V;";
    const std::string end = "-->" + number + "*;\r\n";
    text.resize(size - end.size(), 'x');
    return text + end;
}

std::vector<std::string> records(int count, std::size_t size = 120) {
    std::vector<std::string> all;
    for (int i = 0; i < count; ++i)
        all.push_back(record(i, size));
    return all;
}

std::string joined(const std::vector<std::string>& parts, std::size_t from = 0) {
    std::string text;
    for (std::size_t i = from; i < parts.size(); ++i)
        text += parts[i];
    return text;
}

// A session log whose reports are recorded.
struct WatchedLog {
    WatchedLog() {
        log.backlogChanged = [this](const SessionLog::Backlog& b) { reports.push_back(b); };
    }
    void append(const std::string& text) { log.append(QString::fromStdString(text)); }
    std::string text() const { return readFile(log.fileName().toStdString()); }

    SessionLog log;
    std::vector<SessionLog::Backlog> reports;
};

} // namespace

TEST(SessionLog, NameCarriesTheLocalTimeOfOpening) {
    EXPECT_EQ(SessionLog::fileNameFor("/data", at(14, 30, 15)), "/data/Q470Log_143015_141224.txt");
    EXPECT_EQ(SessionLog::fileNameFor("/data", at(9, 5, 7, 3, 2, 2025)),
              "/data/Q470Log_090507_030225.txt");
}

TEST(SessionLog, EveryEntryIsOnDiskAsSoonAsItIsWritten) {
    TempDir dir;
    SessionLog log;
    ASSERT_TRUE(log.open(folderOf(dir), at(14, 30, 15)));
    const std::string path = log.fileName().toStdString();

    log.append("#BM IDN=Area Monitor;Tavrin-VQ,ZMR-Q470-00;FW 1.86 14/01/20;241Q0417*\r\n");
    log.append("MES=0.38;0.18;0.10;0.08;V/m;3.98V;$GPRMC,090703.00,A,4541.2346,N,00940.1228,E,"
               "19.60,61.1,050320,,,A*6C;;-51;-7;577;23.3;39.7-->05/03/20 10:07:03*;\r\n");
    log.append("Instrument time updated 10:07:05 05/03/20");
    log.append("#BM MES=0.38*\r\n");
    // Read back while the file is still open: nothing waits in a buffer.
    const std::string expected =
        "#BM IDN=Area Monitor;Tavrin-VQ,ZMR-Q470-00;FW 1.86 14/01/20;241Q0417*\r\n"
        "MES=0.38;0.18;0.10;0.08;V/m;3.98V;$GPRMC,090703.00,A,4541.2346,N,00940.1228,E,"
        "19.60,61.1,050320,,,A*6C;;-51;-7;577;23.3;39.7-->05/03/20 10:07:03*;\r\n"
        "Instrument time updated 10:07:05 05/03/20#BM MES=0.38*\r\n";
    EXPECT_EQ(readFile(path), expected);
}

// Connect right after a Disconnect, or Stop right after Connect: the same name, and what
// the first opening logged stays in front of what the second one logs.
TEST(SessionLog, ReopeningInTheSameSecondKeepsWhatTheFileHolds) {
    TempDir dir;
    SessionLog log;
    ASSERT_TRUE(log.open(folderOf(dir), at(8, 0, 0)));
    log.append("first connection*\r\n");
    const QString first = log.fileName();
    ASSERT_TRUE(log.open(folderOf(dir), at(8, 0, 0)));
    EXPECT_EQ(log.fileName(), first);
    log.append("second*\r\n");
    EXPECT_EQ(readFile(log.fileName().toStdString()), "first connection*\r\nsecond*\r\n");
}

TEST(SessionLog, WritesNothingWhileClosed) {
    TempDir dir;
    SessionLog log;
    log.append("lost*\r\n"); // never opened: no crash, no file
    ASSERT_TRUE(log.open(folderOf(dir), at(8, 0, 0)));
    log.close();
    log.append("after disconnect*\r\n");
    EXPECT_EQ(readFile(log.fileName().toStdString()), "");
    EXPECT_FALSE(log.isOpen());
}

TEST(SessionLog, OnlyTheCurrentEmptyFileIsDeletedAtTheEnd) {
    TempDir dir;
    SessionLog log;
    ASSERT_TRUE(log.open(folderOf(dir), at(8, 0, 0)));
    const QString earlierEmpty = log.fileName();
    ASSERT_TRUE(log.open(folderOf(dir), at(8, 0, 1)));
    const QString current = log.fileName();
    log.deleteCurrentIfEmpty();
    EXPECT_FALSE(QFileInfo::exists(current));
    EXPECT_TRUE(QFileInfo::exists(earlierEmpty)) << "only the current file is looked at";

    ASSERT_TRUE(log.open(folderOf(dir), at(8, 0, 2)));
    log.append("#BM MDM=0*\r\n");
    log.deleteCurrentIfEmpty();
    EXPECT_TRUE(QFileInfo::exists(log.fileName()));
}

TEST(SessionLog, OpeningInAMissingFolderFails) {
    SessionLog log;
    EXPECT_FALSE(log.open("/nonexistent/kestrova", at(8, 0, 0)));
    EXPECT_FALSE(log.isOpen());
    log.append("nowhere*\r\n");
}

// The disk fills after two blocks: with no room at all, with room for part of a block (the
// system takes the bytes that fit and cuts the record), or with room for exactly one block.
// What the disk refuses waits in memory and is written, in order and once, at the first
// entry after the disk has room again, a cut record completed with the bytes it misses.
TEST(SessionLog, WhatTheFullDiskRefusesIsWrittenWhenItHasRoomAgain) {
    struct Case {
        const char* name;
        qint64 room; // bytes the disk still takes once it fills
    } cases[] = {{"no room", 0}, {"a record cut", 50}, {"one record whole", 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FillingDisk disk;
        WatchedLog w;
        w.log.makeFile = disk.files();
        ASSERT_TRUE(w.log.open(folderOf(dir), at(8, 0, 0)));
        const std::vector<std::string> blocks = records(8);
        w.append(blocks[0]);
        w.append(blocks[1]);
        disk.leaveRoom(c.room);
        for (int i = 2; i < 7; ++i)
            w.append(blocks[static_cast<std::size_t>(i)]);

        const std::string all = joined(blocks);
        const std::size_t onDisk = 240 + static_cast<std::size_t>(c.room);
        EXPECT_TRUE(sameBytes(w.text(), all.substr(0, onDisk)));
        const SessionLog::Backlog behind = w.log.backlog();
        EXPECT_EQ(behind.fileName, w.log.fileName());
        EXPECT_EQ(behind.keptEntries, 5 - static_cast<int>(c.room / 120));
        EXPECT_EQ(behind.droppedEntries, 0);
        EXPECT_EQ(behind.reason, FillingDisk::fullReason);
        ASSERT_EQ(w.reports.size(), 1u) << "one report when it falls behind, not one a block";
        EXPECT_EQ(w.reports[0].fileName, w.log.fileName());
        EXPECT_EQ(w.reports[0].reason, FillingDisk::fullReason);
        EXPECT_GT(w.reports[0].keptEntries, 0);

        disk.free();
        w.append(blocks[7]);
        EXPECT_TRUE(sameBytes(w.text(), all));
        EXPECT_EQ(w.log.backlog().keptEntries, 0);
        EXPECT_EQ(w.log.backlog().reason, "");
        ASSERT_EQ(w.reports.size(), 2u);
        EXPECT_EQ(w.reports[1].keptEntries, 0);
        EXPECT_EQ(w.reports[1].droppedEntries, 0);
    }
}

// The memory holds about an hour of blocks, by count and by bytes. Over either bound the
// oldest kept entry goes and is counted, except a record the disk cut: its beginning is in
// the file, so it is kept to be completed and the entries after it go instead.
TEST(SessionLog, KeptEntriesAreBoundedOldestFirstAndCounted) {
    struct Case {
        const char* name;
        std::size_t size;
        int count;         // blocks given while the disk is full
        qint64 room;       // what the disk took of the first of them
        std::size_t gapAt; // the first block given up
        int dropped;
    } cases[] = {
        {"by count", 120, SessionLog::maxKeptEntries + 5, 0, 0, 5},
        {"by bytes", 100 * 1024, 25, 0, 0, 5}, // 20 blocks of 100 KiB fit in 2 MiB
        {"a cut record stays", 120, SessionLog::maxKeptEntries + 5, 50, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FillingDisk disk;
        WatchedLog w;
        w.log.makeFile = disk.files();
        ASSERT_TRUE(w.log.open(folderOf(dir), at(8, 0, 0)));
        disk.leaveRoom(c.room);
        const std::vector<std::string> blocks = records(c.count + 1, c.size);
        for (int i = 0; i < c.count; ++i)
            w.append(blocks[static_cast<std::size_t>(i)]);
        EXPECT_EQ(w.log.backlog().droppedEntries, c.dropped);
        ASSERT_FALSE(w.reports.empty());
        EXPECT_EQ(w.reports.back().droppedEntries, c.dropped);
        EXPECT_GT(w.reports.back().keptEntries, 0);

        disk.free();
        w.append(blocks.back());
        std::vector<std::string> expected = blocks;
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(c.gapAt),
                       expected.begin() + static_cast<std::ptrdiff_t>(c.gapAt) + c.dropped);
        EXPECT_TRUE(sameBytes(w.text(), joined(expected)));
        EXPECT_EQ(w.log.backlog().keptEntries, 0);
        EXPECT_EQ(w.log.backlog().droppedEntries, c.dropped) << "the gap stays known";
    }
}

// Stop or Disconnect while the disk is full: one last try, and what still cannot be written
// is given up and reported as missing from that file. The next log starts clean.
TEST(SessionLog, ClosingWhileBehindTriesOnceMoreThenCountsWhatIsLost) {
    for (const bool roomAtClose : {false, true}) {
        SCOPED_TRACE(roomAtClose ? "room at close" : "still full at close");
        TempDir dir;
        FillingDisk disk;
        WatchedLog w;
        w.log.makeFile = disk.files();
        ASSERT_TRUE(w.log.open(folderOf(dir), at(8, 0, 0)));
        const QString first = w.log.fileName();
        const std::vector<std::string> blocks = records(4);
        w.append(blocks[0]);
        disk.leaveRoom(10);
        w.append(blocks[1]);
        w.append(blocks[2]);
        if (roomAtClose)
            disk.free();
        ASSERT_TRUE(w.log.open(folderOf(dir), at(8, 0, 1))); // closes the first file

        const std::string firstText = readFile(first.toStdString());
        ASSERT_EQ(w.reports.size(), 2u);
        EXPECT_EQ(w.reports[1].fileName, first);
        EXPECT_EQ(w.reports[1].keptEntries, 0);
        if (roomAtClose) {
            EXPECT_TRUE(sameBytes(firstText, joined(blocks, 0).substr(0, 360)));
            EXPECT_EQ(w.reports[1].droppedEntries, 0);
        } else {
            EXPECT_TRUE(sameBytes(firstText, blocks[0] + blocks[1].substr(0, 10)));
            EXPECT_EQ(w.reports[1].droppedEntries, 2);
        }
        EXPECT_EQ(w.reports[1].reason, roomAtClose ? "" : FillingDisk::fullReason);

        disk.free();
        w.append(blocks[3]);
        EXPECT_EQ(w.text(), blocks[3]);
        EXPECT_EQ(w.log.backlog().droppedEntries, 0);
        EXPECT_EQ(w.reports.size(), 2u) << "a clean new file is nothing to report";
    }
}

namespace {

// A tmpfs of 64 KiB mounted for the life of the object, unmounted in any case.
class TinyFileSystem {
public:
    explicit TinyFileSystem(const std::string& folder) : folder_(folder) {
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0)
            mounted_ = true;
        else
            error_ = std::strerror(errno);
    }
    ~TinyFileSystem() {
        if (mounted_ && ::umount2(folder_.c_str(), 0) != 0)
            ::umount2(folder_.c_str(), MNT_DETACH); // a file still open: gone when it closes
    }
    TinyFileSystem(const TinyFileSystem&) = delete;
    TinyFileSystem& operator=(const TinyFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }

    // Writes a file until the system refuses: the disk is full.
    void fill(const std::string& name) const {
        const int fd = ::open((folder_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        const std::string chunk(4096, 'f');
        while (::write(fd, chunk.data(), chunk.size()) > 0) {
        }
        const int refused = errno;
        ::close(fd);
        ASSERT_EQ(refused, ENOSPC) << std::strerror(refused);
    }

private:
    std::string folder_;
    bool mounted_ = false;
    std::string error_;
};

} // namespace

// The same with a real file system that fills up: blocks written before it fills, blocks
// it refuses, and after the filler is deleted one more block brings them all in, each once.
TEST(SessionLog, ARealFullDiskLosesNothingOnceSpaceIsFreed) {
    TempDir dir;
    const std::string folder = dir.file("disk");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    TinyFileSystem disk(folder);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a tmpfs is not permitted here (" << disk.error()
                     << "); the filling-disk tests above show the same without it";
    const std::size_t size = 150; // no divisor of a page's size
    const std::vector<std::string> blocks = records(40, size);
    {
        WatchedLog w;
        ASSERT_TRUE(w.log.open(QString::fromStdString(folder), at(8, 0, 0)));
        for (std::size_t i = 0; i < 3; ++i)
            w.append(blocks[i]);
        disk.fill("filler");
        for (std::size_t i = 3; i + 1 < blocks.size(); ++i)
            w.append(blocks[i]);

        const std::string all = joined(blocks);
        const std::string before = w.text();
        ASSERT_LT(before.size(), all.size() - size) << "the disk was never full";
        EXPECT_TRUE(sameBytes(before, all.substr(0, before.size())));
        // The log's last page ends inside a record.
        EXPECT_NE(before.size() % size, 0u) << "a record is cut by the full disk";
        const SessionLog::Backlog behind = w.log.backlog();
        EXPECT_GT(behind.keptEntries, 0);
        EXPECT_EQ(behind.reason, "No space left on device");
        EXPECT_EQ(behind.fileName.toStdString().rfind(folder + "/Q470Log_", 0), 0u);
        ASSERT_FALSE(w.reports.empty());
        EXPECT_EQ(w.reports.front().reason, "No space left on device");

        ASSERT_EQ(::unlink((folder + "/filler").c_str()), 0);
        w.append(blocks.back());
        EXPECT_TRUE(sameBytes(w.text(), all));
        EXPECT_EQ(w.log.backlog().keptEntries, 0);
        EXPECT_EQ(w.reports.back().keptEntries, 0);
    } // the log closes before the file system goes
}
