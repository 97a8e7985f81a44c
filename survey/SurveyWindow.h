#pragma once

#include "LoggedTrack.h"
#include "SurveyStatistics.h"
#include "TrackExporter.h"

#include <QMainWindow>
#include <QString>
#include <QUrl>

#include <array>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace kestrova {

class LevelChart;
class MapWidget;

// A logged survey opened after the drive: the map of its points, the statistics of every
// band and the chosen band's level along the route. A point chosen on the map or in the
// chart is shown in both. From here the survey is exported in every format.
class SurveyWindow : public QMainWindow {
    Q_OBJECT

public:
    // sourceFile: what the track was read from (no export may replace it). limits: the
    // alarm limits in band order, for the colour ranges and the statistics.
    SurveyWindow(LoggedTrack track, QString sourceFile, std::array<float, channelSlots> limits,
                 QString dataFolder, QString reportLanguage, QWidget* parent = nullptr);
    ~SurveyWindow() override;

    // The limits a survey is read against: those kept for its probe in the data folder, the
    // probe's defaults when none are kept, or fallback for a probe this program does not know.
    static std::array<float, channelSlots>
    limitsFor(const LoggedTrack& track, const QString& dataFolder,
              const std::array<float, channelSlots>& fallback);

    MapWidget* map() const { return map_; }
    LevelChart* chart() const { return chart_; }
    QTableWidget* statisticsTable() const { return table_; }
    QLabel* summary() const { return summary_; }
    const LoggedTrack& track() const { return track_; }
    // Along the route from its start, in km, for each point of the map: driven as the
    // statistics add it up (a pause's gap is not), so the last is the header's distance.
    const std::vector<double>& distances() const { return distanceKm_; }

    void exportAs(OutputFormat format);
    // Opens a folder or a report on the desktop (tests replace it).
    std::function<bool(const QUrl&)> openUrl;

signals:
    void openSurveyRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void fillStatistics();
    void showBand(int band);

    LoggedTrack track_;
    QString sourceFile_;
    std::array<float, channelSlots> limits_;
    QString dataFolder_;
    QString reportLanguage_;
    SurveyStatistics statistics_;
    std::vector<double> distanceKm_;

    MapWidget* map_ = nullptr;
    LevelChart* chart_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* exportLabel_ = nullptr;
    // The export buttons, one per output format, and their captions.
    std::vector<std::pair<QPushButton*, const char*>> exports_;
    QPushButton* open_ = nullptr;
};

} // namespace kestrova
