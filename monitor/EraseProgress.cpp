#include "EraseProgress.h"

#include "frmPBar.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

namespace kestrova {

EraseProgress::EraseProgress(QWidget& owner) : QObject(&owner), owner_(owner) {
    timer_ = new QTimer(this);
    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, &EraseProgress::slotUpdatePB);
    window_ = new frmPBar(QStringLiteral("Please wait."), &owner);
    window_->hide();
}

bool EraseProgress::run(const std::function<bool()>& erase) {
    window_->setTask(QCoreApplication::translate("ViewerUi", "Please wait, memory erasing"));
    window_->setMaximum(360);
    window_->setValue(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    window_->showOver(&owner_);
    timer_->start(100);
    const bool erased = erase();
    window_->hide();
    timer_->stop();
    window_->restoreTitle();
    QApplication::restoreOverrideCursor();
    return erased;
}

void EraseProgress::slotUpdatePB() {
    window_->advance();
}

} // namespace kestrova
