#include "OutputFile.h"

#include "OutputFiles.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kestrova {

namespace {

constexpr std::size_t fileBufferSize = std::size_t(1) << 20;

// Creates a new file beside path, named after it ("x": never one that exists already).
std::FILE* openTemporary(const std::string& path, std::string& temporary) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    thread_local std::minstd_rand next(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder + "." + name + "." + std::to_string(next() % 1000000) + ".part";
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

// The system's error number of a failed file-system call.
int errorOf(const std::error_code& ec) {
    return ec.category() == std::generic_category() || ec.category() == std::system_category()
               ? ec.value()
               : 0;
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
        }
        file_ = openTemporary(path_, temporary_);
        if (!file_) {
            failWith(errno);
            temporary_.clear();
            return;
        }
        listPendingOutput(temporary_.c_str());
        // A replaced file keeps its permissions.
        if (exists)
            fs::permissions(temporary_, existing.permissions(), fs::perm_options::replace, ec);
    }
    // Left uninitialised: stdio fills it before reading it, and zeroing 1 MiB per file
    // is most of the cost of writing a short track.
    buffer_.reset(new char[fileBufferSize]);
    std::setvbuf(file_, buffer_.get(), _IOFBF, fileBufferSize);
    ok_ = true;
}

OutputFile::~OutputFile() {
    if (file_)
        std::fclose(file_);
    dropTemporary();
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
    if (std::fflush(file_) != 0)
        failWith(errno);
    // On the disk before the name points at it: a crash then leaves the old file or the
    // new one, never a cut one.
    if (ok_ && !temporary_.empty() && !flushToDisk(file_))
        failWith(errno);
    if (std::fclose(file_) != 0)
        failWith(errno);
    file_ = nullptr;
    if (ok_ && !temporary_.empty()) {
        // Replaces the previous file in one step (std::rename may refuse to on some
        // systems when the name is taken).
        std::error_code ec;
        std::filesystem::rename(temporary_, path_, ec);
        if (ec) {
            failWith(errorOf(ec));
        } else {
            withdrawPendingOutput(temporary_.c_str());
            temporary_.clear();
        }
    }
    dropTemporary();
    return ok_;
}

} // namespace kestrova
