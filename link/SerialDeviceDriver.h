#pragma once

#include "D2xxApi.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace kestrova {

// The D2XX entry points over Qt SerialPort, for systems where the converter is served
// by the operating system's own driver (/dev/ttyUSB* on Linux). Devices are listed with
// their USB description and serial number, lowest port first; with an explicit device
// path only that device is listed, as a converter with the expected description.
class SerialDeviceDriver {
public:
    static d2xx::EntryPoints entryPoints(const QString& devicePath);

    // A serial port as the system describes it.
    struct SystemPort {
        QString name;     // "ttyUSB0"
        QString location; // "/dev/ttyUSB0"
        QString description;
        QString serialNumber;
    };
    // A port as the driver lists it to the program.
    struct Listed {
        QString location;       // what is opened
        QByteArray description; // at most 63 bytes
        QByteArray serial;      // at most 15 bytes, unique in the list
    };
    // The ports in natural order of their names (ttyUSB2 before ttyUSB10); a serial number
    // that is missing, too long or taken already gets the stand-in "DEV" + position, so
    // that opening by serial number always finds exactly that port.
    static std::vector<Listed> listPorts(std::vector<SystemPort> ports);

    // Why the system refused the last device the driver tried to open, told to the user
    // (which device, which group owns it, how to join it); empty when the last open did
    // not fail for lack of permission. Lack of permission is the usual first-run failure
    // on Linux, where the converter's device belongs to the dialout group.
    static QString openProblem();
    // The text of openProblem for a device whose access check gave the errno value `error`
    // (0 for none), for the user `userName`. The group is named only when joining it would
    // help: it may read and write the device and it is not the superuser's group.
    static QString permissionProblem(const QString& devicePath, int error, const QString& userName);
};

} // namespace kestrova
