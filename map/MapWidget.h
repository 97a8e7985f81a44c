#pragma once

#include "LoggedTrack.h"
#include "MapCanvas.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QToolButton;

namespace kestrova {

class TileSource;

// The map with its controls: the band shown, zoom, fit to the survey, follow the vehicle,
// and a line with the details of the point clicked. It owns its base map.
class MapWidget : public QWidget {
    Q_OBJECT

public:
    explicit MapWidget(QWidget* parent = nullptr);
    ~MapWidget() override;

    MapCanvas* canvas() const { return canvas_; }
    QComboBox* bandSelector() const { return band_; }
    QLabel* detailsLine() const { return details_; }
    QToolButton* followButton() const { return follow_; }

    // The base map a setting names ("none", a tile address template, an .mbtiles file).
    // A setting that cannot be used leaves no base map and says why on the details line.
    void setBaseMap(const QString& setting, const QString& cacheFolder = {});
    TileSource* baseMap() const { return tiles_.get(); }
    QString baseMapError() const { return baseMapError_; }

    // The colour ranges the KML map gives each of the probe's bands (bandCount of them).
    void setClassification(const std::string& probeName, FieldUnit unit,
                           const std::array<float, channelSlots>& limits, int bandCount,
                           const std::array<std::string, channelSlots>& bandNames = bandNameTable);
    // A logged survey: its points as the KML map places them (MapScene::recordsOf),
    // classified as it does.
    void showTrack(const LoggedTrack& track, const std::array<float, channelSlots>& limits);

    // Chooses a point as a click would, without announcing it: marked, in view, detailed.
    void showPoint(int index);

signals:
    // The user chose a point on the map (-1: none).
    void pointSelected(int index);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void showDetails(int index);

    MapCanvas* canvas_ = nullptr;
    QComboBox* band_ = nullptr;
    QToolButton* zoomIn_ = nullptr;
    QToolButton* zoomOut_ = nullptr;
    QToolButton* fit_ = nullptr;
    QToolButton* follow_ = nullptr;
    QLabel* bandLabel_ = nullptr;
    QLabel* details_ = nullptr;
    std::unique_ptr<TileSource> tiles_;
    QString baseMapError_;
};

} // namespace kestrova
