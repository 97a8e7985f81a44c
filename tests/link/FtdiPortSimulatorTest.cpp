// The port through the simulated instrument's D2XX-compatible library, loaded at run time
// exactly as the program loads a driver library.

#include "CommandExchange.h"
#include "FtdiPort.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace kestrova;

namespace {

// Drops every report, so a timed-out wait shows only as the empty string readAnswer returns.
struct SilentHost : ExchangeHost {
    void showStatus(const QString&, int) override {}
    void appendToLog(const QString&) override {}
    void showWarning(const QString&) override {}
};

// Each test gets a freshly loaded port. The device list travels through an environment variable
// that attach() sets after SetUp has loaded the library, so a test can swap the converters between
// two calls on the same port.
class FtdiPortSimulator : public ::testing::Test {
protected:
    void SetUp() override {
        LinkDriver driver;
        driver.libraryPath = KESTROVA_SIM_D2XX;
        port = std::make_unique<FtdiPort>(driver);
        ASSERT_EQ(port->loadLibrary(), FtdiPort::PortOk);
        EXPECT_TRUE(port->problem().isEmpty()) << port->problem().toStdString();
    }
    // The variable belongs to the whole process, so one left set would reach the next test run in
    // it.
    void TearDown() override { qunsetenv("KESTROVA_SIM_DEVICES"); }

    // The converters attached from now on: "description=serial;...".
    static void attach(const char* devices) { qputenv("KESTROVA_SIM_DEVICES", devices); }

    // Returns the queue length once it is above zero, which may be only part of an answer, or 0
    // after about two seconds.
    std::uint32_t waitForQueue() {
        QElapsedTimer clock;
        clock.start();
        std::uint32_t n = 0;
        // The time first: a last look at the queue always follows the deadline.
        for (bool late = false; !late; pauseWithEvents(10)) {
            late = clock.elapsed() >= 2000;
            if ((n = port->rxQueueLength()) > 0)
                break;
        }
        return n;
    }

    std::unique_ptr<FtdiPort> port;
};

} // namespace

TEST_F(FtdiPortSimulator, FindsTheConverterByItsExactDescription) {
    // Entries 0 and 1 are longer and shorter than the wanted name, so a prefix match either way
    // would pick the wrong converter; entries 2 and 3 both match.
    attach("FT232R USB UART X=LONGER;FT232R USB UAR=SHORTER;FT232R USB UART=FIRST;"
           "FT232R USB UART=SECOND");
    ASSERT_EQ(port->findDevice(), FtdiPort::PortOk);
    EXPECT_STREQ(port->deviceSerial, "FIRST") << "the lower device index wins";

    attach("FT232R USB UART X=LONGER;FT232R USB UAR=SHORTER;ft232r usb uart=LOWER");
    EXPECT_EQ(port->findDevice(), FtdiPort::PortNotFound);
    EXPECT_STREQ(port->deviceSerial, "FIRST") << "a failed search keeps the last serial number";

    attach("none");
    EXPECT_EQ(port->findDevice(), FtdiPort::PortNoDevices);
}

TEST_F(FtdiPortSimulator, MoreThanFiveConvertersAreListedWithoutOverflow) {
    std::string devices;
    // Names the entries S0 to S8; the only match sits at index 7.
    for (int i = 0; i < 9; ++i)
        devices += (i ? ";" : "") + std::string(i == 7 ? "FT232R USB UART" : "Other adapter") +
                   "=S" + std::to_string(i);
    attach(devices.c_str());
    ASSERT_EQ(port->findDevice(), FtdiPort::PortOk);
    EXPECT_STREQ(port->deviceSerial, "S7");
}

TEST_F(FtdiPortSimulator, OpensAndExchangesWithTheInstrument) {
    attach("FT232R USB UART=Q47TEST1");
    ASSERT_EQ(port->findDevice(), FtdiPort::PortOk);
    ASSERT_EQ(port->closeDeviceChecked(), FtdiPort::PortFailed) << "nothing is open yet";
    ASSERT_EQ(port->openDevice(), FtdiPort::PortOk);

    SilentHost host;
    CommandExchange exchange(*port, host);
    port->writeText("#BM?IDNF*");
    const QString identity = exchange.readAnswer();
    EXPECT_TRUE(identity.startsWith("#BM IDN=")) << identity.toStdString();
    EXPECT_TRUE(identity.contains("ZMR-Q470-00")) << identity.toStdString();

    // Only the bytes before an embedded zero are sent: one command, one answer.
    port->writeText("#BM?PRB*\0#BM?IDNF*");
    EXPECT_TRUE(exchange.readAnswer().startsWith("#BM PRB="));
    // An answer to the second command would need time to arrive, so the empty queue proves
    // something only after this pause.
    pauseWithEvents(300);
    EXPECT_EQ(port->rxQueueLength(), 0u);

    port->writeText("#BM?MES*");
    // The answer stays unread, because discardInput needs bytes in the queue to show that it drops
    // them.
    ASSERT_GT(waitForQueue(), 0u);
    pauseWithEvents(100); // the whole answer is in
    port->discardInput();
    EXPECT_EQ(port->rxQueueLength(), 0u);
    EXPECT_TRUE(port->readBytes(0).isEmpty());

    EXPECT_EQ(port->closeDeviceChecked(), FtdiPort::PortOk);
    EXPECT_EQ(port->closeDeviceChecked(), FtdiPort::PortFailed);
    EXPECT_EQ(port->rxQueueLength(), 0u) << "a closed port reads as empty";
}

TEST_F(FtdiPortSimulator, UnknownSerialNumberDoesNotOpen) {
    attach("FT232R USB UART=PRESENT");
    ASSERT_EQ(port->findDevice(), FtdiPort::PortOk);
    attach("FT232R USB UART=REPLACED"); // unplugged and another converter attached
    // The port still holds the serial number PRESENT from the search. Opening goes by that number,
    // so a converter with the same description but another serial is refused.
    EXPECT_EQ(port->openDevice(), FtdiPort::PortFailed);
    EXPECT_NE(port->status, d2xx::ok);
}
