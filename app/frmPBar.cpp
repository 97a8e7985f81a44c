#include "frmPBar.h"

#include "ApplicationTitle.h"
#include "LayoutFloor.h"
#include "WindowPlacement.h"
#include "ui_frmPBar.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QStyle>

#include <algorithm>

namespace kestrova {

frmPBar::frmPBar(const QString& text, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::frmPBar>()) {
    ui_->setupUi(this);
    // A title bar without any buttons: the user cannot close the window mid-operation.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    formMinimum_ = minimumSize();
    floor_ = new LayoutFloor(*this);
    applicationTitle() = titleFor(text);
    showTitle(applicationTitle());
}

// The translation context is the window's name, as in the generated form.
frmPBar::frmPBar(QWidget* parent)
    : frmPBar(QCoreApplication::translate("frmPBar", "Connection incoming"), parent) {}

frmPBar::~frmPBar() = default;

QString frmPBar::titleFor(const QString& text) {
    return QStringLiteral("Kestrova") + QStringLiteral(" - ") + text + QStringLiteral("...");
}

void frmPBar::setTask(const QString& text) {
    showTitle(titleFor(text));
}

void frmPBar::restoreTitle() {
    showTitle(applicationTitle());
}

// The window manager draws the title in a font of its own that the program cannot ask for.
// The platform's title-bar font in bold, as most title bars show it, is the best guess; the
// allowance leaves room for the bar's icon and buttons.
int frmPBar::titleWidth(const QString& title) const {
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int barHeight = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    return QFontMetrics(font).horizontalAdvance(title) + 4 * barHeight;
}

// The bar has no text of its own: the title is what must fit. The window takes the width it
// needs, from the form's width up, and gives it back when a shorter title returns.
void frmPBar::showTitle(const QString& title) {
    setWindowTitle(title);
    floor_->setFloor(
        QSize(std::max(formMinimum_.width(), titleWidth(title)), formMinimum_.height()));
    resize(minimumWidth(), height());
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

void frmPBar::showOver(QWidget* owner) {
    if (owner)
        centreOver(*this, *owner);
    show();
    raise();
    activateWindow();
}

void frmPBar::advance() {
    if (value() == maximum())
        setValue(0);
    setValue(static_cast<qint16>(value() + 1));
}

} // namespace kestrova
