/*
 * Recognises PNG and JPEG pictures by their first bytes and encodes bytes as base64 text.
 */
#include "ReportBaseMap.h"

namespace kestrova {

const char* tileMediaType(std::string_view bytes) {
    // On shorter input substr gives what there is, which then does not match.
    if (bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8))
        return "image/png";
    if (bytes.substr(0, 3) == "\xFF\xD8\xFF")
        return "image/jpeg";
    return "";
}

std::string base64(std::string_view bytes) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Three bytes make four digits, rounded up: 4 bytes reserve 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // Going through unsigned char keeps bytes from 0x80 up from spreading sign bits over their
        // neighbours.
        const unsigned n = unsigned(static_cast<unsigned char>(bytes[i])) << 16 |
                           unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                           unsigned(static_cast<unsigned char>(bytes[i + 2]));
        out += digits[n >> 18 & 63];
        out += digits[n >> 12 & 63];
        out += digits[n >> 6 & 63];
        out += digits[n & 63];
    }
    if (i < bytes.size()) {
        // One or two bytes left: padded to four digits with '='.
        const bool two = i + 1 < bytes.size();
        // The absent bytes count as zero bits. The single byte 0x4D gives the digits 19 and 16, so
        // "TQ==".
        const unsigned n = unsigned(static_cast<unsigned char>(bytes[i])) << 16 |
                           (two ? unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8 : 0u);
        out += digits[n >> 18 & 63];
        out += digits[n >> 12 & 63];
        out += two ? digits[n >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

} // namespace kestrova
