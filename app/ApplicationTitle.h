#pragma once

#include <QString>

namespace kestrova {

// The program-wide title text: "Kestrova" from program start. Every progress window
// overwrites it with its default title when it is built and reads it back to restore
// its title after a task.
QString& applicationTitle();

} // namespace kestrova
