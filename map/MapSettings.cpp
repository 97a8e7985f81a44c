#include "MapSettings.h"

#include "OnlineTiles.h"
#include "SettingsFiles.h"

namespace kestrova {

namespace {

const QString baseMapKey = QStringLiteral("map/baseMap");
const QString templateKey = QStringLiteral("map/onlineTemplate");
const QString shownKey = QStringLiteral("map/shown");

} // namespace

// Each goes through the user's settings file with the checks every settings file gets: a
// FIFO or a folder in its place reads as missing instead of holding the start, and without
// a home folder the defaults hold and nothing is written.

QString MapSettings::baseMap() {
    const QVariant setting = userSetting(baseMapKey);
    return setting.isValid() ? setting.toString() : QStringLiteral("none");
}

void MapSettings::setBaseMap(const QString& setting) {
    setUserSetting(baseMapKey, setting);
}

QString MapSettings::onlineTemplate() {
    const QString address = userSetting(templateKey).toString().trimmed();
    return address.isEmpty() ? OnlineTiles::defaultTemplate() : address;
}

void MapSettings::setOnlineTemplate(const QString& address) {
    setUserSetting(templateKey, address);
}

bool MapSettings::mapShown() {
    const QVariant shown = userSetting(shownKey);
    return shown.isValid() ? shown.toBool() : true;
}

void MapSettings::setMapShown(bool shown) {
    setUserSetting(shownKey, shown);
}

} // namespace kestrova
