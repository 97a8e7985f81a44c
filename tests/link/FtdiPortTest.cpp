#include "FtdiPort.h"
#include "ScriptedDriver.h"
#include "TempDir.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <fstream>

using namespace kestrova;
using kestrova::test::ScriptedDriver;

TEST(FtdiPort, MissingLibraryFailsEveryLaterCallCleanly) {
    LinkDriver driver;
    driver.libraryPath = "/nonexistent/libftd2xx.so";
    FtdiPort port(driver);
    EXPECT_EQ(port.loadLibrary(), FtdiPort::PortNoLibrary);
    EXPECT_EQ(port.library, nullptr);

    EXPECT_EQ(port.findDevice(), FtdiPort::PortNoDevices);
    EXPECT_EQ(port.status, 1u);
    port.status = 0;
    EXPECT_EQ(port.openDevice(), FtdiPort::PortFailed);
    EXPECT_EQ(port.status, 1u);
    EXPECT_EQ(port.closeDeviceChecked(), FtdiPort::PortFailed);
    EXPECT_EQ(port.rxQueueLength(), 0u);
    EXPECT_TRUE(port.readBytes(10).isEmpty());
    port.writeText("#BM?MES*");
    port.discardInput();
    port.closeDevice();
    EXPECT_EQ(port.status, 1u);
}

namespace {

QStringList* debugLines = nullptr;

void keepDebug(QtMsgType, const QMessageLogContext&, const QString& text) {
    debugLines->append(text);
}

} // namespace

// A library that cannot serve as the driver is named with the loader's own reason, both
// for the "Cannot open USB" box and in the debug output; nothing of it is called.
TEST(FtdiPort, UnusableLibraryIsNamedWithTheReason) {
    kestrova::test::TempDir dir;
    const std::string notALibrary = dir.file("libftd2xx.so");
    std::ofstream(notALibrary) << "not a shared object\n";
    struct Case {
        QString library;
        QStringList reason; // each must appear in the problem
    };
    const Case cases[] = {
        // The C library's mathematics: it loads, but has none of the driver's entry points.
        {"libm.so.6", {"libm.so.6", "FT_Write"}},
        {"/nonexistent/libftd2xx.so", {"/nonexistent/libftd2xx.so", "No such file or directory"}},
        {QString::fromStdString(notALibrary),
         {QString::fromStdString(notALibrary), "file too short"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library.toStdString());
        LinkDriver driver;
        driver.libraryPath = c.library;
        FtdiPort port(driver);
        QStringList lines;
        debugLines = &lines;
        const QtMessageHandler previous = qInstallMessageHandler(keepDebug);
        const int loaded = port.loadLibrary();
        qInstallMessageHandler(previous);

        EXPECT_EQ(loaded, FtdiPort::PortNoLibrary);
        const QString problem = port.problem();
        for (const QString& part : c.reason)
            EXPECT_TRUE(problem.contains(part))
                << problem.toStdString() << "\nlacks " << part.toStdString();
        EXPECT_TRUE(lines.contains(problem)) << lines.join('\n').toStdString();
        EXPECT_EQ(port.findDevice(), FtdiPort::PortNoDevices);
        EXPECT_EQ(port.openDevice(), FtdiPort::PortFailed);
        EXPECT_EQ(port.rxQueueLength(), 0u);
    }
}

TEST(FtdiPort, MissingEntryPointFailsOnlyWhatNeedsIt) {
    // Queue, read and write present; no listing, no open, no purge, no close.
    ScriptedDriver::instance().start();
    ScriptedDriver::instance().add(0, "#BM MDM=0*\r\n");
    LinkDriver driver;
    driver.kind = LinkDriver::Kind::Table;
    driver.table = ScriptedDriver::entryPoints();
    driver.table.purge = nullptr;
    FtdiPort port(driver);
    ASSERT_EQ(port.loadLibrary(), FtdiPort::PortOk);

    EXPECT_EQ(port.findDevice(), FtdiPort::PortNoDevices);
    EXPECT_EQ(port.openDevice(), FtdiPort::PortFailed);
    EXPECT_EQ(port.closeDeviceChecked(), FtdiPort::PortFailed);
    EXPECT_EQ(port.status, 1u);

    EXPECT_EQ(port.rxQueueLength(), 12u);
    EXPECT_EQ(port.readBytes(12), "#BM MDM=0*\r\n");
    port.writeText("#BM?PRB*");
    EXPECT_EQ(ScriptedDriver::instance().written, "#BM?PRB*");

    // Without a purge entry, discarding still drops what is queued.
    ScriptedDriver::instance().add(0, "stale");
    port.discardInput();
    EXPECT_EQ(port.rxQueueLength(), 0u);
}
