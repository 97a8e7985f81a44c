#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace kestrova {

// The one error the export library raises: malformed logged-data text.
// offset is the byte offset in the input where the failing record text starts, line its
// line number (from 1; 0 when not known).
class ParseError : public std::runtime_error {
public:
    ParseError(const std::string& reason, std::size_t offset = 0, std::size_t line = 0)
        : std::runtime_error(reason + " (at byte " + std::to_string(offset) + ")"), reason_(reason),
          offset_(offset), line_(line) {}

    const std::string& reason() const { return reason_; }
    std::size_t offset() const { return offset_; }
    std::size_t line() const { return line_; }

private:
    std::string reason_;
    std::size_t offset_;
    std::size_t line_;
};

} // namespace kestrova
