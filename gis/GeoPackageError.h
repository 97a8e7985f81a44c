#pragma once

#include <stdexcept>
#include <string>

namespace kestrova {

// Why a campaign's GeoPackage could not be written, added to or read: the message names the
// file and the reason, as a user should see it. error is the system's error number when the
// cause is one (a missing folder, a full disk), else 0.
class GeoPackageError : public std::runtime_error {
public:
    explicit GeoPackageError(const std::string& message, int error = 0)
        : std::runtime_error(message), error_(error) {}

    int error() const { return error_; }

private:
    int error_;
};

} // namespace kestrova
