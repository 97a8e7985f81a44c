#pragma once

#include <string>
#include <vector>

namespace kestrova {

// Splits at every separator, keeping empty parts: "a;;b" gives "a", "", "b".
inline std::vector<std::string> splitKeepingEmpty(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

} // namespace kestrova
