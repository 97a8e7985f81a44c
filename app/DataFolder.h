#pragma once

#include <QString>

namespace kestrova {

// The program-wide data folder (settings, per-probe limits, session logs, memory dumps):
// empty until the splash window sets it.
QString& dataFolder();
// Why the data folder cannot be used, empty when it can: the program's own reasons in
// English (translated in the monitoring window's context where shown), else the system's
// words. The splash window sets it with dataFolder(), and the log-file error names it.
QString& dataFolderProblem();

// Builds documents folder + "/Tavrinlab" + "/Kestrova", creating what is missing, and
// returns that path without a trailing separator. When the folder cannot be created or
// written to, problem (when given) receives why; the path is returned all the same, and
// later file operations in the folder fail and report in their own place. A documents
// folder that is empty or lies in a home folder that is the file-system root is refused,
// and so is any folder while HOME is not usable (unset, or no existing absolute folder:
// see homeFolderState): nothing is created at the root, nor where a broken HOME points.
QString createDataFolder(const QString& documentsFolder, QString* problem = nullptr);

} // namespace kestrova
