#include "DialogSampleDistance.h"

#include "FontFit.h"
#include "LayoutFloor.h"
#include "ui_DialogSampleDistance.h"

#include <algorithm>

namespace kestrova {

DialogSampleDistance::DialogSampleDistance(SampleDistanceSetting& setting,
                                           const QString& settingsPath, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::DialogSampleDistance>()), setting_(setting),
      settingsPath_(settingsPath) {
    ui_->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui_->leUserDef->setText(
        QString::number(static_cast<double>(setting_.userDefinedDistance), 'f', 1));
    // Room for the longest distance a user types (three digits, two decimals) and for the
    // stored one; the form's minimum size stays the dialog's smallest.
    ui_->leUserDef->setMinimumWidth(
        std::max(FontFit::lineEditWidth(*ui_->leUserDef, QStringLiteral("000.00")),
                 FontFit::lineEditWidth(*ui_->leUserDef, ui_->leUserDef->text())));
    new LayoutFloor(*this);
    ui_->leUserDef->setFocus();
    switch (setting_.distanceChoice) {
    case 1:
        ui_->rbNUrban->setChecked(true);
        break;
    case 2:
        ui_->rbUserDef->setChecked(true);
        ui_->leUserDef->selectAll();
        break;
    default:
        ui_->rbUrban->setChecked(true);
        break;
    }
}

DialogSampleDistance::~DialogSampleDistance() = default;

void DialogSampleDistance::on_rbUserDef_clicked(bool checked) {
    if (checked)
        ui_->leUserDef->selectAll();
}

void DialogSampleDistance::on_buttonBox_accepted() {
    if (ui_->rbUrban->isChecked()) {
        setting_.sampleDistance = 5.0f;
        setting_.distanceChoice = 0;
    } else if (ui_->rbNUrban->isChecked()) {
        setting_.sampleDistance = 10.0f;
        setting_.distanceChoice = 1;
    } else if (ui_->rbUserDef->isChecked()) {
        // QString converts in the C locale whatever the program's locale: "7,5" gives 0.
        bool ok = false;
        const float distance = ui_->leUserDef->text().toFloat(&ok);
        setting_.userDefinedDistance = ok ? distance : 0.0f;
        setting_.distanceChoice = 2;
        setting_.sampleDistance = setting_.userDefinedDistance;
    }
    writeSampleDistanceChoice(settingsPath_, setting_);
    emit distanceChosen();
    close();
}

void DialogSampleDistance::on_buttonBox_rejected() {
    close();
}

} // namespace kestrova
