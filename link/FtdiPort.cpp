#include "FtdiPort.h"

#include "SerialDeviceDriver.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibrary>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace kestrova {

namespace {

constexpr std::size_t descriptionSize = 64;
// Room in the description list beyond the counted devices, in case one is plugged in
// between the count and the listing: a driver may then write one more than counted.
constexpr std::size_t spareDescriptions = 8;

// Fills the slot; the first entry point the library lacks is named in `missing`.
template <typename Fn>
void resolve(QLibrary& library, const char* name, Fn& slot, QString& missing) {
    slot = reinterpret_cast<Fn>(library.resolve(name));
    if (!slot && missing.isEmpty())
        missing = QCoreApplication::translate("ViewerUi", "It lacks the entry point %1.")
                      .arg(QLatin1String(name));
}

// Where the "Cannot open USB" box and the debug output say which library failed and why.
QString libraryProblem(const QString& library, const QString& reason) {
    return QCoreApplication::translate("ViewerUi", "The USB driver library %1 cannot be used:")
               .arg(library) +
           QLatin1Char('\n') + reason;
}

} // namespace

FtdiPort::FtdiPort(LinkDriver driver) : driver_(std::move(driver)) {}

FtdiPort::~FtdiPort() {
    // A port dropped without its owner's close sequence still lets go of the device.
    if (deviceOpen_)
        ftClose();
}

QString FtdiPort::defaultLibraryName() {
#if defined(_WIN32)
    return QStringLiteral("Ftd2xx.dll");
#else
    return QStringLiteral("libftd2xx.so");
#endif
}

int FtdiPort::loadLibrary() {
    switch (driver_.kind) {
    case LinkDriver::Kind::Table:
        entry = driver_.table;
        return PortOk;
    case LinkDriver::Kind::SerialDevice:
        entry = SerialDeviceDriver::entryPoints(driver_.devicePath);
        return PortOk;
    case LinkDriver::Kind::D2xxLibrary:
        break;
    }
    libraryProblem_.clear();
    auto loaded = std::make_unique<QLibrary>(driver_.libraryPath);
    if (!loaded->load()) {
        // The loader's words carry its own reason (dlerror() on Linux): no such file, a
        // file of another architecture, a missing dependency.
        libraryProblem_ = libraryProblem(driver_.libraryPath, loaded->errorString());
        qDebug().noquote() << libraryProblem_;
        return PortNoLibrary;
    }
    library = std::move(loaded);
    d2xx::EntryPoints found{};
    QString missing;
    resolve(*library, "FT_Write", found.write, missing);
    resolve(*library, "FT_Read", found.read, missing);
    resolve(*library, "FT_Open", found.open, missing);
    resolve(*library, "FT_OpenEx", found.openEx, missing);
    resolve(*library, "FT_ListDevices", found.listDevices, missing);
    resolve(*library, "FT_Close", found.close, missing);
    resolve(*library, "FT_ResetDevice", found.resetDevice, missing);
    resolve(*library, "FT_Purge", found.purge, missing);
    resolve(*library, "FT_SetTimeouts", found.setTimeouts, missing);
    resolve(*library, "FT_GetQueueStatus", found.getQueueStatus, missing);
    resolve(*library, "FT_SetBaudRate", found.setBaudRate, missing);
    resolve(*library, "FT_SetDataCharacteristics", found.setDataCharacteristics, missing);
    if (!missing.isEmpty()) {
        // Some other library (a wrong path, a look-alike name): none of it is called, so
        // every later step fails cleanly, as without a library.
        libraryProblem_ = libraryProblem(driver_.libraryPath, missing);
        qDebug().noquote() << libraryProblem_;
        return PortNoLibrary;
    }
    entry = found;
    return PortOk;
}

QString FtdiPort::problem() const {
    if (driver_.kind == LinkDriver::Kind::SerialDevice)
        return SerialDeviceDriver::openProblem();
    return libraryProblem_;
}

int FtdiPort::findDevice() {
    if (!entry.listDevices) {
        status = d2xx::failed;
        return PortNoDevices;
    }
    std::uint32_t count = 0;
    status = entry.listDevices(&count, nullptr, d2xx::listNumberOnly);
    if (status != d2xx::ok || count == 0)
        return PortNoDevices;

    // One 64-byte buffer per device (never fewer than five), and the null-terminated
    // pointer list the driver fills.
    const std::size_t room = std::max<std::size_t>(count, 5) + spareDescriptions;
    std::vector<char> buffers(room * descriptionSize, '\0');
    std::vector<char*> list(room + 1, nullptr);
    for (std::size_t i = 0; i < room; ++i)
        list[i] = buffers.data() + i * descriptionSize;
    std::uint32_t listed = count;
    status = entry.listDevices(list.data(), &listed, d2xx::listAll | d2xx::description);
    if (status != d2xx::ok)
        return PortFailed;

    // The description must be exactly the converter's, with nothing after it.
    const std::size_t devices = std::min<std::size_t>({count, listed, room});
    for (std::size_t i = 0; i < devices; ++i) {
        if (std::memcmp(list[i], converterDescription, sizeof converterDescription) != 0)
            continue;
        char serial[sizeof deviceSerial] = {};
        status = entry.listDevices(reinterpret_cast<void*>(static_cast<std::uintptr_t>(i)), serial,
                                   d2xx::listByIndex | d2xx::serialNumber);
        if (status != d2xx::ok)
            return PortFailed;
        serial[sizeof serial - 1] = '\0';
        std::memcpy(deviceSerial, serial, sizeof deviceSerial);
        return PortOk;
    }
    return PortNotFound;
}

int FtdiPort::openDevice() {
    // Each step stores its status; a missing entry point fails its step with status 1.
    status = ftOpenEx(deviceSerial, d2xx::openBySerialNumber);
    if (status != d2xx::ok)
        return PortFailed;
    status = ftSetBaudRate(baudRate);
    if (status != d2xx::ok)
        return PortFailed;
    status = ftSetDataCharacteristics(8, 0, 0); // 8 data bits, one stop bit, no parity
    if (status != d2xx::ok)
        return PortFailed;
    return PortOk;
}

int FtdiPort::closeDeviceChecked() {
    status = ftClose();
    return status == d2xx::ok ? PortOk : PortFailed;
}

void FtdiPort::closeDevice() {
    status = ftClose();
}

std::uint32_t FtdiPort::rxQueueLength() {
    std::uint32_t bytes = 0;
    if (ftGetQueueStatus(&bytes) != d2xx::ok)
        return 0;
    return bytes;
}

QByteArray FtdiPort::readBytes(std::uint32_t n) {
    QByteArray result;
    if (n == 0)
        return result;
    // One read asks for at most the buffer's size; a larger request is read in parts.
    std::vector<char> buffer(std::min(n, readBufferSize));
    while (n > 0) {
        const std::uint32_t part = std::min<std::uint32_t>(n, readBufferSize);
        std::uint32_t got = 0;
        if (ftRead(buffer.data(), part, &got) != d2xx::ok)
            break;
        got = std::min(got, part);
        result.append(buffer.data(), static_cast<int>(got));
        if (got < part)
            break;
        n -= part;
    }
    return result;
}

void FtdiPort::writeText(const char* text) {
    if (!text)
        return;
    std::uint32_t written = 0;
    ftWrite(text, static_cast<std::uint32_t>(std::strlen(text)), &written);
}

void FtdiPort::discardInput() {
    if (entry.purge)
        ftPurge(d2xx::purgeReceive);
    const std::uint32_t waiting = rxQueueLength();
    if (waiting > 0)
        readBytes(waiting);
}

d2xx::Status FtdiPort::ftOpen(int deviceNumber) {
    const d2xx::Status result = entry.open ? entry.open(deviceNumber, &handle) : d2xx::failed;
    deviceOpen_ = deviceOpen_ || result == d2xx::ok;
    return result;
}

d2xx::Status FtdiPort::ftOpenEx(void* argument, std::uint32_t flags) {
    const d2xx::Status result =
        entry.openEx ? entry.openEx(argument, flags, &handle) : d2xx::failed;
    deviceOpen_ = deviceOpen_ || result == d2xx::ok;
    return result;
}

d2xx::Status FtdiPort::ftListDevices(void* argument1, void* argument2, std::uint32_t flags) {
    return entry.listDevices ? entry.listDevices(argument1, argument2, flags) : d2xx::failed;
}

d2xx::Status FtdiPort::ftClose() {
    deviceOpen_ = false;
    return entry.close ? entry.close(handle) : d2xx::failed;
}

d2xx::Status FtdiPort::ftRead(void* buffer, std::uint32_t bytesToRead,
                              std::uint32_t* bytesReturned) {
    return entry.read ? entry.read(handle, buffer, bytesToRead, bytesReturned) : d2xx::failed;
}

d2xx::Status FtdiPort::ftWrite(const void* buffer, std::uint32_t bytesToWrite,
                               std::uint32_t* bytesWritten) {
    // The library's signature takes a non-const buffer; it only reads it.
    return entry.write ? entry.write(handle, const_cast<void*>(buffer), bytesToWrite, bytesWritten)
                       : d2xx::failed;
}

d2xx::Status FtdiPort::ftResetDevice() {
    return entry.resetDevice ? entry.resetDevice(handle) : d2xx::failed;
}

d2xx::Status FtdiPort::ftPurge(std::uint32_t mask) {
    return entry.purge ? entry.purge(handle, mask) : d2xx::failed;
}

d2xx::Status FtdiPort::ftSetTimeouts(std::uint32_t readTimeout, std::uint32_t writeTimeout) {
    return entry.setTimeouts ? entry.setTimeouts(handle, readTimeout, writeTimeout) : d2xx::failed;
}

d2xx::Status FtdiPort::ftGetQueueStatus(std::uint32_t* rxBytes) {
    return entry.getQueueStatus ? entry.getQueueStatus(handle, rxBytes) : d2xx::failed;
}

d2xx::Status FtdiPort::ftSetBaudRate(std::uint32_t rate) {
    return entry.setBaudRate ? entry.setBaudRate(handle, rate) : d2xx::failed;
}

d2xx::Status FtdiPort::ftSetDataCharacteristics(std::uint8_t wordLength, std::uint8_t stopBits,
                                                std::uint8_t parity) {
    return entry.setDataCharacteristics
               ? entry.setDataCharacteristics(handle, wordLength, stopBits, parity)
               : d2xx::failed;
}

} // namespace kestrova
