#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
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

// True when both names lead to the same file: the same existing file after following
// links, or the same place once links, "." and ".." are resolved (so that two names of a
// file not made yet are caught too).
bool sameFile(const std::string& a, const std::string& b);

// Why the existing file a name leads to must not be replaced, or empty when it may be: a
// file of another user in a folder where only a file's owner may replace it (the sticky
// folders shared by several users, such as /tmp) is never written through a name.
std::string replacementRefusal(const std::string& path);

// Outputs are written to a temporary file beside the final name and renamed over it only
// when complete. The temporary files being written are listed here so that a signal
// handler can remove them: path must stay valid until it is withdrawn. The list holds 64
// names; a name that finds no room is not listed (it is still removed on every other path).
void listPendingOutput(const char* path);
void withdrawPendingOutput(const char* path);
// Removes every listed temporary file. Async-signal-safe: only atomic loads and unlink.
void removePendingOutputs();

// A complete output waiting to be put in place: either a temporary file beside the final
// one, renamed over it, or (when the file cannot be replaced as a whole, see OutputFile)
// the bytes in an unnamed scratch file, copied over the existing file.
struct HeldOutput {
    std::string name;      // as given, as messages show it
    std::string path;      // where it goes: the name, or the file a link of that name leads to
    std::string temporary; // the complete file beside path; empty when written in place
    std::FILE* staged = nullptr; // written in place: the complete bytes
    int target = -1;             // written in place: the existing file, open for writing
    std::string inPlaceReason;   // written in place: why the file is not replaced whole
};

// Puts a held output in place: 0, or the system's error number. A rename either happens or
// not; a copy in place that fails part way leaves the file incomplete.
int putInPlace(HeldOutput& held);
// Removes what a held output still holds (its temporary file, its scratch file).
void dropHeld(HeldOutput& held);

// While a batch is open, every output finished in this process is held complete instead of
// being put in place at once, so that a program writing several files can put them in place
// together once all are written, and stop before the first when it must. One batch at a
// time; outputs it still holds when it closes are dropped and their previous files stay.
class OutputBatch {
public:
    OutputBatch();
    ~OutputBatch();
    OutputBatch(const OutputBatch&) = delete;
    OutputBatch& operator=(const OutputBatch&) = delete;

    // Takes a finished output (moved from) when a batch is open; false, leaving it as it
    // was, when none is.
    static bool holdIfOpen(HeldOutput& held);

    // True when a complete output of that name waits to be put in place.
    bool holds(const std::string& name) const;
    // Why the output of that name is written in place; empty when it replaces its file whole.
    std::string inPlaceReason(const std::string& name) const;
    // Puts the output of that name in place: 0, or the system's error number (ENOENT when
    // none of that name is held). It is no longer held afterwards, whatever happened.
    int putInPlace(const std::string& name);

private:
    void hold(HeldOutput&& held);

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<HeldOutput>> held_;
};

} // namespace kestrova
