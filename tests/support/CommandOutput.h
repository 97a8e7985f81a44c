#pragma once

// Runs a checking program (a reader of the written file) through the shell and takes what
// it prints, for tests that read an output back with another program than ours.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/wait.h>

namespace kestrova::test {

struct CommandOutput {
    int exitCode = -1;
    std::string text; // standard output and standard error together
};

// 'text' for the shell, whatever it holds.
inline std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

inline bool hasProgram(const std::string& name) {
    return std::system(("command -v " + shellQuoted(name) + " >/dev/null 2>&1").c_str()) == 0;
}

inline CommandOutput runCommand(const std::string& command) {
    CommandOutput result;
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.text.append(buffer, got);
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace kestrova::test
