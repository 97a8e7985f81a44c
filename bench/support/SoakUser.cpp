#include "SoakUser.h"

#include "ViewerUi.h"
#include "ui_ViewerUi.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>

#include <algorithm>

namespace kestrova::bench {

SoakUser::SoakUser(ViewerUi& window, unsigned seed) : window_(window), rng_(seed) {
    actions_.setSingleShot(true);
    connect(&actions_, &QTimer::timeout, this, [this] { act(); });
}

void SoakUser::start() {
    actions_.start(uniformMs(5000, 25000));
}

void SoakUser::finish() {
    finishing_ = true;
    actions_.stop();
}

int SoakUser::uniformMs(int from, int to) {
    return std::uniform_int_distribution<int>(from, to)(rng_);
}

QWidget* SoakUser::openLimitsDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("kestrova::LimitsDialog") && w->isVisible())
            return w;
    return nullptr;
}

void SoakUser::act() {
    if (finishing_)
        return;
    actions_.start(uniformMs(5000, 25000));
    Ui::ViewerUi* ui = window_.ui();
    int pick = uniformMs(0, 2);
    if (pick == 0 && !ui->pbPause->isEnabled())
        pick = 1; // paused already
    if (pick == 2 && openLimitsDialog())
        pick = 1; // one dialog at a time
    if (pick == 0) {
        ui->pbPause->click();
        ++counts_.pauses;
        // Start again, as the user does; the click runs the reading loop again, inside
        // this timer's call, until Stop.
        QTimer::singleShot(uniformMs(2000, 10000), this, [this] {
            if (finishing_ || !window_.ui()->pbStart->isEnabled())
                return;
            ++counts_.resumes;
            counts_.maxDepth = std::max(counts_.maxDepth, ++counts_.depth);
            window_.ui()->pbStart->click();
            --counts_.depth;
        });
    } else if (pick == 1) {
        ui->actionAlarm->trigger();
        ++(ui->actionAlarm->isChecked() ? counts_.alarmOn : counts_.alarmOff);
    } else {
        ui->actionLimits->trigger();
        ++counts_.limitsOpened;
        const bool ok = uniformMs(0, 1) == 1;
        QTimer::singleShot(uniformMs(1000, 8000), this, [this, ok] {
            QWidget* dialog = openLimitsDialog();
            auto* box = dialog ? dialog->findChild<QDialogButtonBox*>() : nullptr;
            if (!box)
                return;
            if (QPushButton* b =
                    box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)) {
                b->click();
                ++(ok ? counts_.limitsOk : counts_.limitsCancel);
            }
        });
    }
}

} // namespace kestrova::bench
