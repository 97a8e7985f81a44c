#pragma once

#include "LiveBlock.h"
#include "SettingsFiles.h"

#include <QObject>

#include <functional>
#include <optional>

namespace Ui {
class ViewerUi;
}

namespace kestrova {

// The four field values with their units, which a driver reads at arm's length: fonts that
// suit the screen's density and grow with the room the boxes get, and colours that say
// which values reach their alarm limits and which are held rather than current.
class ValuesPanel : public QObject {
    Q_OBJECT

public:
    // limits: the window's, which the colours follow. speedLine: whether the speed line of
    // each new second is shown.
    ValuesPanel(Ui::ViewerUi& ui, const AlarmLimits& limits, bool speedLine,
                QObject* parent = nullptr);

    // The value and unit fonts for the screen's dots per inch, then fitted to the room.
    void applyScreenFonts(double dotsPerInch);
    // The reading the four values show, and its unit; how many bands are at or above their
    // limits.
    int show(const MeasurementLine& line);
    // The bands of a probe of count bands (1 to 3, else 4) with their titles and the limits'
    // units; how many are shown.
    int showBands(int count);
    // The bands' titles, which are the same in every language.
    void retranslateFixedCaptions();
    // Runs retranslateForm, which puts back the form's placeholders, and keeps what the live
    // labels show: it is no text of the form.
    void keepThrough(const std::function<void()>& retranslateForm);
    // The battery indicator's reading: the voltage, or "Low Batt" in red.
    void showBattery(const BatteryIndicator::Reading& battery);
    // The position of a valid fix; on a new second also the speed line (when shown) and
    // the speed warning, after pauseForPaint lets the window show what changed so far.
    void showFix(const SpeedSupervisor::Result& fix, const std::function<void()>& pauseForPaint);
    // The values, position, speed line and warning back to their placeholders, in their
    // usual colour.
    void clear();
    // Grey while the reading shown is held, not measured now.
    void setHeld(bool held);
    bool held() const { return held_; }
    // The four values and their colours from the reading shown (placeholders without one);
    // how many bands are at or above their limits.
    int paintValues();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The field values' fonts grow with the room their boxes get.
    void fitValueFonts();
    // The four values' and units' point sizes (their resizes do not refit meanwhile).
    void setValueFonts(int valuePoints, int unitPoints);

    Ui::ViewerUi& ui_;
    const AlarmLimits& limits_;
    bool speedLine_;
    // The reading the four values show; none: they show their placeholders.
    std::optional<MeasurementLine> shown_;
    bool held_ = false;
    // The value and unit fonts as the screen's density chose them; the window's room
    // scales them up from there.
    int valuePointSize_ = 45, unitPointSize_ = 34;
    bool fittingFonts_ = false;
};

} // namespace kestrova
