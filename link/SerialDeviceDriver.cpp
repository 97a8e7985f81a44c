/*
 * Gives QSerialPort the shape of a D2XX driver, so that FtdiPort can use the system's serial ports
 * through the same table of functions as a loaded library. entryPoints() sets the device path and
 * hands out the table; a count request then takes a snapshot of the ports, and later calls look up
 * descriptions, serial numbers and locations in it. Opening creates a port whose address is the
 * handle, and the calls that use a handle first look it up among the open ones. All of this shares
 * one state for the whole process, whatever the number of FtdiPort objects.
 */
#include "SerialDeviceDriver.h"

#include "FtdiPort.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#if defined(Q_OS_UNIX)
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kestrova {

namespace {

using ListedDevice = SerialDeviceDriver::Listed;

// The driver's state: the entry points are plain functions without a context, as a
// loaded library's are. Everything runs on the GUI thread.
struct DriverState {
    // Empty means search; otherwise this path is the only device listed.
    QString explicitPath;
    // The snapshot that device indexes refer to. It changes only when the ports are listed again
    // or entryPoints() clears it, so an index from one count stays valid for the calls that follow
    // it.
    std::vector<ListedDevice> devices;
    // Handles handed out and not yet closed: a stale or foreign handle fails cleanly.
    std::vector<QSerialPort*> openPorts;
    // Why the last open was refused, for the connection's failure message.
    QString openProblem;
};

DriverState& state() {
    static DriverState s;
    return s;
}

// Both lengths leave out the closing zero. With it they come to 16 and 64 bytes, the sizes of the
// serial and description buffers that FtdiPort passes in.
constexpr int maxSerialLength = 15;
constexpr int maxDescriptionLength = 63;

QByteArray clipped(const QByteArray& text, int length) {
    return text.left(length);
}

// Names compared with their runs of digits as numbers: ttyUSB2 before ttyUSB10. (The
// toolkit's collator does this only with some locales and back ends.)
bool naturalLess(const QString& a, const QString& b) {
    int i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const int fromA = i, fromB = j;
            while (i < a.size() && a[i].isDigit())
                ++i;
            while (j < b.size() && b[j].isDigit())
                ++j;
            const qulonglong x = a.mid(fromA, i - fromA).toULongLong();
            const qulonglong y = b.mid(fromB, j - fromB).toULongLong();
            if (x != y)
                return x < y;
            // Equal numbers settle nothing, so the comparison goes on after both runs, even if
            // these differ in length: "02" and "2" count as the same.
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // One name has run out here, and the one with less left goes first: "ttyS" before "ttyS1". Two
    // names used up together give false both ways, as a sort needs for equal items.
    return a.size() - i < b.size() - j;
}

void listDevices() {
    DriverState& s = state();
    s.devices.clear();
    s.openProblem.clear();
    if (!s.explicitPath.isEmpty()) {
        // The description is the very one findDevice() compares with, so a path given by the user
        // passes its test whatever the device calls itself. "PORT" is only a key that
        // openExEntry() finds again.
        s.devices.push_back({s.explicitPath, FtdiPort::converterDescription, "PORT"});
        return;
    }
    std::vector<SerialDeviceDriver::SystemPort> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.push_back(
            {info.portName(), info.systemLocation(), info.description(), info.serialNumber()});
    s.devices = SerialDeviceDriver::listPorts(std::move(ports));
}

void copyText(char* target, const QByteArray& text, int capacity) {
    // The capacity includes the closing zero: with 16, at most 15 bytes are copied and the zero
    // lands at index 15 or before.
    const int n = std::min<int>(text.size(), capacity - 1);
    std::memcpy(target, text.constData(), static_cast<std::size_t>(n));
    target[n] = '\0';
}

// The handle is only compared with the open ports and not followed, so a closed or null one gives
// null here instead of reaching a deleted object.
QSerialPort* portOf(d2xx::Handle handle) {
    const std::vector<QSerialPort*>& open = state().openPorts;
    auto it = std::find(open.begin(), open.end(), static_cast<QSerialPort*>(handle));
    return it == open.end() ? nullptr : *it;
}

// Answers the three requests findDevice() makes, in its order: count, all descriptions, one serial
// number. Only the count looks at the system again; the other two read the snapshot, so they agree
// with each other on which device has which index.
d2xx::Status KESTROVA_D2XX_CALL listDevicesEntry(void* argument1, void* argument2,
                                                 std::uint32_t flags) {
    DriverState& s = state();
    if (flags == d2xx::listNumberOnly) {
        if (!argument1)
            return d2xx::badArgument;
        listDevices();
        *static_cast<std::uint32_t*>(argument1) = static_cast<std::uint32_t>(s.devices.size());
        return d2xx::ok;
    }
    if (flags == (d2xx::listAll | d2xx::description)) {
        char** list = static_cast<char**>(argument1);
        if (!list)
            return d2xx::badArgument;
        std::uint32_t written = 0;
        // Only as many as the caller's null-terminated list has room for.
        for (const ListedDevice& d : s.devices) {
            if (!list[written])
                break;
            copyText(list[written], d.description, maxDescriptionLength + 1);
            ++written;
        }
        // The caller learns how many descriptions were really filled in, which can be fewer than
        // the devices in the snapshot.
        if (argument2)
            *static_cast<std::uint32_t*>(argument2) = written;
        return d2xx::ok;
    }
    if (flags == (d2xx::listByIndex | d2xx::serialNumber)) {
        // For this request the pointer's own value is the index; it points to nothing and must not
        // be followed.
        const auto index = reinterpret_cast<std::uintptr_t>(argument1);
        if (index >= s.devices.size() || !argument2)
            return d2xx::noDevice;
        copyText(static_cast<char*>(argument2), s.devices[index].serial, maxSerialLength + 1);
        return d2xx::ok;
    }
    return d2xx::badArgument;
}

#if defined(Q_OS_UNIX)
// The name goes into the command shown to the user. If neither the account database nor the
// environment knows it, the literal $USER stays in the command for the user's shell to fill in.
QString currentUserName() {
    if (const passwd* entry = ::getpwuid(::getuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    const QString fromEnvironment = qEnvironmentVariable("USER");
    return fromEnvironment.isEmpty() ? QStringLiteral("$USER") : fromEnvironment;
}
#endif

// Asked of the system itself: the port's own error is the same for a refused permission
// and for a device another program holds locked.
QString accessProblem(const QString& portName) {
#if defined(Q_OS_UNIX)
    // A bare name is a device under /dev, as the serial port takes it.
    const QString path =
        portName.startsWith(QLatin1Char('/')) ? portName : QStringLiteral("/dev/") + portName;
    // errno means something only after a failure, so success is turned into 0 here. A device that
    // is merely locked by another program passes this check and gets no permission message.
    const int error = ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0 ? 0 : errno;
    return SerialDeviceDriver::permissionProblem(path, error, currentUserName());
#else
    Q_UNUSED(portName)
    return {};
#endif
}

// On success the port object lives on behind the handle until closeEntry() deletes it; on failure
// it is deleted here and the handle is left untouched.
d2xx::Status openPort(const QString& portName, d2xx::Handle* handle) {
    state().openProblem.clear();
    auto* port = new QSerialPort(portName);
    if (!port->open(QIODevice::ReadWrite)) {
        // The reason is empty unless permission was refused; the port's own error text goes only
        // to the debug output.
        state().openProblem = accessProblem(portName);
        qDebug().noquote() << "Cannot open" << portName << ":" << port->errorString()
                           << state().openProblem;
        delete port;
        return d2xx::ioFailure;
    }
    state().openPorts.push_back(port);
    *handle = port;
    return d2xx::ok;
}

d2xx::Status KESTROVA_D2XX_CALL openExEntry(void* argument, std::uint32_t flags,
                                            d2xx::Handle* handle) {
    if (flags != d2xx::openBySerialNumber || !argument || !handle)
        return d2xx::badArgument;
    const QByteArray serial(static_cast<const char*>(argument));
    DriverState& s = state();
    // An open without an earlier listing still works, because an empty snapshot is filled first. A
    // filled one is used as it is, so the serial number found by findDevice() still leads to the
    // same location.
    if (s.devices.empty())
        listDevices();
    for (const ListedDevice& d : s.devices)
        if (d.serial == serial)
            return openPort(d.location, handle);
    return d2xx::noDevice;
}

d2xx::Status KESTROVA_D2XX_CALL openEntry(int deviceNumber, d2xx::Handle* handle) {
    DriverState& s = state();
    if (s.devices.empty())
        listDevices();
    // The number is a position in the snapshot, counted from 0; with two devices, 2 is already
    // refused.
    if (deviceNumber < 0 || static_cast<std::size_t>(deviceNumber) >= s.devices.size() || !handle)
        return d2xx::noDevice;
    return openPort(s.devices[static_cast<std::size_t>(deviceNumber)].location, handle);
}

d2xx::Status KESTROVA_D2XX_CALL closeEntry(d2xx::Handle handle) {
    QSerialPort* port = portOf(handle);
    if (!port)
        return d2xx::failed;
    std::vector<QSerialPort*>& open = state().openPorts;
    // The port leaves the list before it is deleted, so a second close with the same handle finds
    // nothing and returns a failure instead of deleting twice.
    open.erase(std::find(open.begin(), open.end(), port));
    port->close();
    delete port;
    return d2xx::ok;
}

d2xx::Status KESTROVA_D2XX_CALL getQueueStatusEntry(d2xx::Handle handle, std::uint32_t* rxBytes) {
    QSerialPort* port = portOf(handle);
    if (!port || !rxBytes)
        return d2xx::failed;
    // Take what the device has delivered by now without waiting, so the count is current
    // even when no event loop has run since the last poll.
    port->waitForReadyRead(0);
    // A device that is gone: unplugged (its reads fail for want of the device), or hung up
    // (a pseudo-terminal whose other end closed reads as the end of a file).
    const QSerialPort::SerialPortError error = port->error();
    // Only these two errors mean the device is lost. Others must not end the link: the wait of
    // zero above reports a timeout whenever nothing has arrived. FtdiPort::rxQueueLength() turns
    // the failure into 0, so to a reader a lost device looks like a silent one.
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError)
        return d2xx::ioFailure;
    *rxBytes = static_cast<std::uint32_t>(std::max<qint64>(0, port->bytesAvailable()));
    return d2xx::ok;
}

d2xx::Status KESTROVA_D2XX_CALL readEntry(d2xx::Handle handle, void* buffer,
                                          std::uint32_t bytesToRead, std::uint32_t* bytesReturned) {
    QSerialPort* port = portOf(handle);
    if (!port || !buffer || !bytesReturned)
        return d2xx::failed;
    // Takes what is already buffered, without waiting. Fewer bytes than asked for, even none, is
    // still a success, and the count tells FtdiPort::readBytes() to stop there.
    const qint64 n = port->read(static_cast<char*>(buffer), bytesToRead);
    *bytesReturned = n > 0 ? static_cast<std::uint32_t>(n) : 0;
    return n < 0 ? d2xx::ioFailure : d2xx::ok;
}

d2xx::Status KESTROVA_D2XX_CALL writeEntry(d2xx::Handle handle, void* buffer,
                                           std::uint32_t bytesToWrite,
                                           std::uint32_t* bytesWritten) {
    QSerialPort* port = portOf(handle);
    if (!port || !buffer)
        return d2xx::failed;
    const qint64 n = port->write(static_cast<const char*>(buffer), bytesToWrite);
    // Hand the bytes to the device now rather than at the next event loop pass.
    port->flush();
    // Whatever the flush left behind gets at most 100 ms more. The status below depends on how
    // many bytes the port accepted, not on whether they have all gone out by then.
    if (port->bytesToWrite() > 0)
        port->waitForBytesWritten(100);
    if (bytesWritten)
        *bytesWritten = n > 0 ? static_cast<std::uint32_t>(n) : 0;
    return n == static_cast<qint64>(bytesToWrite) ? d2xx::ok : d2xx::ioFailure;
}

// Nothing is reset: the call only tells whether the handle is open.
d2xx::Status KESTROVA_D2XX_CALL resetDeviceEntry(d2xx::Handle handle) {
    return portOf(handle) ? d2xx::ok : d2xx::failed;
}

d2xx::Status KESTROVA_D2XX_CALL purgeEntry(d2xx::Handle handle, std::uint32_t mask) {
    QSerialPort* port = portOf(handle);
    if (!port)
        return d2xx::failed;
    QSerialPort::Directions directions;
    if (mask & d2xx::purgeReceive)
        directions |= QSerialPort::Input;
    if (mask & d2xx::purgeTransmit)
        directions |= QSerialPort::Output;
    // Bytes the device has already delivered are taken in first, so that the clear drops them as
    // well.
    port->waitForReadyRead(0);
    return port->clear(directions) ? d2xx::ok : d2xx::ioFailure;
}

d2xx::Status KESTROVA_D2XX_CALL setTimeoutsEntry(d2xx::Handle handle, std::uint32_t,
                                                 std::uint32_t) {
    // Reads never wait here: callers ask only for bytes already queued.
    return portOf(handle) ? d2xx::ok : d2xx::failed;
}

// The port is already open when this is called, so the rate is applied at once and a refusal by
// the device shows up in the status.
d2xx::Status KESTROVA_D2XX_CALL setBaudRateEntry(d2xx::Handle handle, std::uint32_t rate) {
    QSerialPort* port = portOf(handle);
    if (!port)
        return d2xx::failed;
    return port->setBaudRate(static_cast<qint32>(rate)) ? d2xx::ok : d2xx::ioFailure;
}

d2xx::Status KESTROVA_D2XX_CALL setDataCharacteristicsEntry(d2xx::Handle handle,
                                                            std::uint8_t wordLength,
                                                            std::uint8_t stopBits,
                                                            std::uint8_t parity) {
    QSerialPort* port = portOf(handle);
    // These limits also keep the two table lookups below within bounds: three stop bit codes and
    // five parity codes.
    if (!port || wordLength < 5 || wordLength > 8 || stopBits > 2 || parity > 4)
        return d2xx::badArgument;
    // Codes: stop bits 0 one, 1 one and a half, 2 two; parity 0 none, 1 odd, 2 even,
    // 3 mark, 4 space.
    static const QSerialPort::StopBits stops[] = {QSerialPort::OneStop, QSerialPort::OneAndHalfStop,
                                                  QSerialPort::TwoStop};
    // A table rather than a cast, because Qt numbers its values differently: its even parity is 2
    // and its odd parity 3, while odd is 1 and even 2 in the codes received here.
    static const QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                   QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                   QSerialPort::SpaceParity};
    // The data bits can be cast, since Qt's values equal the bit counts. The chain stops at the
    // first setting refused, and those made before it stay in force.
    const bool set = port->setDataBits(static_cast<QSerialPort::DataBits>(wordLength)) &&
                     port->setStopBits(stops[stopBits]) && port->setParity(parities[parity]) &&
                     port->setFlowControl(QSerialPort::NoFlowControl);
    return set ? d2xx::ok : d2xx::ioFailure;
}

} // namespace

// Turns the system's ports into the snapshot's entries, in natural name order and with a serial
// number to open each by. If ttyUSB10 and ttyUSB2 both report "A1", ttyUSB2 comes first and keeps
// it, and ttyUSB10, at index 1, becomes "DEV1".
std::vector<SerialDeviceDriver::Listed>
SerialDeviceDriver::listPorts(std::vector<SystemPort> ports) {
    std::stable_sort(ports.begin(), ports.end(), [](const SystemPort& a, const SystemPort& b) {
        return naturalLess(a.name, b.name);
    });
    std::vector<Listed> listed;
    int index = 0;
    for (const SystemPort& port : ports) {
        QByteArray serial = port.serialNumber.toLocal8Bit();
        const bool taken = std::any_of(listed.begin(), listed.end(),
                                       [&](const Listed& o) { return o.serial == serial; });
        // Opening goes by serial number and takes the first match, so a repeated one would lead to
        // the wrong device. One longer than 15 bytes would be cut when copied out and then match
        // nothing.
        if (serial.isEmpty() || serial.size() > maxSerialLength || taken)
            serial = "DEV" + QByteArray::number(index);
        listed.push_back(
            {port.location, clipped(port.description.toLocal8Bit(), maxDescriptionLength), serial});
        ++index;
    }
    return listed;
}

// Speaks of the latest attempt only: a new listing, a new open and entryPoints() each clear it.
// FtdiPort::problem() passes it on for this kind of driver.
QString SerialDeviceDriver::openProblem() {
    return state().openProblem;
}

QString SerialDeviceDriver::permissionProblem(const QString& devicePath, int error,
                                              const QString& userName) {
    // Any other error, and 0 for none, gives an empty text, which callers take as nothing to say
    // about permissions.
    if (error != EACCES && error != EPERM)
        return {};
#if defined(Q_OS_UNIX)
    // Joining the group helps only when the group may read and write the device; joining
    // the superuser's group is never the advice to give.
    struct stat device {};
    // Both bits are required: mode 0660 passes, while 0640 lets the group read but not write and
    // so gets the plain message at the end.
    const mode_t readWrite = S_IRGRP | S_IWGRP;
    if (::stat(QFile::encodeName(devicePath).constData(), &device) == 0 && device.st_gid != 0 &&
        (device.st_mode & readWrite) == readWrite) {
        // A group without a name in the system's database cannot be used in the command, so this
        // case also falls through to the plain message.
        if (const group* owner = ::getgrgid(device.st_gid))
            return QCoreApplication::translate("ViewerUi",
                                               "%1 belongs to the group %2; add your user to it: "
                                               "sudo usermod -aG %2 %3, then log in again.")
                .arg(devicePath, QString::fromLocal8Bit(owner->gr_name), userName);
    }
#else
    Q_UNUSED(userName)
#endif
    return QCoreApplication::translate("ViewerUi", "You have no permission to read and write %1.")
        .arg(devicePath);
}

d2xx::EntryPoints SerialDeviceDriver::entryPoints(const QString& devicePath) {
    // The path holds for the whole process until the next call. Clearing the snapshot makes the
    // next open list the ports again under the new path; ports already open are left alone, so
    // their handles go on working.
    state().explicitPath = devicePath;
    state().devices.clear();
    state().openProblem.clear();
    d2xx::EntryPoints e;
    // Each of the twelve slots must be set: FtdiPort takes an empty one for a missing entry point
    // and fails that step.
    e.open = openEntry;
    e.openEx = openExEntry;
    e.listDevices = listDevicesEntry;
    e.close = closeEntry;
    e.read = readEntry;
    e.write = writeEntry;
    e.resetDevice = resetDeviceEntry;
    e.purge = purgeEntry;
    e.setTimeouts = setTimeoutsEntry;
    e.getQueueStatus = getQueueStatusEntry;
    e.setBaudRate = setBaudRateEntry;
    e.setDataCharacteristics = setDataCharacteristicsEntry;
    return e;
}

} // namespace kestrova
