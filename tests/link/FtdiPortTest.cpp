#include "FtdiPort.h"
#include "ScriptedDriver.h"

#include <gtest/gtest.h>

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
