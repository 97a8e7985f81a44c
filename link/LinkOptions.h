#pragma once

#include "FtdiPort.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kestrova {

// The program's command line, read once at start-up.
struct LinkOptions {
    bool speedDisplay = false; // "/speed", exactly
    bool simulate = false;     // --simulate
    QString portPath;          // --port PATH
    QString d2xxPath;          // --d2xx PATH
    // --map-tiles TEMPLATE|FILE.mbtiles|none: the base map for this run only, in place of the
    // one chosen in the settings.
    std::optional<QString> mapTiles;

    // Parses the arguments after the program name. Returns nothing and sets error for an
    // unknown "--" switch or a switch without its value; other arguments are left to Qt.
    static std::optional<LinkOptions> parse(const QStringList& arguments, QString& error);

    // Windows uses a D2XX library; elsewhere the serial-device adapter, unless a library
    // is asked for. The simulator's library lies beside the executable.
    LinkDriver driver(const QString& applicationDir) const;

    static QString simulatorLibraryName();
};

} // namespace kestrova
