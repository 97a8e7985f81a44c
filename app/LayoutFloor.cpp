#include "LayoutFloor.h"

#include <QEvent>
#include <QWidget>

namespace kestrova {

LayoutFloor::LayoutFloor(QWidget& window)
    : QObject(&window), window_(window), floor_(window.minimumSize()) {
    window.installEventFilter(this);
    apply();
}

void LayoutFloor::setFloor(QSize floor) {
    floor_ = floor;
    apply();
}

void LayoutFloor::apply() {
    window_.setMinimumSize(floor_.expandedTo(window_.minimumSizeHint()));
}

bool LayoutFloor::eventFilter(QObject* watched, QEvent* event) {
    // A layout request follows every change of a text, font or visible child; the show
    // comes after the style has polished the window, which may change sizes once more.
    if (watched == &window_ &&
        (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show))
        apply();
    return false;
}

} // namespace kestrova
