/*
 * Turns the command line into the LinkDriver that tells FtdiPort where its entry points come from.
 * parse() reads the arguments once and refuses more than one explicit link choice. driver() relies
 * on that: it tests the choices in a fixed order, so a second one would be ignored without a word.
 * When none was given, the platform decides.
 */
#include "LinkOptions.h"

namespace kestrova {

std::optional<LinkOptions> LinkOptions::parse(const QStringList& arguments, QString& error) {
    LinkOptions o;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("/speed")) {
            o.speedDisplay = true;
        } else if (a == QLatin1String("--simulate")) {
            o.simulate = true;
        } else if (a == QLatin1String("--port") || a == QLatin1String("--d2xx")) {
            // The next argument is taken as it stands, even if it looks like a switch: "--port
            // --simulate" gives the path "--simulate".
            if (i + 1 >= arguments.size()) {
                error = a + QStringLiteral(" needs a path");
                return std::nullopt;
            }
            (a == QLatin1String("--port") ? o.portPath : o.d2xxPath) = arguments[++i];
        } else if (a == QLatin1String("--map-tiles")) {
            if (i + 1 >= arguments.size()) {
                error = a + QStringLiteral(" needs a tile address, an .mbtiles file or none");
                return std::nullopt;
            }
            o.mapTiles = arguments[++i];
        } else if (a.startsWith(QLatin1String("--"))) {
            error = QStringLiteral("unknown option ") + a;
            return std::nullopt;
        }
    }
    // A path counts as given only when it is not empty, the same test driver() makes; an empty
    // value therefore means the platform's default.
    const int drivers = int(o.simulate) + int(!o.portPath.isEmpty()) + int(!o.d2xxPath.isEmpty());
    if (drivers > 1) {
        error = QStringLiteral("give only one of --simulate, --port and --d2xx");
        return std::nullopt;
    }
    return o;
}

QString LinkOptions::simulatorLibraryName() {
#if defined(_WIN32)
    return QStringLiteral("q470-sim-d2xx.dll");
#else
    return QStringLiteral("libq470-sim-d2xx.so");
#endif
}

LinkDriver LinkOptions::driver(const QString& applicationDir) const {
    LinkDriver d;
    if (simulate) {
        d.kind = LinkDriver::Kind::D2xxLibrary;
        d.libraryPath = applicationDir + QLatin1Char('/') + simulatorLibraryName();
    } else if (!d2xxPath.isEmpty()) {
        d.kind = LinkDriver::Kind::D2xxLibrary;
        d.libraryPath = d2xxPath;
    } else {
#if defined(_WIN32)
        d.kind = LinkDriver::Kind::D2xxLibrary;
        d.libraryPath = FtdiPort::defaultLibraryName();
        if (!portPath.isEmpty()) {
            d.kind = LinkDriver::Kind::SerialDevice;
            d.devicePath = portPath;
        }
#else
        // An empty devicePath makes the adapter search the system's serial ports; any other path
        // becomes its one listed device.
        d.kind = LinkDriver::Kind::SerialDevice;
        d.devicePath = portPath;
#endif
    }
    return d;
}

} // namespace kestrova
