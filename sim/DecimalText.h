#pragma once

// Decimal text from integers only, so nothing the instrument sends ever depends on a
// locale or on float rounding.

#include <charconv>
#include <string>

namespace kestrova::sim {

// v, zero-padded to `width` digits (the sign comes before the zeros).
inline void appendInteger(std::string& out, long long v, int width = 0) {
    char buffer[24];
    const unsigned long long magnitude =
        v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
    if (v < 0)
        out += '-';
    for (int n = static_cast<int>(r.ptr - buffer); n < width; ++n)
        out += '0';
    out.append(buffer, r.ptr);
}

// A count of 10^-decimals units as a decimal text: 398 with 2 decimals gives "3.98".
inline void appendScaled(std::string& out, long long v, int decimals) {
    long long scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    if (v < 0)
        out += '-';
    const unsigned long long magnitude =
        v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    appendInteger(out, static_cast<long long>(magnitude / scale));
    if (decimals > 0) {
        out += '.';
        appendInteger(out,
                      static_cast<long long>(magnitude % static_cast<unsigned long long>(scale)),
                      decimals);
    }
}

inline void appendTwoDigits(std::string& out, int v) {
    appendInteger(out, v, 2);
}

} // namespace kestrova::sim
