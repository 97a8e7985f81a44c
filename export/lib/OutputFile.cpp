#include "OutputFile.h"

#include "OutputFiles.h"

#include <cerrno>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova {

namespace {

constexpr std::size_t fileBufferSize = std::size_t(1) << 20;

// Opens a new file beside path, named after it, readable as a file made by fopen would be.
int openTemporary(const std::string& path, std::string& temporary) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    thread_local std::minstd_rand next(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder + "." + name + "." + std::to_string(next() % 1000000) + ".part";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

OutputFile::OutputFile(const std::string& path) : name_(path), path_(path) {
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or a pipe holds nothing to keep. "wb": no newline translation.
        file_ = std::fopen(path.c_str(), "wb");
        if (!file_) {
            failWith(errno);
            return;
        }
    } else {
        if (exists) {
            std::error_code ec;
            const std::filesystem::path target = std::filesystem::canonical(path, ec);
            if (!ec)
                path_ = target.string();
        }
        const int fd = openTemporary(path_, temporary_);
        if (fd < 0) {
            failWith(errno);
            temporary_.clear();
            return;
        }
        listPendingOutput(temporary_.c_str());
        // A replaced file keeps its permissions.
        if (exists)
            ::fchmod(fd, existing.st_mode & 07777);
        file_ = ::fdopen(fd, "wb");
        if (!file_) {
            failWith(errno);
            ::close(fd);
            dropTemporary();
            return;
        }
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
    ::unlink(temporary_.c_str());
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
    if (ok_ && !temporary_.empty() && ::fsync(::fileno(file_)) != 0)
        failWith(errno);
    if (std::fclose(file_) != 0)
        failWith(errno);
    file_ = nullptr;
    if (ok_ && !temporary_.empty()) {
        if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
            failWith(errno);
        } else {
            withdrawPendingOutput(temporary_.c_str());
            temporary_.clear();
        }
    }
    dropTemporary();
    return ok_;
}

} // namespace kestrova
