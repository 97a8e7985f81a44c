#include "ValuesPanel.h"

#include "ui_ViewerUi.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

const QString valuePlaceholder = QStringLiteral("0.000");
const QString positionPlaceholder = QStringLiteral("0.0000");
// Values that are not current: the reading they show is held, not measured now.
const QString heldValueStyle = QStringLiteral("color: #a0a0a0");

// A new style sheet repolishes the widget: only when it changes.
void restyle(QWidget* widget, const QString& style) {
    if (widget->styleSheet() != style)
        widget->setStyleSheet(style);
}

} // namespace

ValuesPanel::ValuesPanel(Ui::ViewerUi& ui, const AlarmLimits& limits, bool speedLine,
                         QObject* parent)
    : QObject(parent), ui_(ui), limits_(limits), speedLine_(speedLine) {
    ui_.lbWarning->hide();
    // The warning comes and goes about twice a minute while driving: its line stays
    // reserved, so nothing under it moves.
    QSizePolicy warningPolicy = ui_.lbWarning->sizePolicy();
    warningPolicy.setRetainSizeWhenHidden(true);
    ui_.lbWarning->setSizePolicy(warningPolicy);
    // No band is shown before a probe is set up.
    for (QGroupBox* box : {ui_.gbWBand, ui_.gbE2, ui_.gbE3, ui_.gbE4}) {
        box->setEnabled(false);
        box->setTitle(QString());
    }
    ui_.lbSpeed->setVisible(speedLine_);
    ui_.gbWBand->installEventFilter(this);
    for (QHBoxLayout* box : {ui_.horizontalLayout_2, ui_.horizontalLayout_3, ui_.horizontalLayout_4,
                             ui_.horizontalLayout_5})
        box->setStretch(0, 1); // the value takes the room, the unit keeps its width
    // A unit from a file or a block may be wider than its box: it is clipped there rather
    // than widening the window (at these font sizes even a few characters would).
    for (QLabel* unit : {ui_.lbWBandU, ui_.lbE2U, ui_.lbE3U, ui_.lbE4U})
        unit->setMinimumWidth(1);
}

void ValuesPanel::applyScreenFonts(double dotsPerInch) {
    // Smaller digits on screens with more dots per inch keep the window's layout.
    int value = 45, unit = 34, small = 17;
    if (dotsPerInch > 129) {
        value = 26;
        unit = 20;
        small = 14;
    } else if (dotsPerInch > 109) {
        value = 34;
        unit = 28;
        small = 15;
    }
    valuePointSize_ = value;
    unitPointSize_ = unit;
    QFont smallFont = ui_.lbLat->font();
    smallFont.setPointSize(small);
    setValueFonts(value, unit);
    for (QLabel* l : {ui_.lbLat, ui_.lbLong, ui_.lbBat})
        l->setFont(smallFont);
    fitValueFonts();
}

void ValuesPanel::setValueFonts(int valuePoints, int unitPoints) {
    fittingFonts_ = true;
    for (QLabel* l : {ui_.lbWband, ui_.lbE2, ui_.lbE3, ui_.lbE4}) {
        QFont f = l->font();
        f.setPointSize(valuePoints);
        l->setFont(f);
    }
    for (QLabel* l : {ui_.lbWBandU, ui_.lbE2U, ui_.lbE3U, ui_.lbE4U}) {
        QFont f = l->font();
        f.setPointSize(unitPoints);
        l->setFont(f);
    }
    fittingFonts_ = false;
}

void ValuesPanel::fitValueFonts() {
    if (fittingFonts_)
        return;
    // What one value box needs at the screen's own sizes: the widest usual reading beside
    // the unit, with the box's spacing and margins.
    QFont valueFont = ui_.lbWband->font();
    valueFont.setPointSize(valuePointSize_);
    QFont unitFont = ui_.lbWBandU->font();
    unitFont.setPointSize(unitPointSize_);
    const QFontMetrics valueMetrics(valueFont), unitMetrics(unitFont);
    const QMargins margins = ui_.horizontalLayout_2->contentsMargins();
    const QRect room = ui_.horizontalLayout_2->geometry();
    if (room.isEmpty())
        return;
    // The unit keeps its own width and the value takes the rest of the box; both grow with
    // the font, the value from the form's least width or its widest usual reading.
    const int valueWidth = std::max(ui_.lbWband->minimumWidth(),
                                    valueMetrics.horizontalAdvance(QStringLiteral("00.000")));
    const int unitWidth = std::max(unitMetrics.horizontalAdvance(QStringLiteral("V/m")),
                                   unitMetrics.horizontalAdvance(ui_.lbWBandU->text()));
    const double widthScale = double(room.width() - margins.left() - margins.right() -
                                     ui_.horizontalLayout_2->spacing()) /
                              (valueWidth + unitWidth);
    const double heightScale = double(room.height() - margins.top() - margins.bottom()) /
                               std::max(valueMetrics.height(), unitMetrics.height());
    // A tenth kept free, so a grown font never asks for more room than it was given.
    const double scale = std::clamp(0.9 * std::min(widthScale, heightScale), 1.0, 4.0);
    const int valuePoints = int(std::lround(valuePointSize_ * scale));
    const int unitPoints = int(std::lround(unitPointSize_ * scale));
    if (ui_.lbWband->font().pointSize() == valuePoints &&
        ui_.lbWBandU->font().pointSize() == unitPoints)
        return;
    setValueFonts(valuePoints, unitPoints);
}

bool ValuesPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_.gbWBand && event->type() == QEvent::Resize)
        fitValueFonts();
    return QObject::eventFilter(watched, event);
}

int ValuesPanel::showBands(int count) {
    ui_.lbWBandU->setText(shownUnit(limits_.wbUnit));
    ui_.lbE2U->setText(shownUnit(limits_.e2Unit));
    ui_.lbE3U->setText(shownUnit(limits_.e3Unit));
    ui_.lbE4U->setText(shownUnit(limits_.e4Unit));
    ui_.gbWBand->setTitle(QCoreApplication::translate("ViewerUi", "Wideband"));
    ui_.gbWBand->setEnabled(true);
    const int shown = (count >= 1 && count <= 3) ? count : 4;
    const std::pair<QGroupBox*, const char*> bands[] = {
        {ui_.gbE2, "2140MHz"}, {ui_.gbE3, "1840MHz"}, {ui_.gbE4, "940MHz"}};
    for (int i = 0; i < 3; ++i) {
        const bool visible = i + 2 <= shown;
        bands[i].first->setVisible(visible);
        bands[i].first->setEnabled(visible);
        if (visible)
            bands[i].first->setTitle(QString::fromLatin1(bands[i].second));
    }
    return shown;
}

void ValuesPanel::retranslateFixedCaptions() {
    ui_.gbE2->setTitle(QStringLiteral("2140MHz"));
    ui_.gbE3->setTitle(QStringLiteral("1840MHz"));
    ui_.gbE4->setTitle(QStringLiteral("940MHz"));
}

int ValuesPanel::show(const MeasurementLine& line) {
    shown_ = line;
    const int alarms = paintValues();
    ui_.lbWBandU->setText(shownUnit(QString::fromStdString(line.unit)));
    return alarms;
}

void ValuesPanel::clear() {
    shown_.reset();
    held_ = false;
    paintValues();
    ui_.lbLat->setText(positionPlaceholder);
    ui_.lbLong->setText(positionPlaceholder);
    ui_.lbSpeed->clear();
    ui_.lbWarning->hide();
}

void ValuesPanel::keepThrough(const std::function<void()>& retranslateForm) {
    QLabel* const live[] = {ui_.lbWBandU, ui_.lbE2U,  ui_.lbE3U, ui_.lbE4U,
                            ui_.lbLat,    ui_.lbLong, ui_.lbBat, ui_.lbSpeed};
    QStringList shown;
    for (QLabel* label : live)
        shown << label->text();
    retranslateForm();
    for (int i = 0; i < shown.size(); ++i)
        live[i]->setText(shown[i]);
    paintValues();
}

void ValuesPanel::showBattery(const BatteryIndicator::Reading& battery) {
    ui_.lbBat->setText(battery.low ? QStringLiteral("<P><b><font color='#ff0000' font_size=4>") +
                                         QCoreApplication::translate("ViewerUi", "Low Batt") +
                                         QStringLiteral("</font></b></P></br>")
                                   : QString::fromStdString(battery.voltage) + QStringLiteral("V"));
}

void ValuesPanel::showFix(const SpeedSupervisor::Result& fix,
                          const std::function<void()>& pauseForPaint) {
    if (fix.newSecond) {
        if (speedLine_)
            ui_.lbSpeed->setText(QString::fromStdString(fix.speedLine));
        pauseForPaint();
        ui_.lbWarning->setVisible(fix.tooFast);
    }
    ui_.lbLat->setText(QString::fromStdString(fix.latitude));
    ui_.lbLong->setText(QString::fromStdString(fix.longitude));
}

void ValuesPanel::setHeld(bool held) {
    if (held == held_)
        return;
    held_ = held;
    paintValues();
}

// A value is red exactly while the reading it shows is at or above its band's limit.
int ValuesPanel::paintValues() {
    const std::pair<QLabel*, QLabel*> labels[] = {{ui_.lbWband, ui_.lbWBandU},
                                                  {ui_.lbE2, ui_.lbE2U},
                                                  {ui_.lbE3, ui_.lbE3U},
                                                  {ui_.lbE4, ui_.lbE4U}};
    const float limits[] = {limits_.wbLimit, limits_.e2Limit, limits_.e3Limit, limits_.e4Limit};
    int alarms = 0;
    for (int i = 0; i < 4; ++i) {
        // The other bands follow a reading only for a probe that has them.
        if (i > 0 && shown_ && limits_.bandNumber <= 1)
            continue;
        const bool alarm = shown_ && reachesLimit(shown_->numbers[i], limits[i]);
        alarms += alarm;
        const QString style = held_   ? heldValueStyle
                              : alarm ? QStringLiteral("color: red")
                                      : QStringLiteral("color: black");
        restyle(labels[i].first, style);
        restyle(labels[i].second, style);
        labels[i].first->setText(shown_ ? QString::fromStdString(shown_->values[i])
                                        : valuePlaceholder);
    }
    return alarms;
}

} // namespace kestrova
