/*
 * Feeds a dockable map pane with the measurement blocks that have a place, and manages which base
 * map lies under them. addBlock turns a reading into a map record, using the segment that
 * stateChanged counts, and has classify run again when the unit changes. Base map choices go
 * through useBaseMap, which tries the setting on the map, then keeps it or falls back, and moves
 * the menu's check mark to match.
 */
#include "LiveMap.h"

#include "FileDialogs.h"
#include "MapSettings.h"
#include "MapWidget.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QStyle>

#include <algorithm>

namespace kestrova {

namespace {

// The pane's width when it first opens; the window grows by it so the values keep theirs.
constexpr int paneWidth = 420;

} // namespace

LiveMap::LiveMap(QMainWindow& window, const Menus& menus, std::optional<QString> runBaseMap)
    : QObject(&window), window_(window), menus_(menus) {
    pane_ = new QDockWidget(&window);
    pane_->setObjectName(QStringLiteral("dockMap"));
    pane_->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    pane_->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    map_ = new MapWidget(pane_);
    map_->setObjectName(QStringLiteral("mapPane"));
    // The map's controls in the desktop's own size, not the large one of the values.
    map_->setFont(QApplication::font());
    pane_->setWidget(map_);
    window.addDockWidget(Qt::RightDockWidgetArea, pane_);

    QAction* toggle = pane_->toggleViewAction();
    toggle->setObjectName(QStringLiteral("actionMap"));
    toggle->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    if (menus_.view)
        menus_.view->insertAction(menus_.view->actions().value(0), toggle);
    const bool shown = MapSettings::mapShown();
    // Restored before toggled is connected below, so that showing or hiding the pane at start does
    // not write the setting back.
    pane_->setVisible(shown);
    if (shown) {
        // The pane and the separator beside it (a window manager keeps a window on its
        // screen).
        const int pane = std::max(paneWidth, pane_->minimumSizeHint().width());
        // A window 800 wide with a pane of 420 and a separator of 6 becomes 1226, which leaves the
        // values their 800.
        window.resize(window.width() + pane +
                          window.style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent),
                      window.height());
        window.resizeDocks({pane_}, {pane}, Qt::Horizontal);
    }
    // Only the user's showing and hiding changes the action, not the window's own.
    connect(toggle, &QAction::toggled, this, [](bool on) { MapSettings::setMapShown(on); });

    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    for (QAction* choice : {menus_.none, menus_.online, menus_.mbTiles})
        if (choice)
            group->addAction(choice);
    if (menus_.none)
        connect(menus_.none, &QAction::triggered, this,
                [this] { useBaseMap(QStringLiteral("none"), true); });
    if (menus_.online)
        connect(menus_.online, &QAction::triggered, this,
                [this] { useBaseMap(MapSettings::onlineTemplate(), true); });
    if (menus_.mbTiles)
        connect(menus_.mbTiles, &QAction::triggered, this, &LiveMap::chooseMbTiles);

    // A base map given for this run wins over the stored one, and false keeps either from being
    // written to the settings.
    useBaseMap(runBaseMap.value_or(MapSettings::baseMap()), false);
    retranslate();
}

QAction* LiveMap::paneAction() const {
    return pane_->toggleViewAction();
}

// The arguments are kept because addBlock calls this again when the blocks' unit changes. Once a
// block has brought a unit, that unit takes the place of limits.wbUnit.
void LiveMap::classify(const std::string& probeModel, const AlarmLimits& limits, int bandCount) {
    probeModel_ = probeModel;
    limits_ = limits;
    bandCount_ = bandCount;
    const QString unit = unit_.isEmpty() ? limits.wbUnit : unit_;
    map_->setClassification(probeModel, unitFromText(unit.trimmed().toStdString()),
                            {limits.wbLimit, limits.e2Limit, limits.e3Limit, limits.e4Limit},
                            bandCount);
}

void LiveMap::addBlock(const LiveReading& reading) {
    // A reading passes only with values and a place; measurement is dereferenced below on the
    // strength of valuesShown.
    if (!reading.valuesShown || !reading.fix || !reading.fix->place)
        return;
    const FixPlace& place = *reading.fix->place;
    const QString unit = QString::fromStdString(reading.measurement->unit);
    if (unit != unit_) {
        unit_ = unit;
        classify(probeModel_, limits_, bandCount_);
    }
    MapRecord record;
    record.latitude = place.latitude;
    record.longitude = place.longitude;
    record.values = reading.measurement->numbers;
    record.time = {place.year, place.month, place.day, place.hour, place.minute, place.second};
    record.segment = segment_;
    map_->canvas()->appendRecord(record);
}

// Calls with Running, Paused, Running raise segment_ by two, so records before and after the pause
// carry different numbers.
void LiveMap::stateChanged(AcquisitionState state) {
    // Every Start opens a new line of the route, as a pause does in the logged survey.
    if (state == AcquisitionState::Running)
        ++segment_;
    map_->canvas()->setVehicleShown(state == AcquisitionState::Running);
}

void LiveMap::useBaseMap(const QString& setting, bool remember) {
    map_->setBaseMap(setting);
    const QString error = map_->baseMapError();
    if (error.isEmpty()) {
        current_ = setting;
        if (remember) {
            // A setting with {z} is also stored as the online template, so the online entry can
            // bring it back after another base map was chosen.
            MapSettings::setBaseMap(setting);
            if (setting.contains(QLatin1String("{z}")))
                MapSettings::setOnlineTemplate(setting);
        }
        markChoice(setting);
        return;
    }
    window_.statusBar()->showMessage(error, 10000);
    if (remember && current_ != setting) {
        // A new choice that cannot be used: the map goes on with the one it had.
        map_->setBaseMap(current_);
        markChoice(current_);
        return;
    }
    // Reached at start, or when the setting already in use fails on being chosen again; the stored
    // setting is left alone.
    current_ = QStringLiteral("none");
    markChoice(current_);
}

void LiveMap::markChoice(const QString& setting) {
    QAction* chosen = menus_.none;
    if (setting.contains(QLatin1String("{z}")))
        chosen = menus_.online;
    else if (setting.endsWith(QLatin1String(".mbtiles"), Qt::CaseInsensitive))
        chosen = menus_.mbTiles;
    // setChecked does not emit triggered, so marking an entry cannot call useBaseMap again.
    if (chosen)
        chosen->setChecked(true);
}

void LiveMap::chooseMbTiles() {
    const QString& current = current_;
    const QString folder = current.endsWith(QLatin1String(".mbtiles"), Qt::CaseInsensitive)
                               ? QFileInfo(current).absolutePath()
                               : QString();
    const QString file = fileDialogs().getOpenFileName(
        &window_, QCoreApplication::translate("LiveMap", "Open an MBTiles file"), folder,
        QCoreApplication::translate("LiveMap", "MBTiles files (*.mbtiles)"));
    if (file.isEmpty()) {
        // The click has already moved the check mark to the MBTiles entry, so cancelling must put
        // it back.
        markChoice(current_);
        return;
    }
    useBaseMap(file, true);
}

void LiveMap::retranslate() {
    // Qt gives the pane's toggle action the same text as this title, so the menu entry is
    // translated along with it.
    pane_->setWindowTitle(QCoreApplication::translate("LiveMap", "Map"));
}

} // namespace kestrova
