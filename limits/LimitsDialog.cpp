#include "LimitsDialog.h"

#include "ui_LimitsDialog.h"

#include <QCoreApplication>

namespace kestrova {

namespace {

QString limitText(float limit) {
    return QString::number(static_cast<double>(limit), 'f', 3);
}

} // namespace

LimitsDialog::LimitsDialog(AlarmLimits& limits, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::LimitsDialog>()), limits_(limits) {
    ui_->setupUi(this);
}

LimitsDialog::~LimitsDialog() = default;

void LimitsDialog::fillLimitsDialog() {
    // One-band probes, and any band count the window does not know, show the wideband row only.
    const int bands = limits_.bandNumber;
    const bool wideband = bands == 1 || bands > 4;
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
    // The layout learns of the hidden or shown rows from posted events; only then may the
    // dialog take the new height. The form's layout sets no minimum, so the height is exact
    // whatever the fonts.
    QCoreApplication::processEvents();
    resize(width(), wideband ? 100 : 250);

    ui_->leLmtWb->setText(limitText(limits_.wbLimit));
    ui_->lbLmtWbUnit->setText(shownUnit(limits_.wbUnit));
}

float LimitsDialog::limitFromText(QString text) {
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    // QString's conversion is the C locale's whatever the program's default locale is.
    const float value = text.toFloat(&ok);
    return ok ? value : 0.0f;
}

void LimitsDialog::on_buttonBox_accepted() {
    // The hidden band rows are read too: with a one-band probe they give 0, unused there.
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
