#include "WindowPlacement.h"

#include <QWidget>

namespace kestrova {

void centreOver(QWidget& window, const QWidget& owner) {
    const QRect target = owner.frameGeometry();
    const QSize frame = window.frameGeometry().size();
    // move() places the frame's corner.
    window.move(target.x() + (target.width() - frame.width()) / 2,
                target.y() + (target.height() - frame.height()) / 2);
}

} // namespace kestrova
