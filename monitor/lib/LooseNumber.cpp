#include "LooseNumber.h"

#include <charconv>

namespace kestrova {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

template <typename Number> Number orZero(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // from_chars takes a '-' of its own, but "+-1" is no number.
        if (!text.empty() && text.front() == '-')
            return 0;
    }
    Number value = 0;
    const char* last = text.data() + text.size();
    const auto result = std::from_chars(text.data(), last, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != last)
        return 0;
    return value;
}

} // namespace

float floatOrZero(std::string_view text) {
    return orZero<float>(text);
}

double doubleOrZero(std::string_view text) {
    return orZero<double>(text);
}

} // namespace kestrova
