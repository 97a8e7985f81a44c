#pragma once

// Runs kestrova-export as a user would, in a folder of the test's own.

#include "FileBytes.h"
#include "TempDir.h"

#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace kestrova::test {

struct Outcome {
    int status = -1;
    std::string out, err;
};

// arguments are given to the shell as they stand (quote what needs quoting); before runs
// first in the same shell, such as a ulimit.
inline Outcome runExporter(const TempDir& dir, const std::string& arguments,
                           const std::string& before = "") {
    const std::string out = dir.file(".stdout"), err = dir.file(".stderr");
    const std::string command =
        "cd '" + dir.path().string() + "' && " + (before.empty() ? "" : before + " && ") +
        "'" KESTROVA_EXPORT_EXE "' " + arguments + " >'" + out + "' 2>'" + err + "'";
    Outcome r;
    const int raw = std::system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readFile(out);
    r.err = readFile(err);
    return r;
}

} // namespace kestrova::test
