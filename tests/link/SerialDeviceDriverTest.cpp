#include "SerialDeviceDriver.h"
#include "CommandExchange.h"
#include "FtdiPort.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

#include "TempDir.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

using namespace kestrova;
using kestrova::test::TempDir;

namespace {

// A pseudo-terminal standing in for the converter's device: the test holds the master
// side, the port opens the slave by path, as with --port.
class PseudoTerminal {
public:
    PseudoTerminal() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            slavePath = ptsname(master);
    }
    ~PseudoTerminal() {
        if (master >= 0)
            ::close(master);
    }
    void send(const QByteArray& bytes) const {
        ASSERT_EQ(::write(master, bytes.constData(), static_cast<size_t>(bytes.size())),
                  bytes.size());
    }
    // Everything that arrives within the time given.
    QByteArray receive(int ms) const {
        QByteArray got;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
                char buffer[256];
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n > 0)
                    got.append(buffer, static_cast<int>(n));
            }
        }
        return got;
    }

    int master = -1;
    QString slavePath;
};

struct SilentHost : ExchangeHost {
    void showStatus(const QString&, int) override {}
    void appendToLog(const QString&) override {}
    void showWarning(const QString&) override {}
};

std::uint32_t waitForQueue(FtdiPort& port, std::uint32_t atLeast) {
    QElapsedTimer clock;
    clock.start();
    std::uint32_t n = 0;
    // The time first: a last look at the queue always follows the deadline.
    for (bool late = false; !late; pauseWithEvents(10)) {
        late = clock.elapsed() >= 2000;
        if ((n = port.rxQueueLength()) >= atLeast)
            break;
    }
    return n;
}

} // namespace

TEST(SerialDeviceDriver, ExplicitDeviceIsFoundOpenedAndSpokenTo) {
    PseudoTerminal pty;
    ASSERT_FALSE(pty.slavePath.isEmpty());
    LinkDriver driver;
    driver.kind = LinkDriver::Kind::SerialDevice;
    driver.devicePath = pty.slavePath;
    FtdiPort port(driver);
    ASSERT_EQ(port.loadLibrary(), FtdiPort::PortOk);
    ASSERT_EQ(port.findDevice(), FtdiPort::PortOk);
    EXPECT_STRNE(port.deviceSerial, "");
    ASSERT_EQ(port.closeDeviceChecked(), FtdiPort::PortFailed) << "nothing open yet";
    ASSERT_EQ(port.openDevice(), FtdiPort::PortOk);

    port.writeText("#BM?IDNF*");
    EXPECT_EQ(pty.receive(300), "#BM?IDNF*");
    port.writeText("ab\0cd");
    EXPECT_EQ(pty.receive(200), "ab") << "sent up to the first zero byte";

    pty.send("#BM IDN=Area Monitor;Tavrin-VQ,ZMR-Q470-00;FW 1.86 14/01/20;241Q0417*\r\n");
    SilentHost host;
    CommandExchange exchange(port, host);
    EXPECT_EQ(exchange.readAnswer(),
              "#BM IDN=Area Monitor;Tavrin-VQ,ZMR-Q470-00;FW 1.86 14/01/20;241Q0417*\r\n");

    pty.send("stale bytes");
    ASSERT_EQ(waitForQueue(port, 11), 11u);
    port.discardInput();
    EXPECT_EQ(port.rxQueueLength(), 0u);
    EXPECT_TRUE(port.readBytes(0).isEmpty());

    EXPECT_EQ(port.closeDeviceChecked(), FtdiPort::PortOk);
    EXPECT_EQ(port.closeDeviceChecked(), FtdiPort::PortFailed) << "a closed handle fails cleanly";
    EXPECT_NE(port.status, d2xx::ok);
    EXPECT_EQ(port.rxQueueLength(), 0u);

    // The same port object opens again for the next connection.
    ASSERT_EQ(port.findDevice(), FtdiPort::PortOk);
    ASSERT_EQ(port.openDevice(), FtdiPort::PortOk);
    port.writeText("#BM?MES*");
    EXPECT_EQ(pty.receive(300), "#BM?MES*");
    port.closeDevice();
}

// The converter pulled out: a device whose other end hangs up fails the queue's status, so
// the session sees it gone and opens it again when it is back.
TEST(SerialDeviceDriver, ADeviceThatHangsUpFailsItsQueueStatus) {
    auto pty = std::make_unique<PseudoTerminal>();
    ASSERT_FALSE(pty->slavePath.isEmpty());
    LinkDriver driver;
    driver.kind = LinkDriver::Kind::SerialDevice;
    driver.devicePath = pty->slavePath;
    FtdiPort port(driver);
    ASSERT_EQ(port.loadLibrary(), FtdiPort::PortOk);
    ASSERT_EQ(port.findDevice(), FtdiPort::PortOk);
    ASSERT_EQ(port.openDevice(), FtdiPort::PortOk);
    std::uint32_t waiting = 0;
    ASSERT_EQ(port.ftGetQueueStatus(&waiting), d2xx::ok);

    pty.reset();
    d2xx::Status status = d2xx::ok;
    // The hang-up shows at the next look at the device; a few looks allow for the kernel.
    for (int look = 0; look < 50 && status == d2xx::ok; ++look) {
        status = port.ftGetQueueStatus(&waiting);
        if (status == d2xx::ok)
            pauseWithEvents(10);
    }
    EXPECT_NE(status, d2xx::ok);
    port.closeDevice();
}

TEST(SerialDeviceDriver, MissingDeviceFailsToOpen) {
    LinkDriver driver;
    driver.kind = LinkDriver::Kind::SerialDevice;
    driver.devicePath = "/nonexistent/ttyUSB9";
    FtdiPort port(driver);
    port.loadLibrary();
    ASSERT_EQ(port.findDevice(), FtdiPort::PortOk) << "an explicit path is listed as given";
    EXPECT_EQ(port.openDevice(), FtdiPort::PortFailed);
    EXPECT_NE(port.status, d2xx::ok);
}

// The ports the system lists, as the program's search sees them: in natural order of
// their names, each with a serial number of its own by which it is opened.
TEST(SerialDeviceDriver, PortsAreListedInNaturalOrderWithSerialsOfTheirOwn) {
    const QString longDescription(70, QLatin1Char('d'));
    const std::vector<SerialDeviceDriver::Listed> listed = SerialDeviceDriver::listPorts({
        {"ttyUSB10", "/dev/ttyUSB10", "FT232R USB UART", "A10"},
        {"ttyUSB2", "/dev/ttyUSB2", "FT232R USB UART", "A2"},
        {"ttyS0", "/dev/ttyS0", "", ""},                                  // no serial number
        {"ttyUSB3", "/dev/ttyUSB3", "FT232R USB UART", "A2"},             // one taken already
        {"ttyACM0", "/dev/ttyACM0", longDescription, "0123456789ABCDEF"}, // 16: too long
    });
    struct Expected {
        const char *location, *serial;
    } expected[] = {{"/dev/ttyACM0", "DEV0"},
                    {"/dev/ttyS0", "DEV1"},
                    {"/dev/ttyUSB2", "A2"},
                    {"/dev/ttyUSB3", "DEV3"},
                    {"/dev/ttyUSB10", "A10"}};
    ASSERT_EQ(listed.size(), std::size(expected));
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].location, expected[i].location) << i;
        EXPECT_EQ(listed[i].serial, expected[i].serial) << i;
    }
    EXPECT_EQ(listed[0].description, QByteArray(63, 'd')) << "cut to the caller's buffer";
    EXPECT_EQ(listed[2].description, "FT232R USB UART");
    EXPECT_TRUE(SerialDeviceDriver::listPorts({}).empty());
}

// The simulator's pseudo-terminal server, reached the way a user reaches it with --port.
TEST(SerialDeviceDriver, TalksToTheSimulatorOverItsPseudoTerminal) {
    QProcess server;
    server.start(KESTROVA_Q470_SIM, {"--period=200"});
    ASSERT_TRUE(server.waitForStarted(3000));
    ASSERT_TRUE(server.waitForReadyRead(3000));
    const QString device = QString::fromLocal8Bit(server.readLine()).trimmed();
    ASSERT_TRUE(device.startsWith("/dev/")) << device.toStdString();

    LinkDriver driver;
    driver.kind = LinkDriver::Kind::SerialDevice;
    driver.devicePath = device;
    FtdiPort port(driver);
    port.loadLibrary();
    ASSERT_EQ(port.findDevice(), FtdiPort::PortOk);
    ASSERT_EQ(port.openDevice(), FtdiPort::PortOk);

    SilentHost host;
    CommandExchange exchange(port, host);
    port.writeText("#BM?IDNF*");
    EXPECT_TRUE(exchange.readAnswer().contains("ZMR-Q470-00"));
    port.writeText("#BM$MDM0*");
    EXPECT_EQ(exchange.readAnswer(), "#BM MDM=0*\r\n");

    // Start the stream: blocks arrive on their own, each ending in the frame end.
    port.writeText("#BMSMBSv*");
    EXPECT_TRUE(exchange.pollAnswer());
    port.writeText("#BM?MES*");
    exchange.awaitAnswer();
    port.closeDevice();

    server.terminate();
    EXPECT_TRUE(server.waitForFinished(3000));
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
}

TEST(SerialDeviceDriver, PortDroppedWithoutClosingLetsGoOfTheDevice) {
    PseudoTerminal pty;
    ASSERT_FALSE(pty.slavePath.isEmpty());
    LinkDriver driver;
    driver.kind = LinkDriver::Kind::SerialDevice;
    driver.devicePath = pty.slavePath;
    const auto open = [](FtdiPort& port) {
        return port.loadLibrary() == FtdiPort::PortOk && port.findDevice() == FtdiPort::PortOk &&
               port.openDevice() == FtdiPort::PortOk;
    };
    {
        FtdiPort first(driver);
        ASSERT_TRUE(open(first));
        FtdiPort second(driver);
        EXPECT_FALSE(open(second)) << "the device is held exclusively while open";
        EXPECT_EQ(SerialDeviceDriver::openProblem(), "") << "held by another, not refused";
    } // first goes without closeDevice
    FtdiPort again(driver);
    EXPECT_TRUE(open(again));
    again.writeText("#BM?MES*");
    EXPECT_EQ(pty.receive(300), "#BM?MES*");
}

namespace {

// A stand-in device file in a folder anyone may enter, in a group other than the
// superuser's (the test's own group, or dialout when the test runs as root).
struct GroupDevice {
    GroupDevice() {
        std::filesystem::permissions(dir.path(), std::filesystem::perms::all &
                                                     ~std::filesystem::perms::others_write &
                                                     ~std::filesystem::perms::group_write);
        std::ofstream(path.toStdString()).put('\n');
        gid_t gid = ::getegid();
        if (gid == 0) {
            const group* dialout = ::getgrnam("dialout");
            gid = dialout ? dialout->gr_gid : 0;
        }
        if (gid != 0 && ::chown(path.toLocal8Bit().constData(), ::geteuid(), gid) == 0)
            if (const group* g = ::getgrgid(gid))
                groupName = QString::fromLocal8Bit(g->gr_name);
    }
    void setMode(mode_t mode) const { ASSERT_EQ(::chmod(path.toLocal8Bit().constData(), mode), 0); }

    TempDir dir;
    QString path = QString::fromStdString(dir.file("ttyUSB0"));
    QString groupName; // empty when no such group could be given to the file
};

} // namespace

// What the user is told when the system refuses a device: the group only when joining it
// would help, nothing at all when the failure was not about permission.
TEST(SerialDeviceDriver, PermissionProblemNamesTheGroupOnlyWhenJoiningItHelps) {
    GroupDevice device;
    if (device.groupName.isEmpty())
        GTEST_SKIP() << "no group other than root to give the device file";
    const QString join = device.path + " belongs to the group " + device.groupName +
                         "; add your user to it: sudo usermod -aG " + device.groupName +
                         " alice, then log in again.";
    const QString noPermission = "You have no permission to read and write " + device.path + ".";
    struct Case {
        mode_t mode;
        int error;
        QString expected;
        const char* why;
    } cases[] = {
        {0660, EACCES, join, "the group may read and write"},
        {0060, EPERM, join, "refused either way"},
        {0660, 0, "", "no error"},
        {0660, ENOENT, "", "a missing device is not a permission problem"},
        {0660, EBUSY, "", "neither is a busy one"},
        {0600, EACCES, noPermission, "joining a group that may not read or write does not help"},
        {0640, EACCES, noPermission, "nor one that may only read"},
        {0620, EACCES, noPermission, "nor one that may only write (as pseudo-terminals' tty)"},
    };
    for (const Case& c : cases) {
        device.setMode(c.mode);
        EXPECT_EQ(SerialDeviceDriver::permissionProblem(device.path, c.error, "alice"), c.expected)
            << c.why;
    }
}

TEST(SerialDeviceDriver, PermissionProblemNeverAdvisesJoiningTheSuperusersGroup) {
    struct stat null {};
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    ASSERT_EQ(null.st_gid, 0u) << "a device node of the superuser's group";
    EXPECT_EQ(SerialDeviceDriver::permissionProblem("/dev/null", EACCES, "alice"),
              "You have no permission to read and write /dev/null.");
    EXPECT_EQ(SerialDeviceDriver::permissionProblem("/nonexistent/ttyUSB0", EACCES, "alice"),
              "You have no permission to read and write /nonexistent/ttyUSB0.")
        << "no group to name for what cannot be looked at";
}

// The real refusal, through the port as the program opens it. The superuser opens anything,
// so the attempt runs in a child process that, when started as root, gives up its rights
// for those of nobody (no groups of its own); the device lets its group alone in.
TEST(SerialDeviceDriver, RefusedDeviceLeavesItsProblemForTheFailureMessage) {
    GroupDevice device;
    if (device.groupName.isEmpty())
        GTEST_SKIP() << "no group other than root to give the device file";
    device.setMode(0060);
    const QString expected = device.path + " belongs to the group " + device.groupName +
                             "; add your user to it: sudo usermod -aG ";
    const auto attempt = [&] {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            std::cerr << "cannot drop the superuser's rights\n";
            std::exit(2);
        }
        const auto open = [](const QString& path) {
            LinkDriver driver;
            driver.kind = LinkDriver::Kind::SerialDevice;
            driver.devicePath = path;
            FtdiPort port(driver);
            return port.loadLibrary() == FtdiPort::PortOk &&
                   port.findDevice() == FtdiPort::PortOk && port.openDevice() == FtdiPort::PortOk;
        };
        if (open(device.path)) {
            std::cerr << "the device was not refused\n";
            std::exit(3);
        }
        const QString problem = SerialDeviceDriver::openProblem();
        if (!problem.startsWith(expected)) {
            std::cerr << "problem: " << problem.toStdString() << "\n";
            std::exit(4);
        }
        // The next attempt starts afresh: a missing device or one that opens leaves nothing.
        if (open("/nonexistent/ttyUSB9") || !SerialDeviceDriver::openProblem().isEmpty()) {
            std::cerr << "a missing device: " << SerialDeviceDriver::openProblem().toStdString()
                      << "\n";
            std::exit(5);
        }
        PseudoTerminal pty;
        if (!open(pty.slavePath) || !SerialDeviceDriver::openProblem().isEmpty()) {
            std::cerr << "an open device: " << SerialDeviceDriver::openProblem().toStdString()
                      << "\n";
            std::exit(6);
        }
        std::exit(0);
    };
    EXPECT_EXIT(attempt(), ::testing::ExitedWithCode(0), "");
}
