#include "NumberText.h"

#include "ParseError.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace kestrova {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Length of the longest leading decimal number: [sign] digits [. digits] [e [sign] digits],
// with at least one digit in the mantissa. 0 when the text does not start with one.
std::size_t decimalNumberLength(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < t.size() && isDigit(t[i])) {
        ++i;
        ++digits;
    }
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && isDigit(t[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-'))
            ++j;
        if (j < t.size() && isDigit(t[j])) {
            while (j < t.size() && isDigit(t[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

std::string quoted(std::string_view text) {
    constexpr std::size_t shown = 24;
    std::string q = "\"";
    q.append(text.substr(0, shown));
    if (text.size() > shown)
        q += "...";
    return q + "\"";
}

// The common case of logged data: a short decimal such as "3.95" or "-118". A mantissa
// below 2^24 and a power of ten up to 10^10 are both exact floats, so one IEEE division
// gives the correctly rounded value, the same as a full conversion would.
bool exactFloat(std::string_view number, float& value) {
    std::size_t i = 0;
    bool negative = false;
    if (number[0] == '+' || number[0] == '-') {
        negative = number[0] == '-';
        i = 1;
    }
    std::uint32_t mantissa = 0;
    int decimals = 0;
    bool point = false;
    for (; i < number.size(); ++i) {
        const char c = number[i];
        if (c == '.') {
            point = true;
            continue;
        }
        if (!isDigit(c))
            return false; // an exponent: leave it to the full conversion
        mantissa = mantissa * 10 + static_cast<std::uint32_t>(c - '0');
        if (mantissa >= (1u << 24))
            return false;
        decimals += point ? 1 : 0;
    }
    if (decimals > 10)
        return false;
    static constexpr float powersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                            1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    const float magnitude = static_cast<float>(mantissa) / powersOfTen[decimals];
    value = negative ? -magnitude : magnitude;
    return true;
}

template <typename Number>
void append(std::string& out, Number x, std::chars_format format, int precision) {
    char buffer[400]; // fixed notation of the largest double with a few decimals fits
    auto result = std::to_chars(buffer, buffer + sizeof buffer, x, format, precision);
    out.append(buffer, result.ptr);
}

} // namespace

float parseFloatPrefix(std::string_view text) {
    std::size_t n = decimalNumberLength(text);
    if (n == 0)
        throw ParseError("not a number: " + quoted(text));
    float fast = 0.0f;
    if (exactFloat(text.substr(0, n), fast))
        return fast;
    // from_chars takes no leading '+'.
    std::size_t start = text[0] == '+' ? 1 : 0;
    float value = 0.0f;
    auto result = std::from_chars(text.data() + start, text.data() + n, value);
    if (result.ec == std::errc::result_out_of_range)
        throw ParseError("number out of range: " + quoted(text));
    if (result.ec != std::errc())
        throw ParseError("not a number: " + quoted(text));
    return value;
}

float parseFloatField(std::string_view text) {
    return text.empty() ? 0.0f : parseFloatPrefix(text);
}

std::int32_t parseIntPrefix(std::string_view text) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        i = 1;
    if (i >= text.size() || !isDigit(text[i]))
        throw ParseError("not an integer: " + quoted(text));
    // Accumulate toward the sign so that INT32_MIN is reachable.
    std::int64_t value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > std::int64_t(1) << 31)
            throw ParseError("integer out of range: " + quoted(text));
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        throw ParseError("integer out of range: " + quoted(text));
    return static_cast<std::int32_t>(value);
}

void appendFixed(std::string& out, double x, int decimals) {
    append(out, x, std::chars_format::fixed, decimals);
}

void appendGeneral(std::string& out, double x, int significantDigits) {
    append(out, x, std::chars_format::general, significantDigits);
}

void appendTruncated(std::string& out, double x) {
    // trunc + 0.0 turns -0 into 0, so -0.2 reads "0" as an integer cast would;
    // unlike a cast it stays defined for NaN and huge values.
    append(out, std::trunc(x) + 0.0, std::chars_format::fixed, 0);
}

std::string fixedText(double x, int decimals) {
    std::string s;
    appendFixed(s, x, decimals);
    return s;
}

std::string generalText(double x, int significantDigits) {
    std::string s;
    appendGeneral(s, x, significantDigits);
    return s;
}

} // namespace kestrova
