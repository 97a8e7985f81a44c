#pragma once

#include "D2xxApi.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

class QLibrary;

namespace kestrova {

// Where the port's twelve entry points come from.
struct LinkDriver {
    enum class Kind {
        D2xxLibrary,  // a D2XX-compatible library loaded at run time (vendor's or simulator's)
        SerialDevice, // the built-in adapter over Qt SerialPort (Linux's own FTDI driver)
        Table,        // a table the caller fills (tests, embedding)
    };
    Kind kind = Kind::D2xxLibrary;
    QString libraryPath;       // D2xxLibrary: a file name or path for the dynamic loader
    QString devicePath;        // SerialDevice: open this device directly instead of searching
    d2xx::EntryPoints table{}; // Table
};

// The program's one access to the instrument's USB-serial converter: device search by
// USB description, open by serial number at 115200 8N1, raw reads and writes, receive
// queue length. Knows nothing of the command protocol.
class FtdiPort {
public:
    // Results of the composite operations.
    static constexpr int PortOk = 0;
    static constexpr int PortNotFound = -1;
    static constexpr int PortNoDevices = -6;
    static constexpr int PortFailed = -7;
    static constexpr int PortNoLibrary = -8;

    static constexpr char converterDescription[] = "FT232R USB UART";
    static constexpr std::uint32_t baudRate = 115200;
    static constexpr std::uint32_t readBufferSize = 1000000;

    explicit FtdiPort(LinkDriver driver);
    ~FtdiPort();
    FtdiPort(const FtdiPort&) = delete;
    FtdiPort& operator=(const FtdiPort&) = delete;

    // The vendor library's name for this platform.
    static QString defaultLibraryName();

    // PortNoLibrary when the library does not load or lacks one of the twelve entry
    // points; none of it is then called, and problem() tells why.
    int loadLibrary();
    // Why the driver could not be used, for the "Cannot open USB" box and the debug
    // output; empty when nothing went wrong. A library: its name and the loader's reason,
    // or the first entry point it lacks. The serial driver: its openProblem().
    QString problem() const;
    int findDevice();
    int openDevice();
    int closeDeviceChecked();
    void closeDevice();
    std::uint32_t rxQueueLength();
    QByteArray readBytes(std::uint32_t n);
    // Sends the bytes up to, not including, the first zero byte.
    void writeText(const char* text);
    void discardInput();

    // Thin calls: the library's status, or 1 when the entry point is missing.
    d2xx::Status ftOpen(int deviceNumber);
    d2xx::Status ftOpenEx(void* argument, std::uint32_t flags);
    d2xx::Status ftListDevices(void* argument1, void* argument2, std::uint32_t flags);
    d2xx::Status ftClose();
    d2xx::Status ftRead(void* buffer, std::uint32_t bytesToRead, std::uint32_t* bytesReturned);
    d2xx::Status ftWrite(const void* buffer, std::uint32_t bytesToWrite,
                         std::uint32_t* bytesWritten);
    d2xx::Status ftResetDevice();
    d2xx::Status ftPurge(std::uint32_t mask);
    d2xx::Status ftSetTimeouts(std::uint32_t readTimeout, std::uint32_t writeTimeout);
    d2xx::Status ftGetQueueStatus(std::uint32_t* rxBytes);
    d2xx::Status ftSetBaudRate(std::uint32_t rate);
    d2xx::Status ftSetDataCharacteristics(std::uint8_t wordLength, std::uint8_t stopBits,
                                          std::uint8_t parity);

    d2xx::Status status = d2xx::ok;
    d2xx::Handle handle = nullptr;
    // The loaded library. Deleting the object at the end leaves the code mapped: a driver
    // library is never unloaded while the program runs.
    std::unique_ptr<QLibrary> library;
    d2xx::EntryPoints entry{};
    // Serial number of the converter found by findDevice; openDevice opens by it.
    char deviceSerial[16] = {};

    const LinkDriver& driver() const { return driver_; }

private:
    LinkDriver driver_;
    QString libraryProblem_;
    bool deviceOpen_ = false; // a handle was opened and not closed since
};

} // namespace kestrova
