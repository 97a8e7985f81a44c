#include "CommandLine.h"

namespace kestrova {

const char* const programUsage =
    "Usage:\n"
    "  kestrova [/speed] [--simulate | --port DEVICE | --d2xx LIBRARY]\n"
    "           [--map-tiles TEMPLATE|FILE.mbtiles|none]\n"
    "\n"
    "Runs a drive-by survey with the ZMR-Q470-00 field monitor: the live field values\n"
    "with their alarms, the GPS position and speed, and a session log; the logged data\n"
    "are exported to GPX, KML, GeoJSON, CSV and an HTML report. Without --simulate,\n"
    "--port or --d2xx, the instrument's USB-serial converter is found through the\n"
    "system's serial driver (the vendor's D2XX library on Windows).\n"
    "\n"
    "  /speed              adds the diagnostic speed line (written exactly so)\n"
    "  --simulate          uses the simulated instrument (the driver library beside\n"
    "                      the program)\n"
    "  --port DEVICE       uses this serial device (/dev/ttyUSB0, or the /dev/pts/N\n"
    "                      that q470-sim prints)\n"
    "  --d2xx LIBRARY      uses this D2XX driver library\n"
    "  --map-tiles TEMPLATE|FILE.mbtiles|none\n"
    "                      the base map for this run only: a tile address with {z},\n"
    "                      {x} and {y}, an offline MBTiles file, or none\n"
    "  -h, --help          shows this text\n";

bool asksForUsage(const QStringList& arguments) {
    for (const QString& a : arguments)
        if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            return true;
    return false;
}

} // namespace kestrova
