#pragma once

// The D2XX driver calls over simulated instruments: USB-serial converters with a
// description and a serial number, each with a ZMR-Q470-00 behind it. Time is explicit
// here; the exported entry points (D2xxExports.cpp) pass in the steady clock and hold one
// lock around every call.
//
// The converter list is asked for again at every enumeration, as a real driver scans the
// bus each time; an instrument, once opened, keeps its state (memory, clock, probe) for
// as long as the driver lives, across closing and reopening. Each instrument's test logs
// (command log, block log) are kept as its options say.

#include "D2xxApi.h"
#include "SimulatedInstrument.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::sim {

struct UsbDevice {
    std::string description;  // at most 63 characters are listed
    std::string serialNumber; // at most 15 characters
};

// The converter attached when no list is given.
UsbDevice defaultUsbDevice();

// "description=serial;description=serial"; "none" for no converter at all. Entries that do
// not fit are left out with a message in `errors`.
std::vector<UsbDevice> parseDeviceList(std::string_view text, std::vector<std::string>& errors);

class SimulatedD2xx {
public:
    using DeviceSource = std::function<std::vector<UsbDevice>()>;
    using OptionsSource = std::function<SimulatorOptions()>;

    // `devices` is asked at every enumeration and open; `options` once per instrument,
    // when its converter is first opened.
    SimulatedD2xx(DeviceSource devices, OptionsSource options);
    ~SimulatedD2xx();
    SimulatedD2xx(const SimulatedD2xx&) = delete;
    SimulatedD2xx& operator=(const SimulatedD2xx&) = delete;

    d2xx::Status listDevices(void* argument1, void* argument2, std::uint32_t flags, SimTime now);
    d2xx::Status open(int index, d2xx::Handle* handle, SimTime now);
    d2xx::Status openEx(void* argument, std::uint32_t flags, d2xx::Handle* handle, SimTime now);
    d2xx::Status close(d2xx::Handle handle);
    d2xx::Status read(d2xx::Handle handle, void* buffer, std::uint32_t bytesToRead,
                      std::uint32_t* bytesReturned, SimTime now);
    d2xx::Status write(d2xx::Handle handle, const void* buffer, std::uint32_t bytesToWrite,
                       std::uint32_t* bytesWritten, SimTime now);
    d2xx::Status getQueueStatus(d2xx::Handle handle, std::uint32_t* rxBytes, SimTime now);
    d2xx::Status purge(d2xx::Handle handle, std::uint32_t mask, SimTime now);
    d2xx::Status resetDevice(d2xx::Handle handle, SimTime now);
    d2xx::Status setTimeouts(d2xx::Handle handle, std::uint32_t readTimeout,
                             std::uint32_t writeTimeout, SimTime now);
    d2xx::Status setBaudRate(d2xx::Handle handle, std::uint32_t baudRate, SimTime now);
    d2xx::Status setDataCharacteristics(d2xx::Handle handle, std::uint8_t wordLength,
                                        std::uint8_t stopBits, std::uint8_t parity, SimTime now);

    // The instrument behind a converter, once that converter has been opened; else null.
    SimulatedInstrument* instrument(const std::string& serialNumber);
    // Every instrument whose converter has been opened so far.
    std::vector<SimulatedInstrument*> instruments();
    // The converter of this serial number, if unplugged, is plugged in again at `now`: a
    // new device to the system, so a handle opened before it was pulled out no longer
    // works; it is opened anew.
    void replug(const std::string& serialNumber, SimTime now);

private:
    struct Port;
    // The converters attached at `now`: listed, not unplugged.
    std::vector<UsbDevice> attached(SimTime now);
    Port& portFor(const UsbDevice& device);
    d2xx::Status openPort(const UsbDevice& device, d2xx::Handle* handle, SimTime now);
    // The open port of a handle, or null.
    Port* openPortOf(d2xx::Handle handle);

    DeviceSource devices_;
    OptionsSource options_;
    std::map<std::string, std::unique_ptr<Port>> ports_; // by serial number
};

} // namespace kestrova::sim
