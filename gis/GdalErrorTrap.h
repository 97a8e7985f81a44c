#pragma once

#include <string>

namespace kestrova {

// While it lives, takes what GDAL reports on this thread instead of letting GDAL print it:
// the program says what failed in its own words, with GDAL's first failure as the reason.
// Warnings are left out.
class GdalErrorTrap {
public:
    GdalErrorTrap();
    ~GdalErrorTrap();
    GdalErrorTrap(const GdalErrorTrap&) = delete;
    GdalErrorTrap& operator=(const GdalErrorTrap&) = delete;

    bool failed() const { return failed_; }
    // The first failure's reason: the system's words where a write or an open failed for a
    // system reason (a full disk, a size limit), else GDAL's; empty when nothing failed.
    const std::string& reason() const { return reason_; }
    // The system's error number of the first failure, 0 when it was not a system error.
    int error() const { return error_; }

    // Called by GDAL's error handler.
    void take(bool failure, const char* text, int systemError);

private:
    bool failed_ = false;
    std::string reason_;
    int error_ = 0;
};

} // namespace kestrova
