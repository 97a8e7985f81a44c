#pragma once

#include <QString>

namespace kestrova {

// The program-wide data folder (settings, per-probe limits, session logs, memory dumps):
// empty until the splash window sets it.
QString& dataFolder();

// Builds documents folder + "/Tavrinlab" + "/Kestrova", creating what is missing, and
// returns that path without a trailing separator. Failures to create are ignored: later
// file operations in the folder fail and report in their own place.
QString createDataFolder(const QString& documentsFolder);

} // namespace kestrova
