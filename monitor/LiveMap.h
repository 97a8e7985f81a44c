#pragma once

#include "InstrumentSession.h"
#include "SettingsFiles.h"

#include <QObject>
#include <QString>

#include <optional>
#include <string>

class QAction;
class QDockWidget;
class QMainWindow;
class QMenu;

namespace kestrova {

class MapWidget;

// The monitoring window's map: a pane docked beside the values that every block with a valid
// fix adds its point to, the base-map choice of the Preferences menu, and the pane's entry in
// the View menu. Whether the pane is shown and which base map it draws are kept in the
// settings; a base map given on the command line holds for the run only.
class LiveMap : public QObject {
    Q_OBJECT

public:
    struct Menus {
        QMenu* view = nullptr; // the pane's entry goes first here
        QAction* none = nullptr;
        QAction* online = nullptr;
        QAction* mbTiles = nullptr;
    };
    // runBaseMap: the command line's base map, if it gave one.
    LiveMap(QMainWindow& window, const Menus& menus, std::optional<QString> runBaseMap);

    MapWidget* map() const { return map_; }
    QDockWidget* pane() const { return pane_; }
    // The entry that shows and hides the pane.
    QAction* paneAction() const;

    // The probe's bands and their limits colour the points; the unit is the limits' until the
    // blocks tell otherwise.
    void classify(const std::string& probeModel, const AlarmLimits& limits, int bandCount);
    // The point of a shown reading with a valid fix.
    void addBlock(const LiveReading& reading);
    void stateChanged(AcquisitionState state);
    // The base map now, and optionally from now on.
    void useBaseMap(const QString& setting, bool remember);
    void retranslate();

private:
    void chooseMbTiles();
    void markChoice(const QString& setting);

    QMainWindow& window_;
    Menus menus_;
    QDockWidget* pane_ = nullptr;
    MapWidget* map_ = nullptr;
    std::string probeModel_;
    AlarmLimits limits_;
    int bandCount_ = 0;
    QString current_ = QStringLiteral("none"); // the base map in use
    QString unit_;                             // of the last block
    int segment_ = 0;
};

} // namespace kestrova
