/*
 * Appends strings and numbers to a text as JSON values. Strings go through xmlText first and are
 * then escaped character by character; both number overloads share one template, so a float is
 * shortened as a float and not as a double.
 */
#include "JsonText.h"

#include "SafeText.h"

#include <charconv>
#include <cmath>

namespace kestrova {

namespace {

template <class Number> void appendShortest(std::string& out, Number value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // The shortest form of a double takes at most 24 characters, so the conversion cannot run out
    // of room and its error code needs no test.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

} // namespace

void appendJsonString(std::string& out, std::string_view text) {
    static const char* const digits = "0123456789abcdef";
    const std::string clean = xmlText(text); // valid UTF-8, no controls but tab and line ends
    out += '"';
    for (const char c : clean) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // Without the cast, the bytes of a UTF-8 sequence would be negative where char is
            // signed and would be escaped as controls.
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += digits[(c >> 4) & 0x0F];
                out += digits[c & 0x0F];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void appendJsonNumber(std::string& out, double value) {
    appendShortest(out, value);
}

void appendJsonNumber(std::string& out, float value) {
    appendShortest(out, value);
}

} // namespace kestrova
