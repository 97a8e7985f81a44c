#pragma once

#include "D2xxApi.h"

#include <QString>

namespace kestrova {

// The D2XX entry points over Qt SerialPort, for systems where the converter is served
// by the operating system's own driver (/dev/ttyUSB* on Linux). Devices are listed with
// their USB description and serial number, lowest port first; with an explicit device
// path only that device is listed, as a converter with the expected description.
class SerialDeviceDriver {
public:
    static d2xx::EntryPoints entryPoints(const QString& devicePath);
};

} // namespace kestrova
