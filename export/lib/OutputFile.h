#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace kestrova {

// An output file written in binary mode (no newline translation) that remembers whether
// every byte reached the disk. Every writer's one way to a file.
//
// The bytes go to a temporary file ".NAME.PID.part" in the same folder, which finish()
// renames over the final name only when it was written, flushed to the disk and closed in
// full (or hands to an open OutputBatch, which puts it in place later); on any failure, or
// when the output is dropped unfinished, the temporary file is removed and a previous file
// of that name stays as it was. Temporary files that a run which has ended left beside the
// same name are removed first. A device or pipe is written directly.
//
// A name that is a link writes the file the link leads to, as a shell's redirection does.
// A replaced file keeps its permissions, and never changes hands: as root the new file is
// given the old one's owner and group; a file of another user, one whose group a new file
// cannot keep, or one in a folder that takes no new file is written over in place instead
// (from a complete copy kept aside, so a failure while writing still leaves the old file).
// A file of another user in a shared sticky folder is refused (see replacementRefusal).
class OutputFile {
public:
    // Creates or replaces the file.
    explicit OutputFile(const std::string& path);
    // An unnamed scratch file, gone once closed, for bytes that are read back before they
    // go anywhere (the map that a KMZ archive packs); messages name it name. finish()
    // flushes it and leaves it open for scratchFile().
    struct Scratch {};
    OutputFile(Scratch, const std::string& name);
    virtual ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    // The name it was given, as messages should show it.
    const std::string& name() const { return name_; }
    void write(const void* data, std::size_t size);
    void write(const std::string& text) { write(text.data(), text.size()); }
    // Writers gather their text in a string and hand it over in pieces: once it holds a
    // piece (64 KiB), it is written and emptied; shorter text waits for more.
    static constexpr std::size_t pieceSize = 64 * 1024;
    void writePiece(std::string& text) {
        if (text.size() < pieceSize)
            return;
        write(text);
        text.clear();
    }
    // Flushes and closes; true when the file was opened and every write, the flush and the
    // close succeeded.
    bool finish();
    // Marks the output as failed (the file is still closed by finish or the destructor).
    void fail() { ok_ = false; }
    // The system's error number of the first failure, 0 when there was none or it was
    // not a system error.
    int error() const { return error_; }

    // A scratch file's bytes once finished; null for any other output.
    std::FILE* scratchFile() const { return scratch_ ? file_ : nullptr; }

    // Why the file is written over in place rather than replaced whole; empty when it is
    // replaced whole (or written directly).
    const std::string& inPlaceReason() const { return inPlaceReason_; }

private:
    void failWith(int error);
    bool openTemporary(bool exists);
    bool openInPlace();
    void dropTemporary();

    std::unique_ptr<char[]> buffer_;
    std::FILE* file_ = nullptr;
    std::string name_;
    std::string path_;      // where it goes: the name, or the file a link of that name leads to
    std::string temporary_; // empty when written directly, in place, or once handed on
    int target_ = -1;       // written in place: the existing file, open for writing
    std::string inPlaceReason_;
    bool ok_ = false;
    bool scratch_ = false;
    int error_ = 0;
};

// Removes the temporary files ".NAME.PID.part" beside folder + name (folder empty or ending
// in '/') that runs which have ended left behind; those of a process still running stay. For
// a writer that makes its temporary file itself (the campaign's GeoPackage).
void removeLeftovers(const std::string& folder, const std::string& name);

} // namespace kestrova
