#pragma once

#include <istream>
#include <optional>
#include <string>

namespace kestrova {

// All bytes from the stream's current position to its end, or nothing when the stream
// cannot be read. Both parsers work on the whole input held in memory.
std::optional<std::string> readAllBytes(std::istream& in);

} // namespace kestrova
