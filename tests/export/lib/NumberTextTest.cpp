/*
 * Pins down how a leading number is read from text and how doubles are written as text. The
 * parsers take the longest valid prefix and ignore what follows; they throw ParseError when the
 * text does not start with a number or the number does not fit the type. The formatters are
 * compared with exact strings, so a change in rounding or exponent style shows at once. The last
 * test checks the float parser bit for bit against std::from_chars.
 */
#include "NumberText.h"
#include "ParseError.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

using namespace kestrova;

TEST(NumberText, ParsesTheLongestLeadingDecimalNumber) {
    // An exponent counts only when digits follow it, so "1e" and "1e+" both give 1. "0x10" gives 0
    // because the prefix ends at the x.
    struct Case {
        const char* text;
        float expected;
    } cases[] = {
        {"3.95V", 3.95f}, {"-1.5e2x", -150.0f}, {"+2", 2.0f},   {".5", 0.5f},
        {"5.", 5.0f},     {"1e", 1.0f},         {"1e+", 1.0f},  {"0x10", 0.0f},
        {"12;34", 12.0f}, {"-0.25", -0.25f},    {"7E-1", 0.7f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(parseFloatPrefix(c.text), c.expected) << c.text;
}

TEST(NumberText, RejectsTextThatDoesNotStartWithANumber) {
    // Leading blanks, "nan" and "inf" are refused here, although strtof would accept them.
    for (const char* text : {"", "abc", "-", "+", ".", "-.", " 1", "nan", "inf", "+-1", "e5", "V"})
        EXPECT_THROW(parseFloatPrefix(text), ParseError) << '"' << text << '"';
    for (const char* text : {"", "x1", "-", "+", " 7", "+-3"})
        EXPECT_THROW(parseIntPrefix(text), ParseError) << '"' << text << '"';
}

TEST(NumberText, RejectsNumbersOutOfRange) {
    // The largest finite float is about 3.4e38, so these must throw rather than become infinite.
    EXPECT_THROW(parseFloatPrefix("1e39"), ParseError);
    EXPECT_THROW(parseFloatPrefix("-3.5e40"), ParseError);
    EXPECT_THROW(parseIntPrefix("2147483648"), ParseError);
    EXPECT_THROW(parseIntPrefix("-2147483649"), ParseError);
    EXPECT_EQ(parseIntPrefix("2147483647"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(parseIntPrefix("-2147483648"), std::numeric_limits<std::int32_t>::min());
}

TEST(NumberText, EmptyWholeFloatFieldIsZero) {
    // Only the field parser takes empty text as zero; parseFloatPrefix throws on it.
    EXPECT_EQ(parseFloatField(""), 0.0f);
    EXPECT_FLOAT_EQ(parseFloatField("2.5"), 2.5f);
    EXPECT_THROW(parseFloatField("x"), ParseError);
}

TEST(NumberText, IntegersTakeTheLeadingDigits) {
    EXPECT_EQ(parseIntPrefix("09"), 9);
    EXPECT_EQ(parseIntPrefix("-1"), -1);
    EXPECT_EQ(parseIntPrefix("+7"), 7);
    EXPECT_EQ(parseIntPrefix("12ab"), 12);
    EXPECT_EQ(parseIntPrefix("0.5"), 0);
}

TEST(NumberText, FormatsLikeTheCFormatsInTheCLocale) {
    EXPECT_EQ(fixedText(1.0 / 3.0, 2), "0.33");
    EXPECT_EQ(fixedText(0.125, 2), "0.12"); // exact binary half: round to even, as printf
    // The sign survives rounding to zero.
    EXPECT_EQ(fixedText(-0.004, 2), "-0.00");
    EXPECT_EQ(fixedText(static_cast<double>(0.15f), 2), "0.15");
    EXPECT_EQ(generalText(45.5, 17), "45.5");
    EXPECT_EQ(generalText(45.123456789, 17), "45.123456789000002");
    EXPECT_EQ(generalText(-9.25, 15), "-9.25");
    EXPECT_EQ(generalText(1e20, 15), "1e+20");
    EXPECT_EQ(generalText(0.24, 6), "0.24");
    EXPECT_EQ(generalText(6.0 * 35 / 100, 6), "2.1");
    // The decimal exponent 6 is not below the precision 6, so the %g rule switches to exponent
    // form.
    EXPECT_EQ(generalText(1234567.0, 6), "1.23457e+06");
}

TEST(NumberText, TruncatesTowardZeroWithoutUndefinedCasts) {
    struct Case {
        double x;
        const char* expected;
    } cases[] = {{-3.7, "-3"},  {45.98, "45"}, {-0.2, "0"},
                 {18.52, "18"}, {0.0, "0"},    {1e12, "1000000000000"}};
    for (const Case& c : cases) {
        std::string s;
        appendTruncated(s, c.x);
        EXPECT_EQ(s, c.expected) << c.x;
    }
    std::string nan;
    // Casting NaN to an integer is undefined, so the text has to name it instead.
    appendTruncated(nan, std::nan(""));
    EXPECT_NE(nan.find("nan"), std::string::npos);
}

// Short decimals take a fast path; it must give the very float a full conversion gives.
TEST(NumberText, ShortDecimalsConvertExactlyAsTheFullConversion) {
    // A fixed seed repeats the same texts in every run, so a failure can be reproduced. It must
    // not be zero, because the xorshift steps would then yield only zeros.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t r = next();
        std::string digits = std::to_string(r % 100000000); // up to 8 digits: both paths
        // The point may fall before the first digit or behind the last: "1234" gives ".1234" at 0
        // and "1234." at 4.
        const std::size_t point = (r >> 32) % (digits.size() + 1);
        std::string text =
            ((r >> 40) & 1 ? "-" : "") + digits.substr(0, point) + "." + digits.substr(point);
        float expected = 0.0f;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        const float got = parseFloatPrefix(text);
        // Comparing bytes also tells -0.0 from 0.0, which == would treat as equal.
        ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text;
    }
}
