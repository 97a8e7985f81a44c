#include "SessionLog.h"
#include "FileBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace kestrova;
using kestrova::test::readFile;
using kestrova::test::TempDir;

namespace {

QDateTime at(int h, int m, int s, int day = 14, int month = 12, int year = 2024) {
    return QDateTime(QDate(year, month, day), QTime(h, m, s));
}

QString folderOf(const TempDir& dir) {
    return QString::fromStdString(dir.path().string());
}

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

TEST(SessionLog, ReopeningInTheSameSecondEmptiesTheFile) {
    TempDir dir;
    SessionLog log;
    ASSERT_TRUE(log.open(folderOf(dir), at(8, 0, 0)));
    log.append("first connection*\r\n");
    ASSERT_TRUE(log.open(folderOf(dir), at(8, 0, 0)));
    log.append("second*\r\n");
    EXPECT_EQ(readFile(log.fileName().toStdString()), "second*\r\n");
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
