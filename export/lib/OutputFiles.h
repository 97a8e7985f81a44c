#pragma once

#include <string>
#include <vector>

namespace kestrova {

// An output file that could not be written, with the system's error number (0 when the
// cause is not a system error).
struct OutputFailure {
    std::string path;
    int error = 0;
};

// What an export wrote: true when every file was written in full.
struct WriteOutcome {
    std::vector<OutputFailure> failures;
    explicit operator bool() const { return failures.empty(); }
};

// True when both names lead to the same existing file, after following links.
bool sameFile(const std::string& a, const std::string& b);

// Outputs are written to a temporary file beside the final name and renamed over it only
// when complete. The temporary files being written are listed here so that a signal
// handler can remove them: path must stay valid until it is withdrawn. The list holds 64
// names; a name that finds no room is not listed (it is still removed on every other path).
void listPendingOutput(const char* path);
void withdrawPendingOutput(const char* path);
// Removes every listed temporary file. Async-signal-safe: only atomic loads and unlink.
void removePendingOutputs();

} // namespace kestrova
