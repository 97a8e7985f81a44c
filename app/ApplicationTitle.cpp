#include "ApplicationTitle.h"

namespace kestrova {

QString& applicationTitle() {
    static QString title = QStringLiteral("Kestrova");
    return title;
}

} // namespace kestrova
