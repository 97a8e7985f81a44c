/*
 * Answers D2XX-style calls to list, open, configure, read and write USB serial devices with
 * simulated instruments. The device list is fetched from a callback for each listing or opening.
 * The first open of a serial number creates its instrument from the options callback, and later
 * opens reuse it. The handle given out is the port's address, and calls on it fail while the port
 * is closed. Time comes from the caller; an instrument unplugged at that time vanishes from the
 * listings, and transfers on its open port become I/O failures.
 */
#include "SimulatedD2xx.h"

#include "TestLogFiles.h"

#include <algorithm>
#include <cstring>

namespace kestrova::sim {

namespace {

// Buffer sizes the D2XX listing calls write into, terminating NUL included.
constexpr std::size_t descriptionBuffer = 64;
constexpr std::size_t serialBuffer = 16;
// FT_OpenEx also opens by description.
constexpr std::uint32_t openByDescription = 2;

// Cuts the text to fit and always terminates it: a 16-byte buffer keeps at most 15 characters.
// bufferSize must be at least 1, or the subtraction wraps around.
void copyField(char* target, const std::string& text, std::size_t bufferSize) {
    const std::size_t n = std::min(text.size(), bufferSize - 1);
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

std::string_view trimmed(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
        t.remove_suffix(1);
    return t;
}

} // namespace

// State kept per serial number. It outlives close(), so a program that opens the device again
// meets the same instrument and logs.
struct SimulatedD2xx::Port {
    UsbDevice device;
    // Before the instrument, which reports to it, so it is destroyed after it.
    std::unique_ptr<TestLogFiles> logs;
    std::unique_ptr<SimulatedInstrument> instrument;
    // Set only after the instrument exists, so code that gets a port from openPortOf() uses the
    // instrument without a null check.
    bool open = false;
};

UsbDevice defaultUsbDevice() {
    return {"FT232R USB UART", "Q47SIM01"};
}

// A faulty entry is reported in `errors` and skipped while the others are kept: "A=1;B=1;C=2"
// yields A and C and one message about B. The word "none" gives an empty list without an error,
// and so does empty text.
std::vector<UsbDevice> parseDeviceList(std::string_view text, std::vector<std::string>& errors) {
    std::vector<UsbDevice> devices;
    if (trimmed(text) == "none")
        return devices;
    while (!text.empty()) {
        // Without a semicolon the rest is the last entry and the text must be emptied by hand:
        // npos + 1 wraps to 0, so a plain substr would return the same text and the loop would
        // never end.
        const std::size_t semicolon = text.find(';');
        const std::string_view entry = text.substr(0, semicolon);
        text =
            semicolon == std::string_view::npos ? std::string_view() : text.substr(semicolon + 1);
        if (trimmed(entry).empty())
            continue;
        // The serial number follows the last '='; the description may hold any character.
        const std::size_t equals = entry.rfind('=');
        // Splitting at the last sign turns "a=b=X1" into description "a=b" and serial number "X1".
        if (equals == std::string_view::npos) {
            errors.push_back("\"" + std::string(entry) + "\": expects description=serial");
            continue;
        }
        UsbDevice d{std::string(entry.substr(0, equals)),
                    std::string(trimmed(entry.substr(equals + 1)))};
        // The limit leaves room for the NUL in the listing buffer. A longer number would be listed
        // cut short, and opening by the listed text would then find no match.
        if (d.serialNumber.empty() || d.serialNumber.size() >= serialBuffer) {
            errors.push_back("\"" + std::string(entry) +
                             "\": a serial number has 1 to 15 characters");
            continue;
        }
        bool duplicate = false;
        for (const UsbDevice& other : devices)
            duplicate = duplicate || other.serialNumber == d.serialNumber;
        if (duplicate) {
            errors.push_back("\"" + std::string(entry) + "\": serial number listed twice");
            continue;
        }
        devices.push_back(std::move(d));
    }
    return devices;
}

SimulatedD2xx::SimulatedD2xx(DeviceSource devices, OptionsSource options)
    : devices_(std::move(devices)), options_(std::move(options)) {}

SimulatedD2xx::~SimulatedD2xx() = default;

// A device that has never been opened has no instrument to ask and counts as attached. Indexes
// used by listDevices() and open() refer to this filtered list, so when one device is unplugged
// those behind it move up by one.
std::vector<UsbDevice> SimulatedD2xx::attached(SimTime now) {
    std::vector<UsbDevice> list;
    for (UsbDevice& d : devices_()) {
        const auto port = ports_.find(d.serialNumber);
        if (port != ports_.end() && port->second->instrument &&
            port->second->instrument->unplugged(now))
            continue;
        list.push_back(std::move(d));
    }
    return list;
}

// Creates the port on first use and refreshes its description on later ones. The instrument is
// left to openPort().
SimulatedD2xx::Port& SimulatedD2xx::portFor(const UsbDevice& device) {
    std::unique_ptr<Port>& port = ports_[device.serialNumber];
    if (!port)
        port = std::make_unique<Port>();
    port->device = device;
    return *port;
}

// Compares the handle with the known ports and never dereferences it, so a null or unknown handle
// simply yields null, as does the handle of a closed port.
SimulatedD2xx::Port* SimulatedD2xx::openPortOf(d2xx::Handle handle) {
    for (auto& entry : ports_)
        if (entry.second.get() == handle && entry.second->open)
            return entry.second.get();
    return nullptr;
}

// Null both for an unknown serial number and for a port without an instrument. The port keeps
// ownership of what is returned.
SimulatedInstrument* SimulatedD2xx::instrument(const std::string& serialNumber) {
    const auto port = ports_.find(serialNumber);
    return port == ports_.end() ? nullptr : port->second->instrument.get();
}

std::vector<SimulatedInstrument*> SimulatedD2xx::instruments() {
    std::vector<SimulatedInstrument*> all;
    for (auto& entry : ports_)
        if (entry.second->instrument)
            all.push_back(entry.second->instrument.get());
    return all;
}

// Does nothing unless the instrument exists and is unplugged at `now`. The port is closed as well,
// so the program has to open the device again before its calls succeed.
void SimulatedD2xx::replug(const std::string& serialNumber, SimTime now) {
    const auto entry = ports_.find(serialNumber);
    if (entry == ports_.end())
        return;
    Port& port = *entry->second;
    if (!port.instrument || !port.instrument->unplugged(now))
        return;
    port.instrument->replug(now);
    port.open = false;
}

d2xx::Status SimulatedD2xx::listDevices(void* argument1, void* argument2, std::uint32_t flags,
                                        SimTime now) {
    const std::vector<UsbDevice> list = attached(now);
    // With both field bits set, `field` equals neither constant and the call is refused further
    // down, unless the flags are exactly those of the count request.
    const std::uint32_t field = flags & (d2xx::serialNumber | d2xx::description);
    auto text = [field](const UsbDevice& d) {
        return field == d2xx::serialNumber ? d.serialNumber : d.description;
    };
    const std::size_t size = field == d2xx::serialNumber ? serialBuffer : descriptionBuffer;

    if (flags == d2xx::listNumberOnly) {
        if (!argument1)
            return d2xx::badArgument;
        *static_cast<std::uint32_t*>(argument1) = static_cast<std::uint32_t>(list.size());
        return d2xx::ok;
    }
    if (field != d2xx::serialNumber && field != d2xx::description)
        return d2xx::badArgument;
    if ((flags & ~field) == d2xx::listAll) {
        // A null-terminated list of buffers: fill as many as it holds, never more.
        char** buffers = static_cast<char**>(argument1);
        if (!buffers)
            return d2xx::badArgument;
        for (std::size_t i = 0; i < list.size() && buffers[i]; ++i)
            copyField(buffers[i], text(list[i]), size);
        // Reports how many devices are attached, not how many buffers were filled: three devices
        // and two buffers give two texts and the count 3.
        if (argument2)
            *static_cast<std::uint32_t*>(argument2) = static_cast<std::uint32_t>(list.size());
        return d2xx::ok;
    }
    if ((flags & ~field) == d2xx::listByIndex) {
        // Here the pointer's value is itself the index, not an address. Index 0 arrives as a null
        // pointer, so argument1 must not be checked for null.
        const auto index = reinterpret_cast<std::uintptr_t>(argument1);
        if (!argument2)
            return d2xx::badArgument;
        if (index >= list.size())
            return d2xx::noDevice;
        copyField(static_cast<char*>(argument2), text(list[index]), size);
        return d2xx::ok;
    }
    return d2xx::badArgument;
}

// The options are read when the instrument is created, so later changes at their source do not
// reach an existing one. `now` becomes the time handed to the new instrument.
d2xx::Status SimulatedD2xx::openPort(const UsbDevice& device, d2xx::Handle* handle, SimTime now) {
    Port& port = portFor(device);
    if (port.open)
        return d2xx::failed; // one user at a time
    if (!port.instrument) {
        SimulatorOptions options = options_();
        // The logs must be built first, because the next line moves the options away.
        port.logs = std::make_unique<TestLogFiles>(options);
        port.instrument = std::make_unique<SimulatedInstrument>(std::move(options), now);
        port.instrument->setObserver(port.logs.get());
    }
    port.open = true;
    *handle = &port;
    return d2xx::ok;
}

d2xx::Status SimulatedD2xx::open(int index, d2xx::Handle* handle, SimTime now) {
    if (!handle)
        return d2xx::badArgument;
    const std::vector<UsbDevice> list = attached(now);
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        return d2xx::noDevice;
    return openPort(list[static_cast<std::size_t>(index)], handle, now);
}

// Opens the first attached device whose text matches exactly. If several share a description and
// the first is already open, the call fails without trying the next.
d2xx::Status SimulatedD2xx::openEx(void* argument, std::uint32_t flags, d2xx::Handle* handle,
                                   SimTime now) {
    if (!handle || !argument)
        return d2xx::badArgument;
    if (flags != d2xx::openBySerialNumber && flags != openByDescription)
        return d2xx::badArgument;
    const std::string wanted(static_cast<const char*>(argument));
    for (const UsbDevice& d : attached(now)) {
        const std::string& have =
            flags == d2xx::openBySerialNumber ? d.serialNumber : d.description;
        if (have == wanted)
            return openPort(d, handle, now);
    }
    return d2xx::noDevice;
}

d2xx::Status SimulatedD2xx::close(d2xx::Handle handle) {
    Port* port = openPortOf(handle);
    if (!port)
        return d2xx::failed;
    port->open = false;
    return d2xx::ok;
}

// The count is zeroed before any check, so a failed read reports 0 bytes. A bad handle is reported
// ahead of bad arguments, and bad arguments ahead of an unplugged instrument.
d2xx::Status SimulatedD2xx::read(d2xx::Handle handle, void* buffer, std::uint32_t bytesToRead,
                                 std::uint32_t* bytesReturned, SimTime now) {
    Port* port = openPortOf(handle);
    if (bytesReturned)
        *bytesReturned = 0;
    if (!port)
        return d2xx::failed;
    if (!bytesReturned || (!buffer && bytesToRead > 0))
        return d2xx::badArgument;
    if (port->instrument->unplugged(now))
        return d2xx::ioFailure;
    // Never waits: what has arrived, up to the count asked for.
    const std::string bytes = port->instrument->read(bytesToRead, now);
    // A request for 0 bytes may come with a null buffer, which memcpy must not be given.
    if (!bytes.empty())
        std::memcpy(buffer, bytes.data(), bytes.size());
    *bytesReturned = static_cast<std::uint32_t>(bytes.size());
    return d2xx::ok;
}

// Hands the whole buffer to the instrument in one call, so a successful write is never partial.
// Unlike in read(), the count pointer may be null.
d2xx::Status SimulatedD2xx::write(d2xx::Handle handle, const void* buffer,
                                  std::uint32_t bytesToWrite, std::uint32_t* bytesWritten,
                                  SimTime now) {
    Port* port = openPortOf(handle);
    if (bytesWritten)
        *bytesWritten = 0;
    if (!port)
        return d2xx::failed;
    if (!buffer && bytesToWrite > 0)
        return d2xx::badArgument;
    if (port->instrument->unplugged(now))
        return d2xx::ioFailure;
    port->instrument->receive(std::string_view(static_cast<const char*>(buffer), bytesToWrite),
                              now);
    if (bytesWritten)
        *bytesWritten = bytesToWrite;
    return d2xx::ok;
}

// Reports the bytes a read at the same `now` could draw on, capped to what the 32-bit result can
// hold.
d2xx::Status SimulatedD2xx::getQueueStatus(d2xx::Handle handle, std::uint32_t* rxBytes,
                                           SimTime now) {
    Port* port = openPortOf(handle);
    if (rxBytes)
        *rxBytes = 0;
    if (!port)
        return d2xx::failed;
    if (!rxBytes)
        return d2xx::badArgument;
    if (port->instrument->unplugged(now))
        return d2xx::ioFailure;
    const std::size_t pending = port->instrument->pending(now);
    *rxBytes = static_cast<std::uint32_t>(std::min<std::size_t>(pending, UINT32_MAX));
    return d2xx::ok;
}

// Unknown mask bits are refused before anything is dropped. A mask of 0 or of transmit alone
// succeeds without touching the received bytes.
d2xx::Status SimulatedD2xx::purge(d2xx::Handle handle, std::uint32_t mask, SimTime now) {
    Port* port = openPortOf(handle);
    if (!port)
        return d2xx::failed;
    if (mask & ~(d2xx::purgeReceive | d2xx::purgeTransmit))
        return d2xx::badArgument;
    if (port->instrument->unplugged(now))
        return d2xx::ioFailure;
    // Commands are taken at once, so there is never anything left to send.
    if (mask & d2xx::purgeReceive)
        port->instrument->purgeInput(now);
    return d2xx::ok;
}

// Only checks that the port is open and the instrument plugged in; received bytes are not purged.
// setTimeouts() relies on it for exactly these checks.
d2xx::Status SimulatedD2xx::resetDevice(d2xx::Handle handle, SimTime now) {
    Port* port = openPortOf(handle);
    if (!port)
        return d2xx::failed;
    return port->instrument->unplugged(now) ? d2xx::ioFailure : d2xx::ok;
}

d2xx::Status SimulatedD2xx::setTimeouts(d2xx::Handle handle, std::uint32_t, std::uint32_t,
                                        SimTime now) {
    // Reads never wait here, so time-outs change nothing.
    return resetDevice(handle, now);
}

// Both ends of the range are accepted. The rate is checked before the plug, so a rate of 299 gives
// badArgument even on an unplugged instrument.
d2xx::Status SimulatedD2xx::setBaudRate(d2xx::Handle handle, std::uint32_t baudRate, SimTime now) {
    Port* port = openPortOf(handle);
    if (!port)
        return d2xx::failed;
    if (baudRate < 300 || baudRate > 3000000)
        return d2xx::badArgument;
    // Any usual rate is taken; the instrument answers as if it were 115200.
    return port->instrument->unplugged(now) ? d2xx::ioFailure : d2xx::ok;
}

// Checks the settings and stores none of them. The values are codes: 8, 0, 0 is accepted, while 8,
// 1, 0 is refused because 1 is not an accepted stop-bit code.
d2xx::Status SimulatedD2xx::setDataCharacteristics(d2xx::Handle handle, std::uint8_t wordLength,
                                                   std::uint8_t stopBits, std::uint8_t parity,
                                                   SimTime now) {
    Port* port = openPortOf(handle);
    if (!port)
        return d2xx::failed;
    // 7 or 8 data bits; one (0) or two (2) stop bits; none, odd, even, mark or space.
    if ((wordLength != 7 && wordLength != 8) || (stopBits != 0 && stopBits != 2) || parity > 4)
        return d2xx::badArgument;
    return port->instrument->unplugged(now) ? d2xx::ioFailure : d2xx::ok;
}

} // namespace kestrova::sim
