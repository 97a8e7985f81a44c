/*
 * Shows one logged survey as a map, a statistics table and a level chart, all fed from the same
 * track and alarm limits. The constructor works out the statistics, lays out the widgets, gives
 * the track to the map, builds the distances from the same track and then fills chart, table and
 * texts. The chart has one entry for each of the map's points, so an index means the same point in
 * both and selections pass between them by index. A change of band refills the chart from the
 * map's canvas; a change of language only sets the texts again.
 */
#include "SurveyWindow.h"

#include "LevelChart.h"
#include "MapWidget.h"
#include "ProbeIdentification.h"
#include "ProbeLimitsFile.h"
#include "SettingsFiles.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

// The cells in fillStatistics and the row labels in retranslate both have this many entries in the
// same order; a new figure needs a change in all three places.
constexpr int statisticRows = 9;
// The window's first size: with a window manager's title bar and a panel it fits a laptop
// screen of 1366 x 768, its export buttons in sight.
constexpr QSize firstSize(1200, 660);

// Four significant digits, so 12.3456 reads 12.35; a figure that could not be formed shows as a
// dash, not as a zero.
template <class T> QString number(const std::optional<T>& value) {
    return value ? QString::number(double(*value), 'g', 4) : QStringLiteral("–");
}

} // namespace

// The steps lean on one another: showBand needs the map's points and distanceKm_, and retranslate
// needs the rows that fillStatistics creates. The parameters are moved from, so the body reads
// only the members.
SurveyWindow::SurveyWindow(LoggedTrack track, QString sourceFile,
                           std::array<float, channelSlots> limits, QString dataFolder,
                           QString reportLanguage, QWidget* parent)
    : QMainWindow(parent), track_(std::move(track)), sourceFile_(std::move(sourceFile)),
      limits_(limits), dataFolder_(std::move(dataFolder)),
      reportLanguage_(std::move(reportLanguage)) {
    setObjectName(QStringLiteral("SurveyWindow"));
    // Only a default: exportAs reads the member at each export, so a replacement set after
    // construction takes effect.
    openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    statistics_ = surveyStatistics(track_, limits_);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    summary_ = new QLabel(central);
    summary_->setObjectName(QStringLiteral("lbSurveySummary"));
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(summary_);

    auto* upright = new QSplitter(Qt::Vertical, central);
    auto* across = new QSplitter(Qt::Horizontal, upright);
    map_ = new MapWidget(across);
    map_->setObjectName(QStringLiteral("surveyMap"));
    table_ = new QTableWidget(across);
    table_->setObjectName(QStringLiteral("twStatistics"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A column is a band, so selecting whole columns lets showBand mark the chosen one.
    table_->setSelectionBehavior(QAbstractItemView::SelectColumns);
    across->addWidget(map_);
    across->addWidget(table_);
    across->setStretchFactor(0, 3);
    across->setStretchFactor(1, 2);
    chart_ = new LevelChart(upright);
    chart_->setObjectName(QStringLiteral("surveyChart"));
    upright->addWidget(across);
    upright->addWidget(chart_);
    upright->setStretchFactor(0, 3);
    upright->setStretchFactor(1, 1);
    // Only the splitter has a stretch, so spare height goes to map, table and chart and not to the
    // summary or the buttons.
    layout->addWidget(upright, 1);

    auto* buttons = new QHBoxLayout;
    open_ = new QPushButton(central);
    open_->setObjectName(QStringLiteral("pbOpenSurvey"));
    buttons->addWidget(open_);
    buttons->addStretch(1);
    exportLabel_ = new QLabel(central);
    buttons->addWidget(exportLabel_);
    // One button per output format. The formats' own names stand in every language; only
    // the report's caption is marked for translation.
    for (const OutputFormatRow& row : outputFormats()) {
        auto* button = new QPushButton(central);
        button->setObjectName(QStringLiteral("pbExport") + QLatin1String(row.name));
        buttons->addWidget(button);
        // The pointer to the untranslated caption is kept, not a copy, so the text must outlive
        // the window; retranslate looks it up anew for each language.
        exports_.emplace_back(button, row.buttonCaption);
        connect(button, &QPushButton::clicked, this, [this, f = row.format] { exportAs(f); });
    }
    layout->addLayout(buttons);
    setCentralWidget(central);
    connect(open_, &QPushButton::clicked, this, &SurveyWindow::openSurveyRequested);

    // Must come before the distances and showBand, which both read the canvas's records.
    map_->showTrack(track_, limits_);
    map_->followButton()->hide(); // nothing moves in a logged survey
    // Distance along the route at each of the map's points, added up as the statistics add
    // the distance driven (a pause's gap is not driven): the chart ends where the header's
    // distance does. The record that opens a line of the route is no point of the map.
    distanceKm_.reserve(map_->canvas()->records().size());
    // The sum runs on over the whole track and is never reset at a new segment. With steps of 0 m
    // for an opening record, then 50 m and 70 m, the entries are 0.05 and 0.12 km.
    double metres = 0.0;
    forEachSurveyStep(track_, [&](const MeasurementRecord& record, int, double step) {
        metres += step;
        if (!startsSegment(record))
            distanceKm_.push_back(metres / 1000.0);
    });
    // Connected once the distances exist, since showBand hands them to the chart. The overload is
    // spelled out because Qt 5 has two signals of this name.
    connect(map_->bandSelector(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SurveyWindow::showBand);
    // The two connections form a ring, which ends at setSelected because it does not announce the
    // change.
    connect(map_, &MapWidget::pointSelected, chart_, &LevelChart::setSelected);
    connect(chart_, &LevelChart::pointSelected, map_, &MapWidget::showPoint);
    showBand(0);
    fillStatistics();
    retranslate();
    resize(firstSize);
    // The table gets the room its figures need; the map the rest.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Row labels, all columns, both frame edges and a vertical scroll bar: the width at which no
    // figure is cut off.
    const int tableWidth = table_->verticalHeader()->sizeHint().width() +
                           table_->horizontalHeader()->length() + 2 * table_->frameWidth() +
                           table_->verticalScrollBar()->sizeHint().width();
    // The map asks for at least half the window. At 1200 wide, a table of 500 leaves it 700; a
    // table of 800 would leave 400, so it asks for 600 and the splitter scales both to fit.
    across->setSizes({std::max(width() - tableWidth, width() / 2), tableWidth});
}

// The widgets are children of the window and Qt deletes them with it, so the raw pointers need no
// clean-up.
SurveyWindow::~SurveyWindow() = default;

// Matches the probe by the name in the track; a negative index means no match and returns the
// fallback before any limits are read.
std::array<float, channelSlots>
SurveyWindow::limitsFor(const LoggedTrack& track, const QString& dataFolder,
                        const std::array<float, channelSlots>& fallback) {
    const ProbeMatch match = matchProbe(track.probeName);
    if (match.index < 0)
        return fallback;
    // The first record's unit stands for the whole track; a track without records asks with the
    // unknown unit.
    const QString unit = QString::fromStdString(
        unitName(track.records.empty() ? UnknownUnit : track.records.front().unit));
    // Read only: looking at a survey writes no settings.
    const AlarmLimits limits =
        ProbeLimitsFile(dataFolder, match.index).read(bandCountOf(track.probeName), unit);
    // Band order: showBand picks a limit out of this array by band number.
    return {limits.wbLimit, limits.e2Limit, limits.e3Limit, limits.e4Limit};
}

// Replaces the chart's series with one band's values while keeping the user's zoom and selected
// point. A combo box reports -1 when it has no current item, which leaves the chart as it is.
void SurveyWindow::showBand(int band) {
    if (band < 0)
        return;
    const MapCanvas& canvas = *map_->canvas();
    const std::vector<MapRecord>& points = canvas.records();
    std::vector<float> values;
    std::vector<QColor> colours;
    values.reserve(points.size());
    colours.reserve(points.size());
    // Values and colours are filled in step with the points, so entry i belongs to distanceKm_[i].
    // The colours come from the map's canvas, which keeps the ranges defined in one place.
    for (const MapRecord& p : points) {
        values.push_back(p.values[std::size_t(band)]);
        colours.push_back(canvas.colourOf(values.back()));
    }
    const int selected = canvas.selected();
    // Another band along the same route keeps the part of the route shown.
    const auto whole = chart_->fullSpan();
    // Read before setSeries, which resets the view to the whole route. With 3 to 5 km of 12 shown,
    // the new band opens at 3 to 5 km again; on the first call the chart's ends normally differ
    // from the route's and the whole route stays.
    const auto shown = chart_->visibleSpan();
    // The distances are copied, as the next band needs them too; values and colours are built for
    // this call and moved.
    chart_->setSeries(distanceKm_, std::move(values), limits_[std::size_t(band)],
                      QString::fromStdString(statistics_.unit.value_or(std::string())),
                      std::move(colours));
    if (chart_->fullSpan() == whole)
        chart_->setVisibleSpan(shown.first, shown.second);
    // Comes after the span is restored, because setSeries clears the selection and a selected
    // point outside the part shown pans the axis.
    chart_->setSelected(selected);
    table_->selectColumn(band);
}

// Runs once, from the constructor. The cells hold only numbers, units and dashes, so a change of
// language need not fill them again.
void SurveyWindow::fillStatistics() {
    // A column per band and a row per figure: four bands fit beside the map.
    table_->setColumnCount(int(statistics_.bands.size()));
    table_->setRowCount(statisticRows);
    QStringList bands;
    const QString unit = QString::fromStdString(statistics_.unit.value_or(std::string()));
    for (int column = 0; column < int(statistics_.bands.size()); ++column) {
        const BandStatistics& b = statistics_.bands[std::size_t(column)];
        bands << QString::fromStdString(b.name);
        // Same order as the row labels in retranslate. Distances are kept in metres and shown in
        // km, so 1530 m reads 1.53.
        const QString cells[statisticRows] = {
            QString::number(double(b.limit), 'g', 6) + QLatin1Char(' ') + unit,
            QString::number(b.count),
            number(b.min),
            number(b.max),
            number(b.mean),
            number(b.p95),
            QString::number(b.atOrAboveLimit),
            b.shareAtOrAboveLimit ? QString::number(*b.shareAtOrAboveLimit, 'f', 1)
                                  : QStringLiteral("–"),
            QString::number(b.distanceAtOrAboveLimitM / 1000.0, 'f', 2)};
        for (int row = 0; row < statisticRows; ++row) {
            auto* item = new QTableWidgetItem(cells[row]);
            item->setData(Qt::TextAlignmentRole, int(Qt::AlignRight | Qt::AlignVCenter));
            // The table takes ownership of the item.
            table_->setItem(row, column, item);
        }
    }
    // Labels are set only on columns that exist, hence after setColumnCount.
    table_->setHorizontalHeaderLabels(bands);
}

// The source file goes along so that the exporter can refuse to replace it.
void SurveyWindow::exportAs(OutputFormat format) {
    TrackExporter exporter(this, QFileInfo(sourceFile_).absolutePath(), limits_, reportLanguage_,
                           openUrl);
    exporter.save(track_, format, sourceFile_);
}

// Sets every translated text, both at construction and after a change of language. The summary
// leaves out the probe when its name is empty, and the times unless both start and end are known.
void SurveyWindow::retranslate() {
    setWindowTitle(QCoreApplication::translate("SurveyWindow", "Survey – %1")
                       .arg(QFileInfo(sourceFile_).fileName()));
    QStringList parts;
    if (!statistics_.probe.empty())
        parts << QCoreApplication::translate("SurveyWindow", "Probe %1")
                     .arg(QString::fromStdString(statistics_.probe));
    parts << QCoreApplication::translate("SurveyWindow", "%1 records").arg(statistics_.records);
    if (statistics_.start && statistics_.end)
        parts << QString::fromStdString(*statistics_.start) + QStringLiteral(" – ") +
                     QString::fromStdString(*statistics_.end);
    parts << QCoreApplication::translate("SurveyWindow", "%1 km driven")
                 .arg(statistics_.distanceM / 1000.0, 0, 'f', 2);
    summary_->setText(parts.join(QStringLiteral("  ·  ")));
    // Only existing rows get a label, so fillStatistics must have set the row count before.
    table_->setVerticalHeaderLabels({QCoreApplication::translate("SurveyWindow", "Limit"),
                                     QCoreApplication::translate("SurveyWindow", "Values"),
                                     QCoreApplication::translate("SurveyWindow", "Min"),
                                     QCoreApplication::translate("SurveyWindow", "Max"),
                                     QCoreApplication::translate("SurveyWindow", "Mean"),
                                     QCoreApplication::translate("SurveyWindow", "95th pct."),
                                     QCoreApplication::translate("SurveyWindow", "≥ limit"),
                                     QCoreApplication::translate("SurveyWindow", "% ≥ limit"),
                                     QCoreApplication::translate("SurveyWindow", "km ≥ limit")});
    table_->resizeColumnsToContents();
    open_->setText(QCoreApplication::translate("SurveyWindow", "Open survey…"));
    exportLabel_->setText(QCoreApplication::translate("SurveyWindow", "Export:"));
    for (const auto& [button, caption] : exports_)
        button->setText(QCoreApplication::translate("SurveyWindow", caption));
}

// Qt sends this event to widgets when a translator is installed or removed; the base class still
// gets every event.
void SurveyWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QMainWindow::changeEvent(event);
}

} // namespace kestrova
