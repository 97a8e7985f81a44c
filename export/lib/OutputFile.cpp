#include "OutputFile.h"

#include "OutputFiles.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kestrova {

namespace {

constexpr std::size_t fileBufferSize = std::size_t(1) << 20;

#ifdef _WIN32
int processId() {
    return ::_getpid();
}
#else
int processId() {
    return static_cast<int>(::getpid());
}
#endif

} // namespace

// Removes the temporary files ".NAME.PID.part" (or ".NAME.PID-N.part") beside a name whose
// run has ended without removing them (killed, or the machine stopped): their process is
// gone. Files of a process still running are left alone, whoever runs it.
void removeLeftovers(const std::string& folder, const std::string& name) {
#ifdef _WIN32
    (void)folder;
    (void)name;
#else
    namespace fs = std::filesystem;
    const std::string prefix = "." + name + ".", suffix = ".part";
    std::error_code ec;
    fs::directory_iterator entries(folder.empty() ? "." : folder, ec);
    for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
        const std::string file = entries->path().filename().string();
        if (file.size() <= prefix.size() + suffix.size() ||
            file.compare(0, prefix.size(), prefix) != 0 ||
            file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string middle =
            file.substr(prefix.size(), file.size() - prefix.size() - suffix.size());
        long pid = 0;
        const char* past = middle.data() + middle.size();
        const auto [end, problem] = std::from_chars(middle.data(), past, pid);
        const bool counted =
            end != past && *end == '-' &&
            std::all_of(end + 1, past, [](char c) { return c >= '0' && c <= '9'; }) &&
            end + 1 != past;
        if (problem != std::errc() || pid <= 0 || (end != past && !counted) || pid == processId())
            continue;
        std::error_code kind;
        if (!fs::is_regular_file(entries->symlink_status(kind)) || kind)
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            ::unlink(entries->path().c_str());
    }
#endif
}

namespace {

// Creates a new file beside path, named after it and this process ("x": never one that
// exists already).
std::FILE* createTemporary(const std::string& path, std::string& temporary) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    removeLeftovers(folder, name);
    const std::string stem = folder + "." + name + "." + std::to_string(processId());
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = stem + (attempt ? "-" + std::to_string(attempt) : "") + ".part";
        errno = 0;
        std::FILE* file = std::fopen(temporary.c_str(), "wbx");
        if (file || errno != EEXIST)
            return file;
    }
    return nullptr;
}

// Hands the file's written bytes to the disk itself, past the system's cache.
bool flushToDisk(std::FILE* file) {
#ifdef _WIN32
    return ::_commit(::_fileno(file)) == 0;
#else
    return ::fsync(::fileno(file)) == 0;
#endif
}

} // namespace

OutputFile::OutputFile(const std::string& path) : name_(path), path_(path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status existing = fs::status(path, ec); // follows links
    const bool exists = !ec && fs::exists(existing);
    if (exists && !fs::is_regular_file(existing)) {
        // A device or a pipe holds nothing to keep. "wb": no newline translation.
        file_ = std::fopen(path.c_str(), "wb");
        if (!file_) {
            failWith(errno);
            return;
        }
    } else {
        if (exists) {
            const fs::path target = fs::canonical(path, ec);
            if (!ec)
                path_ = target.string();
            if (!replacementRefusal(path_).empty()) {
                failWith(EPERM);
                return;
            }
        }
        if (!openTemporary(exists) && (inPlaceReason_.empty() || !openInPlace()))
            return;
    }
    // Left uninitialised: stdio fills it before reading it, and zeroing 1 MiB per file
    // is most of the cost of writing a short track.
    buffer_.reset(new char[fileBufferSize]);
    std::setvbuf(file_, buffer_.get(), _IOFBF, fileBufferSize);
    ok_ = true;
}

OutputFile::OutputFile(Scratch, const std::string& name) : name_(name), scratch_(true) {
    file_ = std::tmpfile();
    if (!file_) {
        failWith(errno);
        return;
    }
    buffer_.reset(new char[fileBufferSize]);
    std::setvbuf(file_, buffer_.get(), _IOFBF, fileBufferSize);
    ok_ = true;
}

bool OutputFile::openTemporary(bool exists) {
#ifdef _WIN32
    std::error_code ec;
    const std::filesystem::perms permissions = std::filesystem::status(path_, ec).permissions();
#else
    struct stat old {};
    exists = exists && ::stat(path_.c_str(), &old) == 0;
    const bool root = ::geteuid() == 0;
    if (exists && !root && old.st_uid != ::geteuid()) {
        inPlaceReason_ = "it belongs to another user";
        return false;
    }
#endif
    file_ = createTemporary(path_, temporary_);
    if (!file_) {
        const int error = errno;
        temporary_.clear();
        // The folder takes no new file, but the file itself may still be written.
        if (exists && (error == EACCES || error == EPERM))
            inPlaceReason_ = "its folder takes no new file";
        else
            failWith(error);
        return false;
    }
    listPendingOutput(temporary_.c_str());
    if (!exists)
        return true;
        // A replaced file keeps its permissions, and its owner and group where we may give
        // them; a new file that would not is not used.
#ifdef _WIN32
    std::filesystem::permissions(temporary_, permissions, std::filesystem::perm_options::replace,
                                 ec);
    return true;
#else
    const int fd = ::fileno(file_);
    struct stat made {};
    bool kept = ::fstat(fd, &made) == 0;
    if (kept && root && (made.st_uid != old.st_uid || made.st_gid != old.st_gid))
        kept = ::fchown(fd, old.st_uid, old.st_gid) == 0;
    else if (kept && made.st_gid != old.st_gid)
        kept = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
    // After the owner: changing it may clear the set-id bits.
    kept = kept && ::fchmod(fd, old.st_mode & 07777) == 0;
    if (kept)
        return true;
    std::fclose(file_);
    file_ = nullptr;
    dropTemporary();
    inPlaceReason_ = "a new file could not keep its group";
    return false;
#endif
}

bool OutputFile::openInPlace() {
#ifdef _WIN32
    failWith(EACCES);
    return false;
#else
    // Opened now, so that a file that cannot be written shows before the work.
    target_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (target_ < 0) {
        failWith(errno);
        return false;
    }
    // The bytes are gathered aside, and copied over the file only once complete.
    file_ = std::tmpfile();
    if (!file_) {
        failWith(errno);
        return false;
    }
    return true;
#endif
}

OutputFile::~OutputFile() {
    if (file_)
        std::fclose(file_);
    dropTemporary();
#ifndef _WIN32
    if (target_ >= 0)
        ::close(target_);
#endif
}

void OutputFile::failWith(int error) {
    if (ok_ || error_ == 0)
        error_ = error;
    ok_ = false;
}

void OutputFile::dropTemporary() {
    if (temporary_.empty())
        return;
    std::remove(temporary_.c_str());
    withdrawPendingOutput(temporary_.c_str());
    temporary_.clear();
}

void OutputFile::write(const void* data, std::size_t size) {
    if (!ok_ || size == 0)
        return;
    if (std::fwrite(data, 1, size, file_) != size)
        failWith(errno);
}

bool OutputFile::finish() {
    if (!file_)
        return false;
    if (scratch_) {
        if (std::fflush(file_) != 0)
            failWith(errno);
        return ok_;
    }
    const bool inPlace = target_ >= 0;
    if (std::fflush(file_) != 0)
        failWith(errno);
    // On the disk before the name points at it: a crash then leaves the old file or the
    // new one, never a cut one.
    if (ok_ && !temporary_.empty() && !flushToDisk(file_))
        failWith(errno);
    if (!inPlace || !ok_) {
        if (std::fclose(file_) != 0)
            failWith(errno);
        file_ = nullptr;
    }
    if (!ok_ || (temporary_.empty() && !inPlace)) {
        dropTemporary();
        return ok_;
    }
    HeldOutput held{name_, path_, temporary_, file_, target_, inPlaceReason_};
    file_ = nullptr;
    target_ = -1;
    if (OutputBatch::holdIfOpen(held)) {
        // The batch holds the complete file now, and removes it if it is never put in place.
        withdrawPendingOutput(temporary_.c_str());
        temporary_.clear();
        return true;
    }
    const int error = putInPlace(held);
    if (error != 0)
        failWith(error);
    else
        withdrawPendingOutput(temporary_.c_str());
    if (error == 0)
        temporary_.clear();
    held.temporary.clear(); // its file is this output's own, removed below if still there
    dropHeld(held);
    dropTemporary();
    return ok_;
}

} // namespace kestrova
