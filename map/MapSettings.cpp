#include "MapSettings.h"

#include "OnlineTiles.h"

#include <QSettings>

namespace kestrova {

namespace {

const QString baseMapKey = QStringLiteral("map/baseMap");
const QString templateKey = QStringLiteral("map/onlineTemplate");
const QString shownKey = QStringLiteral("map/shown");

} // namespace

QString MapSettings::baseMap() {
    return QSettings().value(baseMapKey, QStringLiteral("none")).toString();
}

void MapSettings::setBaseMap(const QString& setting) {
    QSettings().setValue(baseMapKey, setting);
}

QString MapSettings::onlineTemplate() {
    const QString address = QSettings().value(templateKey).toString().trimmed();
    return address.isEmpty() ? OnlineTiles::defaultTemplate() : address;
}

void MapSettings::setOnlineTemplate(const QString& address) {
    QSettings().setValue(templateKey, address);
}

bool MapSettings::mapShown() {
    return QSettings().value(shownKey, true).toBool();
}

void MapSettings::setMapShown(bool shown) {
    QSettings().setValue(shownKey, shown);
}

} // namespace kestrova
