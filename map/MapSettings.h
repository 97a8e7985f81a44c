#pragma once

#include <QByteArray>
#include <QString>

namespace kestrova {

// What the user chose for the map, kept in the user's settings file (userSettingsPath(): the
// user's configuration folder): the base map, the tile address used when online is chosen,
// and whether the monitoring window shows the map.
class MapSettings {
public:
    // "none", a tile address template or an .mbtiles file (see TileSourceFactory);
    // "none" until the user chooses.
    static QString baseMap();
    static void setBaseMap(const QString& setting);
    // The tile address the Online choice uses; the public OpenStreetMap server by default.
    static QString onlineTemplate();
    static void setOnlineTemplate(const QString& address);
    // Shown on a first start.
    static bool mapShown();
    static void setMapShown(bool shown);
};

} // namespace kestrova
