/*
 * Turns untrusted bytes into text fit for XML or for a terminal. Both public functions walk the
 * input one UTF-8 sequence at a time through the same decoder, copy what is acceptable unchanged
 * and differ only in what they put in place of the rest. They keep no state between calls, and
 * empty input gives an empty string.
 */
#include "SafeText.h"

#include <cstdint>

namespace kestrova {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD"; // U+FFFD

// Length of the valid UTF-8 sequence at text[at] and its code point; 0 when the bytes
// there are not valid UTF-8 (overlong forms, surrogates and values past U+10FFFF included).
std::size_t sequenceAt(std::string_view text, std::size_t at, std::uint32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char b0 = byte(0);
    if (b0 < 0x80) {
        codePoint = b0;
        return 1;
    }
    std::size_t length;
    std::uint32_t minimum;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2;
        minimum = 0x80;
        codePoint = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3;
        minimum = 0x800;
        codePoint = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4;
        minimum = 0x10000;
        codePoint = b0 & 0x07;
    } else {
        // A stray continuation byte (0x80 to 0xBF) or a lead of 0xF8 and above.
        return 0;
    }
    // Needs at below text.size(), which both loops ensure, so the subtraction cannot wrap.
    if (text.size() - at < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    // The bytes C0 AF decode to 0x2F, below the two-byte minimum 0x80, and are refused as
    // overlong.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

bool isControl(std::uint32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

bool fitsXml(std::uint32_t c) {
    if (c == '\t' || c == '\n' || c == '\r')
        return true;
    return !isControl(c) && c != 0xFFFE && c != 0xFFFF;
}

void appendEscape(std::string& out, unsigned char b) {
    const char* digits = "0123456789abcdef";
    out += "\\x";
    out += digits[b >> 4];
    out += digits[b & 0x0F];
}

} // namespace

std::string xmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t c = 0;
        const std::size_t length = sequenceAt(text, at, c);
        if (length == 0) {
            out += replacement;
            // Only one byte is skipped, so a valid character after a broken lead survives: E2 41
            // gives U+FFFD, then "A".
            ++at;
            continue;
        }
        if (fitsXml(c))
            out.append(text.substr(at, length));
        else
            out += replacement;
        at += length;
    }
    return out;
}

std::string escapedText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t c = 0;
        const std::size_t length = sequenceAt(text, at, c);
        if (length == 0 || isControl(c)) {
            // A control is escaped byte by byte, not as a code point: U+0085, stored as C2 85,
            // becomes \xc2\x85.
            const std::size_t bytes = length == 0 ? 1 : length;
            for (std::size_t i = 0; i < bytes; ++i)
                appendEscape(out, static_cast<unsigned char>(text[at + i]));
            at += bytes;
            continue;
        }
        out.append(text.substr(at, length));
        at += length;
    }
    return out;
}

} // namespace kestrova
