#include "GeoPackageOutput.h"

#include "GdalErrorTrap.h"
#include "GdalSetup.h"
#include "GeoPackageError.h"
#include "OutputFile.h"
#include "OutputFiles.h"

#include <gdal_priv.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova {

namespace fs = std::filesystem;

namespace {

// Sets a GDAL option on this thread for the life of the object, then puts the earlier
// value back.
class ThreadOption {
public:
    ThreadOption(const char* key, const char* value) : key_(key) {
        if (const char* old = CPLGetThreadLocalConfigOption(key, nullptr)) {
            old_ = old;
            hadOld_ = true;
        }
        CPLSetThreadLocalConfigOption(key, value);
    }
    ~ThreadOption() { CPLSetThreadLocalConfigOption(key_, hadOld_ ? old_.c_str() : nullptr); }
    ThreadOption(const ThreadOption&) = delete;
    ThreadOption& operator=(const ThreadOption&) = delete;

private:
    const char* key_;
    std::string old_;
    bool hadOld_ = false;
};

// Makes a new, empty file beside path named after it and this process, as every output's
// temporary file is named; a number is added when that name is taken. 0 or the system's
// error number.
int createTemporary(const std::string& path, std::string& temporary) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    removeLeftovers(folder, name);
    const std::string stem = folder + "." + name + "." + std::to_string(::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = stem + (attempt ? "-" + std::to_string(attempt) : "") + ".part";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

// Copies the file at from over the (empty) file at to: 0, or the system's error number.
int copyFile(const std::string& from, const std::string& to) {
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return errno;
    const int target = ::open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (target < 0) {
        const int error = errno;
        ::close(source);
        return error;
    }
    int error = 0;
    // Within the kernel where the file system can (no bytes through this process), else
    // through a buffer.
    bool inKernel = true;
    for (;;) {
        const ssize_t n = ::copy_file_range(source, nullptr, target, nullptr, 1 << 30, 0);
        if (n > 0)
            continue;
        if (n == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
            inKernel = false;
            break;
        }
        error = errno;
        break;
    }
    if (!inKernel && ::lseek(source, 0, SEEK_SET) == 0 && ::lseek(target, 0, SEEK_SET) == 0) {
        std::vector<char> buffer(1 << 20);
        for (ssize_t got; error == 0 && (got = ::read(source, buffer.data(), buffer.size()));) {
            if (got < 0) {
                if (errno != EINTR)
                    error = errno;
                continue;
            }
            for (ssize_t done = 0; error == 0 && done < got;) {
                const ssize_t n = ::write(target, buffer.data() + done, got - done);
                if (n >= 0)
                    done += n;
                else if (errno != EINTR)
                    error = errno;
            }
        }
    }
    ::close(source);
    if (::close(target) != 0 && error == 0)
        error = errno;
    return error;
}

} // namespace

GeoPackageOutput::GeoPackageOutput(const std::string& path, Start start)
    : name_(path), path_(path), doing_(start == Start::Empty ? "write" : "add to") {
    registerGdalDrivers();
    std::error_code ec;
    const fs::file_status existing = fs::status(path, ec); // follows links
    replacing_ = !ec && fs::exists(existing);
    if (replacing_) {
        if (!fs::is_regular_file(existing))
            fail("it is not a regular file");
        const fs::path target = fs::canonical(path, ec);
        if (!ec)
            path_ = target.string();
        const std::string refusal = replacementRefusal(path_);
        if (!refusal.empty())
            fail(refusal, EPERM);
    } else if (start == Start::CopyOfExisting) {
        fail(std::strerror(ENOENT), ENOENT);
    }

    std::string temporary;
    if (const int error = createTemporary(path_, temporary))
        fail(std::strerror(error), error);
    temporary_ = temporary;
    listPendingOutput(temporary_.c_str());

    // Nobody else sees the file until it is complete, and a failure removes it whole: a
    // journal and waiting for the disk at each transaction would only slow the writing.
    const ThreadOption journal("OGR_SQLITE_JOURNAL", "OFF");
    const ThreadOption synchronous("OGR_SQLITE_SYNCHRONOUS", "OFF");
    const GdalErrorTrap errors;
    if (start == Start::Empty) {
        // GDAL makes the GeoPackage itself, and refuses a name that is taken.
        ::unlink(temporary_.c_str());
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
        if (!driver)
            fail("GDAL has no GeoPackage driver");
        dataset_ = driver->Create(temporary_.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        if (!dataset_ || errors.failed())
            fail(errors.failed() ? errors.reason() : "GDAL could not make it", errors.error());
        return;
    }
    // The existing file is copied whole and added to; it stays as it was until the copy is
    // complete and takes its name.
    if (const int error = copyFile(path_, temporary_))
        fail(std::strerror(error), error);
    const char* const drivers[] = {"GPKG", nullptr};
    dataset_ = GDALDataset::Open(temporary_.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, drivers);
    if (!dataset_)
        fail("it is not a GeoPackage");
    if (errors.failed())
        fail(errors.reason(), errors.error());
}

GeoPackageOutput::~GeoPackageOutput() {
    if (dataset_) {
        const GdalErrorTrap quiet; // the file is dropped: what GDAL says of it no longer matters
        GDALClose(dataset_);
    }
    dropTemporary();
}

void GeoPackageOutput::dropTemporary() {
    if (temporary_.empty())
        return;
    ::unlink(temporary_.c_str());
    withdrawPendingOutput(temporary_.c_str());
    temporary_.clear();
}

void GeoPackageOutput::fail(const std::string& reason, int error) {
    if (dataset_) {
        const GdalErrorTrap quiet;
        GDALClose(dataset_);
        dataset_ = nullptr;
    }
    dropTemporary();
    throw GeoPackageError("cannot " + doing_ + " " + name_ + ": " + reason, error);
}

void GeoPackageOutput::finish() {
    {
        // Closing writes what SQLite still holds and the spatial indexes GDAL builds last.
        const GdalErrorTrap errors;
        GDALClose(dataset_);
        dataset_ = nullptr;
        if (errors.failed())
            fail(errors.reason(), errors.error());
    }
    // On the disk before the name points at it: a crash then leaves the old file or the new
    // one, never a cut one.
    const int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(std::strerror(errno), errno);
    struct stat old {};
    bool kept = true;
    if (replacing_ && ::stat(path_.c_str(), &old) == 0) {
        // A replaced file keeps its permissions, and run as root its owner and group.
        if (::geteuid() == 0)
            kept = ::fchown(fd, old.st_uid, old.st_gid) == 0;
        kept = kept && ::fchmod(fd, old.st_mode & 07777) == 0;
    }
    const int keepError = kept ? 0 : errno;
    const bool synced = ::fsync(fd) == 0;
    const int syncError = errno;
    ::close(fd);
    if (!kept)
        fail(std::strerror(keepError), keepError);
    if (!synced)
        fail(std::strerror(syncError), syncError);

    HeldOutput held{name_, path_, temporary_, nullptr, -1, {}};
    if (OutputBatch::holdIfOpen(held)) {
        // The batch holds the complete file now, and removes it if it is never put in place.
        withdrawPendingOutput(temporary_.c_str());
        temporary_.clear();
        return;
    }
    const int error = putInPlace(held);
    if (error != 0)
        fail(std::strerror(error), error);
    withdrawPendingOutput(temporary_.c_str());
    temporary_.clear();
}

} // namespace kestrova
