#pragma once

// Builds logged-data text the way the monitoring window logs a survey: the probe
// answer, then one line per measurement block with every CR LF turned into ';'.

#include <string>

namespace kestrova::test {

inline const std::string probeAnswer = "#BM PRB=EZ-4K-72:15/03/20;V/m*\r\n";
inline const std::string defaultValues = "1.20;0.50;0.30;0.20;V/m;3.95V";
inline const std::string defaultExtended = ";12;-5;590;23.4;45.1-->05/03/20 09:07:03";

// The instrument's block "MES=<values>\r\n<rmc>\r\n<extended>*\r\n" as the log stores it.
inline std::string blockLine(const std::string& rmc, const std::string& values = defaultValues,
                             const std::string& extended = defaultExtended) {
    return "MES=" + values + ";" + rmc + ";" + extended + "*;\r\n";
}

// A valid fix at the given ddmm.mmmm / dddmm.mmmm texts.
inline std::string rmcAt(const std::string& lat, const std::string& lon,
                         const std::string& status = "A", const std::string& time = "090703.00",
                         const std::string& date = "050320") {
    return "$GPRMC," + time + "," + status + "," + lat + ",N," + lon + ",E,10.0,45.0," + date +
           ",,,A*00";
}

} // namespace kestrova::test
