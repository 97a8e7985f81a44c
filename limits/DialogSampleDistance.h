#pragma once

#include "SettingsFiles.h"

#include <QDialog>

#include <memory>

namespace Ui {
class DialogSampleDistance;
}

namespace kestrova {

// Chooses the sample distance, which is also the speed warning's threshold in m/s. OK
// stores the choice into the record given at construction and writes the distance keys of
// the settings file; the choice itself reaches the file when the program closes. The record
// must outlive the dialog. Closing only hides the dialog.
class DialogSampleDistance : public QDialog {
    Q_OBJECT

public:
    DialogSampleDistance(SampleDistanceSetting& setting, const QString& settingsPath,
                         QWidget* parent = nullptr);
    ~DialogSampleDistance() override;

    Ui::DialogSampleDistance* ui() const { return ui_.get(); }

signals:
    // After OK has stored the new choice and written the file.
    void distanceChosen();

public slots:
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();
    void on_rbUserDef_clicked(bool checked);

private:
    std::unique_ptr<Ui::DialogSampleDistance> ui_;
    SampleDistanceSetting& setting_;
    QString settingsPath_;
};

} // namespace kestrova
