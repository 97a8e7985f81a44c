#pragma once

// The twelve entry points of a D2XX-style USB-serial driver library, as this program
// calls them. Anything that fills a table of these is a driver: the vendor library
// loaded at run time, the built-in serial-device adapter, or the simulated instrument.
// Plain C types only, so a library built without Qt can export them too.

#include <cstdint>

#if defined(_WIN32)
#define KESTROVA_D2XX_CALL __stdcall
#else
#define KESTROVA_D2XX_CALL
#endif

namespace kestrova::d2xx {

using Status = std::uint32_t; // 0 is success
using Handle = void*;

// The program tells only success from failure; the drivers of this program use these.
constexpr Status ok = 0;
constexpr Status failed = 1; // also what the port records for a missing entry point
constexpr Status noDevice = 2;
constexpr Status ioFailure = 3;
constexpr Status badArgument = 4;

// FT_ListDevices flags.
constexpr std::uint32_t listNumberOnly = 0x80000000u;
constexpr std::uint32_t listByIndex = 0x40000000u;
constexpr std::uint32_t listAll = 0x20000000u;
constexpr std::uint32_t serialNumber = 0x00000001u;
constexpr std::uint32_t description = 0x00000002u;
// FT_OpenEx flags.
constexpr std::uint32_t openBySerialNumber = 1;
// FT_Purge masks.
constexpr std::uint32_t purgeReceive = 1;
constexpr std::uint32_t purgeTransmit = 2;

extern "C" {
using OpenFn = Status(KESTROVA_D2XX_CALL*)(int deviceNumber, Handle* handle);
using OpenExFn = Status(KESTROVA_D2XX_CALL*)(void* argument, std::uint32_t flags, Handle* handle);
using ListDevicesFn = Status(KESTROVA_D2XX_CALL*)(void* argument1, void* argument2,
                                                  std::uint32_t flags);
using CloseFn = Status(KESTROVA_D2XX_CALL*)(Handle handle);
using ReadFn = Status(KESTROVA_D2XX_CALL*)(Handle handle, void* buffer, std::uint32_t bytesToRead,
                                           std::uint32_t* bytesReturned);
using WriteFn = Status(KESTROVA_D2XX_CALL*)(Handle handle, void* buffer, std::uint32_t bytesToWrite,
                                            std::uint32_t* bytesWritten);
using ResetDeviceFn = Status(KESTROVA_D2XX_CALL*)(Handle handle);
using PurgeFn = Status(KESTROVA_D2XX_CALL*)(Handle handle, std::uint32_t mask);
using SetTimeoutsFn = Status(KESTROVA_D2XX_CALL*)(Handle handle, std::uint32_t readTimeout,
                                                  std::uint32_t writeTimeout);
using GetQueueStatusFn = Status(KESTROVA_D2XX_CALL*)(Handle handle, std::uint32_t* rxBytes);
using SetBaudRateFn = Status(KESTROVA_D2XX_CALL*)(Handle handle, std::uint32_t baudRate);
using SetDataCharacteristicsFn = Status(KESTROVA_D2XX_CALL*)(Handle handle, std::uint8_t wordLength,
                                                             std::uint8_t stopBits,
                                                             std::uint8_t parity);
}

// The entry points in the order the port holds them; a null entry is a missing one.
struct EntryPoints {
    OpenFn open = nullptr;
    OpenExFn openEx = nullptr;
    ListDevicesFn listDevices = nullptr;
    CloseFn close = nullptr;
    ReadFn read = nullptr;
    WriteFn write = nullptr;
    ResetDeviceFn resetDevice = nullptr;
    PurgeFn purge = nullptr;
    SetTimeoutsFn setTimeouts = nullptr;
    GetQueueStatusFn getQueueStatus = nullptr;
    SetBaudRateFn setBaudRate = nullptr;
    SetDataCharacteristicsFn setDataCharacteristics = nullptr;
};

// The exported names, for loading a library by name.
constexpr const char* entryPointNames[] = {
    "FT_Write",       "FT_Read",           "FT_Open",        "FT_OpenEx",
    "FT_ListDevices", "FT_Close",          "FT_ResetDevice", "FT_Purge",
    "FT_SetTimeouts", "FT_GetQueueStatus", "FT_SetBaudRate", "FT_SetDataCharacteristics",
};

} // namespace kestrova::d2xx
