#pragma once

// Runs kestrova-export as a user would, in a folder of the test's own.

#include "FileBytes.h"
#include "TempDir.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrova::test {

struct Outcome {
    int status = -1;
    std::string out, err;
};

// arguments are given to the shell as they stand (quote what needs quoting); before runs
// first in the same shell, such as a ulimit; runner is a command the program is run
// through, such as one that runs it as another user.
inline Outcome runExporter(const TempDir& dir, const std::string& arguments,
                           const std::string& before = "", const std::string& runner = "") {
    const std::string out = dir.file(".stdout"), err = dir.file(".stderr");
    const std::string command =
        "cd '" + dir.path().string() + "' && " + (before.empty() ? "" : before + " && ") + runner +
        " '" + KESTROVA_EXPORT_EXE "' " + arguments + " >'" + out + "' 2>'" + err + "'";
    Outcome r;
    const int raw = std::system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readFile(out);
    r.err = readFile(err);
    return r;
}

// The temporary files (".part") left anywhere below a folder.
inline std::vector<std::string> temporaryFiles(const std::filesystem::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".part")
            found.push_back(entry.path().string());
    return found;
}

} // namespace kestrova::test
