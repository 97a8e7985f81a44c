/*
 * Lays out a row of controls, the map canvas and a details line, and turns button clicks, band
 * changes and calls from outside into calls on the canvas. The canvas holds the records, the
 * selection and the view, while the widget keeps the tile source the canvas draws from and the
 * last base map error. A selection made on the canvas comes back as a signal, which rewrites the
 * details line and is then passed on as the widget's own signal. A logged track is loaded by
 * setting its classification first and its records after it.
 */
#include "MapWidget.h"

#include "TileSource.h"
#include "TileSourceFactory.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrova {

MapWidget::MapWidget(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(4);
    bandLabel_ = new QLabel(this);
    band_ = new QComboBox(this);
    band_->setObjectName(QStringLiteral("cbMapBand"));
    band_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    band_->setMinimumContentsLength(11); // "UMTS 2140" and the like, never cut
    bandLabel_->setBuddy(band_);
    const auto button = [this](const char* name, const QString& text) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setAutoRaise(false);
        return b;
    };
    zoomIn_ = button("pbMapZoomIn", QStringLiteral("+"));
    zoomOut_ = button("pbMapZoomOut", QString(QChar(0x2212)));
    fit_ = button("pbMapFit", QString());
    follow_ = button("pbMapFollow", QString());
    follow_->setCheckable(true);
    // Nothing is connected to toggled yet, so this sets the button alone and makes no call to the
    // canvas.
    follow_->setChecked(true);
    bar->addWidget(bandLabel_);
    bar->addWidget(band_);
    bar->addStretch(1);
    bar->addWidget(zoomIn_);
    bar->addWidget(zoomOut_);
    bar->addWidget(fit_);
    bar->addWidget(follow_);
    layout->addLayout(bar);

    canvas_ = new MapCanvas(this);
    canvas_->setObjectName(QStringLiteral("mapCanvas"));
    layout->addWidget(canvas_, 1);
    details_ = new QLabel(this);
    details_->setObjectName(QStringLiteral("lbMapDetails"));
    details_->setWordWrap(true);
    // A long word (a path, an address in a message) is cut at the pane's edge instead of
    // widening the pane and the window with it.
    QSizePolicy wraps = details_->sizePolicy();
    wraps.setHorizontalPolicy(QSizePolicy::Ignored);
    details_->setSizePolicy(wraps);
    details_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(details_);

    connect(band_, QOverload<int>::of(&QComboBox::currentIndexChanged), canvas_,
            &MapCanvas::setBand);
    connect(zoomIn_, &QToolButton::clicked, canvas_, [this] { canvas_->zoomBy(1); });
    connect(zoomOut_, &QToolButton::clicked, canvas_, [this] { canvas_->zoomBy(-1); });
    connect(fit_, &QToolButton::clicked, canvas_, &MapCanvas::fitToSurvey);
    connect(follow_, &QToolButton::toggled, canvas_, &MapCanvas::setFollow);
    // The button and the canvas drive each other here. The loop ends by itself, because setChecked
    // emits toggled only when the state really changes.
    connect(canvas_, &MapCanvas::followChanged, follow_, &QToolButton::setChecked);
    connect(canvas_, &MapCanvas::pointSelected, this, [this](int index) {
        showDetails(index);
        emit pointSelected(index);
    });
    // Fills the texts left empty above, so the first showing and a later change of language share
    // one path.
    retranslate();
    setBaseMap(QString());
}

// Members are destroyed before QWidget deletes its children, so tiles_ is gone while the canvas
// still exists.
MapWidget::~MapWidget() {
    // The canvas keeps only a guarded pointer to the source; it goes first all the same.
    canvas_->setTileSource(nullptr);
}

void MapWidget::setBaseMap(const QString& setting, const QString& cacheFolder) {
    TileSourceFactory::Made made = TileSourceFactory::fromSetting(setting, cacheFolder);
    // The canvas moves to the new source before the assignment below destroys the old one. Moving
    // the unique_ptr leaves the object where it is, so the pointer given here stays good.
    canvas_->setTileSource(made.source.get());
    tiles_ = std::move(made.source);
    baseMapError_ = made.error;
    showDetails(canvas_->selected());
}

void MapWidget::setClassification(const std::string& probeName, FieldUnit unit,
                                  const std::array<float, channelSlots>& limits, int bandCount,
                                  const std::array<std::string, channelSlots>& bandNames) {
    std::vector<std::vector<LevelRange>> ranges =
        MapScene::rangesOf(probeName, unit, limits, bandCount);
    QStringList names;
    std::vector<float> bandLimits;
    // The index also reads limits and bandNames, so there must be no more ranges than
    // channelSlots.
    for (std::size_t b = 0; b < ranges.size(); ++b) {
        bandLimits.push_back(limits[b]);
        names << QString::fromStdString(bandNames[b]);
    }
    // Read before clear() loses it, so the user's band survives a new classification where it can.
    // With index 2 chosen and only two new names, 2 < 2 fails and the first band is shown.
    const int shown = band_->currentIndex();
    canvas_->setRanges(std::move(ranges), names, QString::fromStdString(unitName(unit)),
                       std::move(bandLimits));
    {
        // Clearing and refilling the box would emit currentIndexChanged, with -1 on the way, and
        // each would reach the canvas as a band.
        const QSignalBlocker quiet(band_);
        band_->clear();
        band_->addItems(names);
        band_->setCurrentIndex(shown >= 0 && shown < names.size() ? shown : 0);
    }
    // Tells the canvas once, in place of the blocked signals. An empty box has index -1, which
    // becomes 0.
    canvas_->setBand(std::max(band_->currentIndex(), 0));
}

void MapWidget::showTrack(const LoggedTrack& track, const std::array<float, channelSlots>& limits) {
    // The first record's unit stands for the whole track; a track without records has none to
    // give.
    setClassification(track.probeName,
                      track.records.empty() ? UnknownUnit : track.records.front().unit, limits,
                      track.channelCount, track.bandNames);
    canvas_->setVehicleShown(false);
    canvas_->setRecords(MapScene::recordsOf(track));
    showDetails(-1);
}

void MapWidget::showPoint(int index) {
    canvas_->setSelected(index);
    // Read back so that the steps below use the selection the canvas holds, not the number passed
    // in.
    index = canvas_->selected();
    // The view moves only when the point lies outside the canvas, and then centres on it at the
    // same zoom.
    if (index >= 0 && !canvas_->rect().contains(canvas_->screenPosition(index).toPoint())) {
        const MapRecord& r = canvas_->records()[std::size_t(index)];
        canvas_->setView({r.longitude, r.latitude}, canvas_->zoom());
    }
    showDetails(index);
}

// A point's text comes first, then the base map error, then the hint, so an error shows only while
// there is no point text.
void MapWidget::showDetails(int index) {
    QString text = canvas_->detailsText(index);
    if (text.isEmpty())
        text = baseMapError_.isEmpty()
                   ? QCoreApplication::translate("MapWidget",
                                                 "Click a point for its time, position and values.")
                   : baseMapError_;
    details_->setText(text);
}

void MapWidget::retranslate() {
    bandLabel_->setText(QCoreApplication::translate("MapWidget", "Band:"));
    zoomIn_->setToolTip(QCoreApplication::translate("MapWidget", "Zoom in"));
    zoomOut_->setToolTip(QCoreApplication::translate("MapWidget", "Zoom out"));
    fit_->setText(QCoreApplication::translate("MapWidget", "Fit to survey"));
    follow_->setText(QCoreApplication::translate("MapWidget", "Follow"));
    follow_->setToolTip(
        QCoreApplication::translate("MapWidget", "Keep the newest point in view while acquiring"));
    // Builds the details line again, since its text was made in the previous language.
    showDetails(canvas_->selected());
}

void MapWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace kestrova
