#include "Resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the registration function where it is used, so it must not be
// used inside a namespace.
static void initialiseKestrovaResources() {
    Q_INIT_RESOURCE(kestrova);
}

namespace kestrova {

void initialiseResources() {
    initialiseKestrovaResources();
}

} // namespace kestrova
