#include "ReportMaker.h"

#include "DataFolder.h"
#include "MapSettings.h"
#include "ReportBaseMapTiles.h"
#include "SettingsFiles.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>

#include <cmath>
#include <memory>

namespace kestrova {

ReportSettings windowReportSettings(std::unique_ptr<ReportBaseMapTiles>& baseMap) {
    ReportSettings settings;
    // The settings file holds the sample distance the dialog last saved, the one in use;
    // without a data folder or a file there is none to state.
    if (!dataFolder().isEmpty()) {
        const QString file = dataFolder() + QStringLiteral("/KestrovaInit.ini");
        if (QFileInfo(file).isFile()) {
            const float distance = readSettingsFile(file).sampleDistance;
            if (std::isfinite(distance) && distance > 0.0f)
                settings.sampleDistanceM = distance;
        }
    }
    settings.localZone = [zone = QTimeZone::systemTimeZone()](long long utcSeconds) {
        const QDateTime at = QDateTime::fromSecsSinceEpoch(utcSeconds, QTimeZone::utc());
        return LocalZone{zone.offsetFromUtc(at), zone.abbreviation(at).toStdString()};
    };
    baseMap = ReportBaseMapTiles::fromSetting(MapSettings::baseMap());
    settings.baseMap = baseMap.get();
    return settings;
}

WriteOutcome makeReport(const std::string& path, const LoggedTrack& track,
                        const SurveyStatistics& statistics, ReportLanguage language) {
    std::unique_ptr<ReportBaseMapTiles> baseMap;
    return exportReport(path, track, statistics, language, windowReportSettings(baseMap));
}

} // namespace kestrova
