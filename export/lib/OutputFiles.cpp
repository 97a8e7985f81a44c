#include "OutputFiles.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kestrova {

namespace fs = std::filesystem;

namespace {

std::array<std::atomic<const char*>, 64> pendingOutputs{};

std::atomic<OutputBatch*> openBatch{nullptr};

// The place a name leads to: links followed (dangling ones too, as far as they go), the
// folders on the way resolved where they exist, "." and ".." removed.
fs::path resolvedPath(const std::string& name) {
    std::error_code ec;
    fs::path p = fs::absolute(name, ec);
    if (ec)
        return fs::path(name).lexically_normal();
    // As many links as the system itself follows before giving up.
    for (int hop = 0; hop < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hop) {
        const fs::path next = fs::read_symlink(p, ec);
        if (ec)
            break;
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    const fs::path folder = fs::weakly_canonical(p.parent_path(), ec);
    if (!ec)
        p = folder / p.filename();
    return p.lexically_normal();
}

} // namespace

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec) && !ec)
        return true;
    return resolvedPath(a) == resolvedPath(b);
}

std::string replacementRefusal(const std::string& path) {
#ifdef _WIN32
    (void)path;
    return {};
#else
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid == ::geteuid())
        return {};
    std::error_code ec;
    const fs::path target = fs::canonical(path, ec);
    if (ec)
        return {};
    struct stat folder {};
    if (::stat(target.parent_path().c_str(), &folder) != 0 || (folder.st_mode & S_ISVTX) == 0)
        return {};
    return "it belongs to another user, in a shared folder where only its owner may replace it";
#endif
}

void listPendingOutput(const char* path) {
    for (std::atomic<const char*>& slot : pendingOutputs) {
        const char* empty = nullptr;
        if (slot.compare_exchange_strong(empty, path))
            return;
    }
}

void withdrawPendingOutput(const char* path) {
    for (std::atomic<const char*>& slot : pendingOutputs) {
        const char* listed = path;
        if (slot.compare_exchange_strong(listed, nullptr))
            return;
    }
}

void removePendingOutputs() {
    for (std::atomic<const char*>& slot : pendingOutputs) {
        if (const char* path = slot.load()) {
#ifdef _WIN32
            ::_unlink(path);
#else
            ::unlink(path); // remove() is not among the calls a signal handler may make
#endif
        }
    }
}

int putInPlace(HeldOutput& held) {
    if (!held.temporary.empty()) {
        // Replaces the previous file in one step (std::rename may refuse to on some
        // systems when the name is taken).
        std::error_code ec;
        fs::rename(held.temporary, held.path, ec);
        if (ec)
            return ec.value() != 0 ? ec.value() : EIO;
        withdrawPendingOutput(held.temporary.c_str());
        held.temporary.clear();
        return 0;
    }
#ifdef _WIN32
    return ENOENT;
#else
    if (!held.staged || held.target < 0)
        return ENOENT;
    // Written over from the start and cut to the new length: the file keeps its owner,
    // group, permissions and links, which a new file would not.
    std::rewind(held.staged);
    if (::lseek(held.target, 0, SEEK_SET) != 0)
        return errno;
    char buffer[64 * 1024];
    off_t length = 0;
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, held.staged)) > 0;) {
        for (std::size_t done = 0; done < got;) {
            const ssize_t n = ::write(held.target, buffer + done, got - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return errno;
            done += static_cast<std::size_t>(n);
        }
        length += static_cast<off_t>(got);
    }
    if (std::ferror(held.staged))
        return errno != 0 ? errno : EIO;
    if (::ftruncate(held.target, length) != 0 || ::fsync(held.target) != 0)
        return errno;
    return 0;
#endif
}

void dropHeld(HeldOutput& held) {
    if (!held.temporary.empty()) {
        std::remove(held.temporary.c_str());
        withdrawPendingOutput(held.temporary.c_str());
        held.temporary.clear();
    }
    if (held.staged) {
        std::fclose(held.staged);
        held.staged = nullptr;
    }
#ifndef _WIN32
    if (held.target >= 0) {
        ::close(held.target);
        held.target = -1;
    }
#endif
}

OutputBatch::OutputBatch() {
    OutputBatch* none = nullptr;
    openBatch.compare_exchange_strong(none, this);
}

OutputBatch::~OutputBatch() {
    OutputBatch* self = this;
    openBatch.compare_exchange_strong(self, nullptr);
    for (const std::unique_ptr<HeldOutput>& held : held_)
        dropHeld(*held);
}

bool OutputBatch::holdIfOpen(HeldOutput& held) {
    OutputBatch* batch = openBatch.load();
    if (!batch)
        return false;
    batch->hold(std::move(held));
    return true;
}

void OutputBatch::hold(HeldOutput&& held) {
    auto kept = std::make_unique<HeldOutput>(std::move(held));
    // The signal handler's list gets the batch's own copy of the name; the output that
    // listed its own withdraws it once handed over.
    if (!kept->temporary.empty())
        listPendingOutput(kept->temporary.c_str());
    std::lock_guard<std::mutex> lock(mutex_);
    held_.push_back(std::move(kept));
}

bool OutputBatch::holds(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::unique_ptr<HeldOutput>& held : held_)
        if (held->name == name)
            return true;
    return false;
}

std::string OutputBatch::inPlaceReason(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::unique_ptr<HeldOutput>& held : held_)
        if (held->name == name)
            return held->inPlaceReason;
    return {};
}

int OutputBatch::putInPlace(const std::string& name) {
    std::unique_ptr<HeldOutput> held;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = held_.begin(); it != held_.end(); ++it) {
            if ((*it)->name == name) {
                held = std::move(*it);
                held_.erase(it);
                break;
            }
        }
    }
    if (!held)
        return ENOENT;
    const int error = kestrova::putInPlace(*held);
    dropHeld(*held);
    return error;
}

} // namespace kestrova
