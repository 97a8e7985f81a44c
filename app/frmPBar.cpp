#include "frmPBar.h"

#include "ApplicationTitle.h"
#include "ui_frmPBar.h"

#include <QCoreApplication>

namespace kestrova {

frmPBar::frmPBar(const QString& text, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::frmPBar>()) {
    ui_->setupUi(this);
    // A title bar without any buttons: the user cannot close the window mid-operation.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    applicationTitle() = titleFor(text);
    setWindowTitle(applicationTitle());
}

// The translation context is the window's name, as in the generated form.
frmPBar::frmPBar(QWidget* parent)
    : frmPBar(QCoreApplication::translate("frmPBar", "Connection incoming"), parent) {}

frmPBar::~frmPBar() = default;

QString frmPBar::titleFor(const QString& text) {
    return QStringLiteral("Kestrova") + QStringLiteral(" - ") + text + QStringLiteral("...");
}

void frmPBar::setTask(const QString& text) {
    setWindowTitle(titleFor(text));
}

void frmPBar::restoreTitle() {
    setWindowTitle(applicationTitle());
}

void frmPBar::setValue(qint16 value) {
    ui_->PBar->setValue(value);
}

qint16 frmPBar::value() const {
    return static_cast<qint16>(ui_->PBar->value());
}

void frmPBar::setMaximum(qint16 maximum) {
    ui_->PBar->setMaximum(maximum);
}

qint16 frmPBar::maximum() const {
    return static_cast<qint16>(ui_->PBar->maximum());
}

void frmPBar::advance() {
    if (value() == maximum())
        setValue(0);
    setValue(static_cast<qint16>(value() + 1));
}

} // namespace kestrova
