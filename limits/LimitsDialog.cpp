#include "LimitsDialog.h"

#include "FontFit.h"
#include "ui_LimitsDialog.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>
#include <cmath>
#include <array>

namespace kestrova {

namespace {

// What the fields have room for: four digits before the point, three after it.
bool fitsTheFields(double limit) {
    return std::isfinite(limit) && std::fabs(limit) <= static_cast<double>(largestLimit);
}

// A record holding more than the fields show (neither the limits file nor this dialog
// gives one) shows a new file's limit.
QString limitText(float limit) {
    if (!fitsTheFields(limit))
        limit = defaultLimits(0, 0, QString()).wbLimit;
    return QString::number(static_cast<double>(limit), 'f', 3);
}

} // namespace

LimitsDialog::LimitsDialog(AlarmLimits& limits, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::LimitsDialog>()), limits_(limits) {
    ui_->setupUi(this);
    formEditWidth_ = ui_->leLmtWb->minimumWidth();
    fitRows();
}

LimitsDialog::~LimitsDialog() = default;

void LimitsDialog::fillLimitsDialog() {
    // One-band probes, and any band count the window does not know, show the wideband row only.
    const int bands = limits_.bandNumber;
    const bool wideband = bands == 1 || bands > 4;
    ui_->leLmtWb->setText(limitText(limits_.wbLimit));
    ui_->lbLmtWbUnit->setText(shownUnit(limits_.wbUnit));
    ui_->frE2->setVisible(!wideband);
    ui_->frE3->setVisible(!wideband);
    ui_->frE4->setVisible(!wideband);
    if (!wideband) {
        ui_->leLmtE2->setText(limitText(limits_.e2Limit));
        ui_->leLmtE3->setText(limitText(limits_.e3Limit));
        ui_->leLmtE4->setText(limitText(limits_.e4Limit));
        ui_->lbNameE2->setText(QCoreApplication::translate("LimitsDialog", "2140MHz"));
        ui_->lbNameE3->setText(QCoreApplication::translate("LimitsDialog", "1840MHz"));
        ui_->lbNameE4->setText(QCoreApplication::translate("LimitsDialog", "940MHz"));
        ui_->lbLmtE2Unit->setText(shownUnit(limits_.e2Unit));
        ui_->lbLmtE3Unit->setText(shownUnit(limits_.e3Unit));
        ui_->lbLmtE4Unit->setText(shownUnit(limits_.e4Unit));
    }
    fitRows();
    // The layout learns of the hidden or shown rows from posted events; only then may the
    // dialog take the new height. The height is the least the dialog takes: the layout's
    // minimum, which follows the fonts, wins where it is larger.
    QCoreApplication::processEvents();
    resize(width(), wideband ? 100 : 250);
}

void LimitsDialog::fitRows() {
    // Each row is a frame with a layout of its own: equal name and unit widths put the line
    // edits in one column, with one width.
    FontFit::equalWidths({ui_->lbNameWB, ui_->lbNameE2, ui_->lbNameE3, ui_->lbNameE4});
    FontFit::equalWidths({ui_->lbLmtWbUnit, ui_->lbLmtE2Unit, ui_->lbLmtE3Unit, ui_->lbLmtE4Unit});
    const std::array<QLineEdit*, 4> edits{ui_->leLmtWb, ui_->leLmtE2, ui_->leLmtE3, ui_->leLmtE4};
    // Room for limits up to four digits with three decimals, and for any value shown.
    int width =
        std::max(formEditWidth_, FontFit::lineEditWidth(*ui_->leLmtWb, QStringLiteral("0000.000")));
    for (const QLineEdit* edit : edits)
        width = std::max(width, FontFit::lineEditWidth(*edit, edit->text()));
    for (QLineEdit* edit : edits)
        edit->setMinimumWidth(width);
}

float LimitsDialog::limitFromText(QString text) {
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    // QString's conversion is the C locale's whatever the program's default locale is.
    const double value = text.toDouble(&ok);
    // Checked as a double: a float cannot hold every number typed.
    if (ok && fitsTheFields(value))
        return static_cast<float>(value);
    if (ok)
        qDebug().noquote() << "limit" << text << "is more than the fields show; taken as 0";
    return 0.0f;
}

void LimitsDialog::on_buttonBox_accepted() {
    // The hidden band rows are read too; with a one-band probe their limits are unused.
    limits_.wbLimit = limitFromText(ui_->leLmtWb->text());
    limits_.e2Limit = limitFromText(ui_->leLmtE2->text());
    limits_.e3Limit = limitFromText(ui_->leLmtE3->text());
    limits_.e4Limit = limitFromText(ui_->leLmtE4->text());
    emit done();
    close();
}

void LimitsDialog::on_buttonBox_rejected() {
    close();
}

} // namespace kestrova
