#pragma once

#include <string>
#include <string_view>

namespace kestrova {

// Pieces of JSON text (RFC 8259), for the statistics and GeoJSON outputs.

// A string in double quotes: '"', '\\', tab and line ends escaped; other control
// characters and bytes that are not valid UTF-8 become U+FFFD (as in xmlText), so the
// output is always valid UTF-8 and shows no invisible characters.
void appendJsonString(std::string& out, std::string_view text);
// Shortest decimal that reads back as the same value; null when not finite (JSON has no
// NaN or infinity). A float is written as the float it is (1.2, not 1.2000000476837158).
void appendJsonNumber(std::string& out, double value);
void appendJsonNumber(std::string& out, float value);

} // namespace kestrova
