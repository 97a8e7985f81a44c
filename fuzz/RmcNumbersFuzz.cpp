// The "$GPRMC" parse and the number helpers under it. parseRmc gives a fix or a
// ParseError, and a void fix never an error. parseFloatPrefix and parseIntPrefix must take
// the longest leading decimal number and agree with strtof / strtoll in the C locale
// wherever the number is in range.

#include "FuzzChecks.h"

#include "LoggedTextParser.h"
#include "NumberText.h"
#include "ParseError.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string>
#include <string_view>

using namespace kestrova;

namespace {

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// [sign] digits [. digits] [(e|E) [sign] digits], at least one mantissa digit.
std::size_t floatLength(std::string_view t) {
    // Returns how many leading characters form a number, 0 if there are none. "-.5e3x" gives 5,
    // "0x10" gives 1 because hex stops at the x, and "nan" gives 0.
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    const std::size_t mantissaStart = i;
    while (i < t.size() && digit(t[i]))
        ++i;
    bool any = i > mantissaStart;
    if (i < t.size() && t[i] == '.') {
        // Stepping past the point before the digits lets "5." count with length 2, while "." alone
        // has no digit on either side and gives 0.
        const std::size_t fraction = ++i;
        while (i < t.size() && digit(t[i]))
            ++i;
        any = any || i > fraction;
    }
    if (!any)
        return 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        // The exponent is scanned with its own index, so an e without digits after it stays
        // outside the number: "2e+" gives 1, "2e+1" gives 4.
        std::size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-'))
            ++j;
        const std::size_t exponent = j;
        while (j < t.size() && digit(t[j]))
            ++j;
        if (j > exponent)
            i = j;
    }
    return i;
}

locale_t cLocale() {
    // Built on the first call and kept for the whole run. The explicit locale keeps the decimal
    // point a '.' whatever locale the process has set.
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

// Only ParseError counts as a refusal. An exception of another type passes through and ends the
// run.
template <typename F> bool throwsParseError(F f) {
    try {
        f();
    } catch (const ParseError&) {
        return true;
    }
    return false;
}

bool sameBits(float a, float b) {
    // Comparing bytes tells -0 from 0 and lets a NaN match an identical NaN, neither of which ==
    // does.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void checkFloat(std::string_view text) {
    const std::size_t n = floatLength(text);
    float value = 0.0f;
    const bool failed = throwsParseError([&] { value = parseFloatPrefix(text); });
    if (n == 0) {
        FUZZ_CHECK(failed);
        return;
    }
    // The copy gives strtof_l the terminating null a view lacks, and the cut keeps it from reading
    // on by its own rules: "0x10" is handed over as "0", not read as 16.
    const std::string number(text.substr(0, n));
    // strtof_l sets errno on a range error but never resets it, so an old ERANGE would be mistaken
    // for a new one.
    errno = 0;
    const float expected = strtof_l(number.c_str(), nullptr, cLocale());
    const bool range = errno == ERANGE;
    if (range && std::isinf(expected)) {
        FUZZ_CHECK(failed); // too large for a float
    } else if (range) {
        // Below the smallest normal float: an error, or the same subnormal (or zero).
        FUZZ_CHECK(failed || sameBits(value, expected));
    } else {
        FUZZ_CHECK(!failed);
        FUZZ_CHECK(sameBits(value, expected));
    }
    // parseFloatField differs only on an empty text.
    float field = 0.0f;
    // Texts without a number, the empty one among them, have already returned, so here both
    // functions must agree exactly.
    const bool fieldFailed = throwsParseError([&] { field = parseFloatField(text); });
    FUZZ_CHECK(fieldFailed == failed);
    FUZZ_CHECK(failed || sameBits(field, value));
}

void checkInt(std::string_view text) {
    std::size_t n = 0;
    if (n < text.size() && (text[n] == '+' || text[n] == '-'))
        ++n;
    const std::size_t digits = n;
    while (n < text.size() && digit(text[n]))
        ++n;
    std::int32_t value = 0;
    const bool failed = throwsParseError([&] { value = parseIntPrefix(text); });
    // A sign alone or no digit at all must be refused, not read as 0.
    if (n == digits) {
        FUZZ_CHECK(failed);
        return;
    }
    const std::string number(text.substr(0, n));
    errno = 0;
    const long long expected = std::strtoll(number.c_str(), nullptr, 10);
    // Two limits apply: "2147483648" fits a long long but not 32 bits, while a number too long
    // even for strtoll is clamped and reported through errno.
    if (errno == ERANGE || expected < std::numeric_limits<std::int32_t>::min() ||
        expected > std::numeric_limits<std::int32_t>::max()) {
        FUZZ_CHECK(failed);
    } else {
        FUZZ_CHECK(!failed);
        FUZZ_CHECK(value == expected);
    }
}

// Empty parts are kept and there is always at least one: "a,,b" gives three, an empty text gives
// one. The parts are views into text and must not outlive it.
std::vector<std::string_view> splitAt(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// True if the double holds a value a float can hold exactly: 0.5 passes, the double 0.1 does not.
bool floatPrecision(double x) {
    return static_cast<double>(static_cast<float>(x)) == x;
}

void checkRmc(std::string_view sentence) {
    const std::vector<std::string_view> fields = splitAt(sentence, ',');
    // A field past the end reads as empty, so a short sentence needs no length checks below.
    auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string_view(); };
    const bool active = field(2) == "A";

    RmcFix fix;
    const bool failed = throwsParseError([&] { fix = parseRmc(sentence); });
    if (failed) {
        FUZZ_CHECK(active); // a receiver without a fix sends placeholders: never an error
        return;
    }
    FUZZ_CHECK(fix.fixValid == active);
    // For a void fix only the flag is checked; nothing is asserted about its other values.
    if (!active)
        return;

    FUZZ_CHECK(floatPrecision(fix.latitude.minutes) && floatPrecision(fix.longitude.minutes));
    FUZZ_CHECK(fix.latitude.degrees <= 99);
    FUZZ_CHECK(fix.latitude.hemisphere == hemisphereFromText(std::string(field(4))));
    FUZZ_CHECK(fix.longitude.hemisphere == hemisphereFromText(std::string(field(6))));
    if (field(3).empty())
        FUZZ_CHECK(fix.latitude.degrees == 0 && fix.latitude.minutes == 0.0);
    if (field(5).empty())
        FUZZ_CHECK(fix.longitude.degrees == 0 && fix.longitude.minutes == 0.0);
    // The bounds are those of a number written in two characters, sign included: "-9" to "99".
    FUZZ_CHECK(fix.time.year >= -9 && fix.time.year <= 99);
    FUZZ_CHECK(fix.time.month >= -9 && fix.time.month <= 99);
    FUZZ_CHECK(fix.time.day >= -9 && fix.time.day <= 99);
    FUZZ_CHECK(fix.time.hour >= -9 && fix.time.hour <= 99);
    FUZZ_CHECK(fix.time.minute >= -9 && fix.time.minute <= 99);
    // A plain hhmmss.ss and ddmmyy read digit by digit.
    const std::string_view time = field(1);
    // Only the four characters compared here must be digits; the seconds are not checked.
    if (time.size() >= 6 && digit(time[0]) && digit(time[1]) && digit(time[2]) && digit(time[3])) {
        FUZZ_CHECK(fix.time.hour == (time[0] - '0') * 10 + (time[1] - '0'));
        FUZZ_CHECK(fix.time.minute == (time[2] - '0') * 10 + (time[3] - '0'));
    }
    const std::string_view date = field(9);
    // Exactly six digits are required, in the order day, month, year: "230394" gives day 23, month
    // 3, year 94.
    if (date.size() == 6 && std::all_of(date.begin(), date.end(), digit)) {
        FUZZ_CHECK(fix.time.day == (date[0] - '0') * 10 + (date[1] - '0'));
        FUZZ_CHECK(fix.time.month == (date[2] - '0') * 10 + (date[3] - '0'));
        FUZZ_CHECK(fix.time.year == (date[4] - '0') * 10 + (date[5] - '0'));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Whole input as a sentence, and every line of it.
    checkRmc(text);
    std::size_t lines = 0;
    for (std::string_view line : splitAt(text, '\n')) {
        // At most 64 lines are parsed one by one, which bounds the time spent on an input. A '\r'
        // before the line end stays in the line.
        if (++lines > 64)
            break;
        checkRmc(line);
    }
    // Every field of it as a number, from its start and from each of its positions.
    std::size_t fields = 0;
    for (std::string_view line : splitAt(text, '\n'))
        for (std::string_view f : splitAt(line, ',')) {
            // The count runs across all lines, so the 65th field of the input ends both loops.
            if (++fields > 64)
                return 0;
            checkFloat(f);
            checkInt(f);
            // Up to three later starts are tried, so "-12.5" is also read as "12.5", "2.5" and
            // ".5". The suffix is never empty.
            for (std::size_t i = 1; i < f.size() && i < 4; ++i) {
                checkFloat(f.substr(i));
                checkInt(f.substr(i));
            }
        }
    return 0;
}
