#pragma once

#include "SettingsFiles.h"

#include <QDialog>

#include <memory>

namespace Ui {
class LimitsDialog;
}

namespace kestrova {

// Edits the four alarm limits of the connected probe. OK stores them into the record
// given at construction and emits done(); the owner saves the file. The record must
// outlive the dialog (the monitoring window holds it for the whole run). Closing only
// hides the dialog.
class LimitsDialog : public QDialog {
    Q_OBJECT

public:
    explicit LimitsDialog(AlarmLimits& limits, QWidget* parent = nullptr);
    ~LimitsDialog() override;

    // Shows the rows the probe's band count calls for and the record's values. Run it
    // after show(): it sets the height the visible rows need (100 pixels for the wideband
    // row alone, 250 for all four, or more where the fonts need it).
    void fillLimitsDialog();

    // C-locale number; a decimal comma counts as a point; text that does not convert is 0,
    // and so is a number the fields cannot show (infinite, not a number, or beyond
    // largestLimit either way), traced in the debug output.
    static float limitFromText(QString text);

    Ui::LimitsDialog* ui() const { return ui_.get(); }

    // The signal below shares its name with QDialog's closing function; keep both usable.
    // Connect the signal as qOverload<>(&LimitsDialog::done).
    using QDialog::done;

signals:
    // OK was pressed and the record holds the new limits.
    void done();

public slots:
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();

private:
    // Widths from the texts shown: the name labels and the unit labels each as wide as the
    // widest of them, the line edits wide enough for the limits.
    void fitRows();

    std::unique_ptr<Ui::LimitsDialog> ui_;
    AlarmLimits& limits_;
    // The line edits' minimum width in the form, the least they get.
    int formEditWidth_ = 0;
};

} // namespace kestrova
