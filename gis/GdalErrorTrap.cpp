#include "GdalErrorTrap.h"

#include <cpl_error.h>

#include <cerrno>
#include <cstring>

namespace kestrova {

namespace {

void CPL_STDCALL trapError(CPLErr level, CPLErrorNum, const char* text) {
    // Taken first: SQLite reports a failed write after the system call that failed, and
    // nothing in between sets errno again.
    const int systemError = errno;
    if (auto* trap = static_cast<GdalErrorTrap*>(CPLGetErrorHandlerUserData()))
        trap->take(level >= CE_Failure, text, systemError);
}

// The system errors whose words tell a user more than SQLite's ("disk I/O error"): only
// those of a write, which an earlier harmless call (GDAL looking for a file that is not
// there) cannot have left behind.
bool tellsMore(int error) {
    switch (error) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
    case EROFS:
        return true;
    default:
        return false;
    }
}

} // namespace

GdalErrorTrap::GdalErrorTrap() {
    CPLPushErrorHandlerEx(trapError, this);
}

GdalErrorTrap::~GdalErrorTrap() {
    CPLPopErrorHandler();
}

void GdalErrorTrap::take(bool failure, const char* text, int systemError) {
    if (!failure || failed_)
        return;
    failed_ = true;
    if (tellsMore(systemError)) {
        error_ = systemError;
        reason_ = std::strerror(systemError);
    } else {
        reason_ = text && *text ? text : "GDAL reported a failure";
    }
}

} // namespace kestrova
