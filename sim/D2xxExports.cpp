// The exported entry points of libq470-sim-d2xx: a D2XX-compatible driver library whose
// converters have a simulated ZMR-Q470-00 behind them. Configured through the environment
// (KESTROVA_SIM_DEVICES and the KESTROVA_SIM_... options, see README.md); every call takes
// one lock and the steady clock's reading.

#include "D2xxApi.h"
#include "SimulatedD2xx.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <type_traits>

#define KESTROVA_SIM_EXPORT __attribute__((visibility("default")))

using kestrova::d2xx::Handle;
using kestrova::d2xx::Status;
using namespace kestrova::sim;

namespace {

std::mutex& driverLock() {
    static std::mutex lock;
    return lock;
}

// Each distinct complaint once, not at every enumeration.
void report(const std::vector<std::string>& errors) {
    static std::set<std::string> reported;
    for (const std::string& e : errors)
        if (reported.insert(e).second)
            std::fprintf(stderr, "q470-sim-d2xx: %s\n", e.c_str());
}

std::vector<UsbDevice> devicesFromEnvironment() {
    const char* list = std::getenv("KESTROVA_SIM_DEVICES");
    if (!list || !*list)
        return {defaultUsbDevice()};
    std::vector<std::string> errors;
    std::vector<UsbDevice> devices = parseDeviceList(list, errors);
    for (std::string& e : errors)
        e = "KESTROVA_SIM_DEVICES: " + e;
    report(errors);
    return devices;
}

SimulatorOptions optionsFromEnvironmentReported() {
    ParsedOptions parsed =
        optionsFromEnvironment([](const char* name) { return std::getenv(name); });
    report(parsed.errors);
    return parsed.options;
}

SimulatedD2xx& driver() {
    static SimulatedD2xx d(devicesFromEnvironment, optionsFromEnvironmentReported);
    return d;
}

// Where the instruments' time comes from: the steady clock, or a test's own clock.
long long (*clockSource)() = nullptr;

SimTime now() {
    if (clockSource)
        return SimTime(clockSource());
    return std::chrono::duration_cast<SimTime>(std::chrono::steady_clock::now().time_since_epoch());
}

// No exception may leave a C entry point.
template <typename Call> Status guarded(Call call) {
    try {
        std::lock_guard<std::mutex> hold(driverLock());
        return call(driver());
    } catch (...) {
        return kestrova::d2xx::failed;
    }
}

} // namespace

extern "C" {

KESTROVA_SIM_EXPORT Status KESTROVA_D2XX_CALL FT_Open(int deviceNumber, Handle* handle) {
    return guarded([&](SimulatedD2xx& d) { return d.open(deviceNumber, handle, now()); });
}

KESTROVA_SIM_EXPORT Status KESTROVA_D2XX_CALL FT_OpenEx(void* argument, std::uint32_t flags,
                                                        Handle* handle) {
    return guarded([&](SimulatedD2xx& d) { return d.openEx(argument, flags, handle, now()); });
}

KESTROVA_SIM_EXPORT Status KESTROVA_D2XX_CALL FT_ListDevices(void* argument1, void* argument2,
                                                             std::uint32_t flags) {
    return guarded(
        [&](SimulatedD2xx& d) { return d.listDevices(argument1, argument2, flags, now()); });
}

KESTROVA_SIM_EXPORT Status KESTROVA_D2XX_CALL FT_Close(Handle handle) {
    return guarded([&](SimulatedD2xx& d) { return d.close(handle); });
}

KESTROVA_SIM_EXPORT Status KESTROVA_D2XX_CALL FT_Read(Handle handle, void* buffer,
                                                      std::uint32_t bytesToRead,
                                                      std::uint32_t* bytesReturned) {
    return guarded([&](SimulatedD2xx& d) {
        return d.read(handle, buffer, bytesToRead, bytesReturned, now());
    });
}

KESTROVA_SIM_EXPORT Status KESTROVA_D2XX_CALL FT_Write(Handle handle, void* buffer,
                                                       std::uint32_t bytesToWrite,
                                                       std::uint32_t* bytesWritten) {
    return guarded([&](SimulatedD2xx& d) {
        return d.write(handle, buffer, bytesToWrite, bytesWritten, now());
    });
}

KESTROVA_SIM_EXPORT Status KESTROVA_D2XX_CALL FT_ResetDevice(Handle handle) {
    return guarded([&](SimulatedD2xx& d) { return d.resetDevice(handle, now()); });
}

KESTROVA_SIM_EXPORT Status KESTROVA_D2XX_CALL FT_Purge(Handle handle, std::uint32_t mask) {
    return guarded([&](SimulatedD2xx& d) { return d.purge(handle, mask, now()); });
}

KESTROVA_SIM_EXPORT Status KESTROVA_D2XX_CALL FT_SetTimeouts(Handle handle,
                                                             std::uint32_t readTimeout,
                                                             std::uint32_t writeTimeout) {
    return guarded(
        [&](SimulatedD2xx& d) { return d.setTimeouts(handle, readTimeout, writeTimeout, now()); });
}

KESTROVA_SIM_EXPORT Status KESTROVA_D2XX_CALL FT_GetQueueStatus(Handle handle,
                                                                std::uint32_t* rxBytes) {
    return guarded([&](SimulatedD2xx& d) { return d.getQueueStatus(handle, rxBytes, now()); });
}

KESTROVA_SIM_EXPORT Status KESTROVA_D2XX_CALL FT_SetBaudRate(Handle handle,
                                                             std::uint32_t baudRate) {
    return guarded([&](SimulatedD2xx& d) { return d.setBaudRate(handle, baudRate, now()); });
}

KESTROVA_SIM_EXPORT Status KESTROVA_D2XX_CALL FT_SetDataCharacteristics(Handle handle,
                                                                        std::uint8_t wordLength,
                                                                        std::uint8_t stopBits,
                                                                        std::uint8_t parity) {
    return guarded([&](SimulatedD2xx& d) {
        return d.setDataCharacteristics(handle, wordLength, stopBits, parity, now());
    });
}

// Controls for the program's tests, which load this library into their own process:
// they act on every instrument opened so far (see SimulatedInstrument).
KESTROVA_SIM_EXPORT void KestrovaSim_HoldStream(int hold) {
    std::lock_guard<std::mutex> lock(driverLock());
    for (SimulatedInstrument* i : driver().instruments())
        i->holdStream(hold != 0, now());
}

KESTROVA_SIM_EXPORT void KestrovaSim_Unplug() {
    std::lock_guard<std::mutex> lock(driverLock());
    for (SimulatedInstrument* i : driver().instruments())
        i->unplug(now());
}

// The converter of this serial number, pulled out, is plugged in again: it is listed and
// can be opened anew. One converter, not all: the others a test pulled out stay out.
KESTROVA_SIM_EXPORT void KestrovaSim_Replug(const char* serialNumber) {
    if (!serialNumber)
        return;
    std::lock_guard<std::mutex> lock(driverLock());
    driver().replug(serialNumber, now());
}

// From now on the instruments read their time from `source` (milliseconds of a
// monotonic clock), the clock a test runs the program on; null: the steady clock again.
KESTROVA_SIM_EXPORT void KestrovaSim_UseClock(long long (*source)()) {
    std::lock_guard<std::mutex> lock(driverLock());
    clockSource = source;
}

// 1 when no instrument has bytes on their way or unread.
KESTROVA_SIM_EXPORT int KestrovaSim_Quiet() {
    std::lock_guard<std::mutex> lock(driverLock());
    for (SimulatedInstrument* i : driver().instruments())
        if (!i->quiet(now()))
            return 0;
    return 1;
}

} // extern "C"

// The exports have exactly the signatures the port resolves.
namespace d2xx = kestrova::d2xx;
static_assert(std::is_same_v<decltype(&FT_Open), d2xx::OpenFn>);
static_assert(std::is_same_v<decltype(&FT_OpenEx), d2xx::OpenExFn>);
static_assert(std::is_same_v<decltype(&FT_ListDevices), d2xx::ListDevicesFn>);
static_assert(std::is_same_v<decltype(&FT_Close), d2xx::CloseFn>);
static_assert(std::is_same_v<decltype(&FT_Read), d2xx::ReadFn>);
static_assert(std::is_same_v<decltype(&FT_Write), d2xx::WriteFn>);
static_assert(std::is_same_v<decltype(&FT_ResetDevice), d2xx::ResetDeviceFn>);
static_assert(std::is_same_v<decltype(&FT_Purge), d2xx::PurgeFn>);
static_assert(std::is_same_v<decltype(&FT_SetTimeouts), d2xx::SetTimeoutsFn>);
static_assert(std::is_same_v<decltype(&FT_GetQueueStatus), d2xx::GetQueueStatusFn>);
static_assert(std::is_same_v<decltype(&FT_SetBaudRate), d2xx::SetBaudRateFn>);
static_assert(std::is_same_v<decltype(&FT_SetDataCharacteristics), d2xx::SetDataCharacteristicsFn>);
