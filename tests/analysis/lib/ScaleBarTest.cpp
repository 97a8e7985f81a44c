/*
 * Checks the bar length that ScaleBar::fitting chooses for a map scale and a room in pixels, and
 * the label the bar then writes. A table of named cases runs through one parameterised test, which
 * compares length and decimals and converts the pixels back to metres. A second test covers the
 * label's unit, separator and spacing.
 */
#include "ScaleBar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

using namespace kestrova;

namespace {

struct BarCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold no spaces
    // or punctuation.
    std::string name;
    double metresPerPixel;
    double wantedPixels;
    double metres;
    int decimals; // of the length in metres, for its label
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in BarCase's namespace;
// without it a failure would print the struct's raw bytes.
void PrintTo(const BarCase& c, std::ostream* os) {
    *os << c.name;
}

class ScaleBarTest : public ::testing::TestWithParam<BarCase> {};

} // namespace

TEST_P(ScaleBarTest, IsTheLongestRoundLengthThatFits) {
    const BarCase& c = GetParam();
    const ScaleBar bar = ScaleBar::fitting(c.metresPerPixel, c.wantedPixels);
    EXPECT_DOUBLE_EQ(bar.metres, c.metres);
    EXPECT_EQ(bar.decimals, c.decimals);
    if (c.metres > 0.0) {
        EXPECT_NEAR(bar.pixels * c.metresPerPixel, c.metres, c.metres * 1e-12);
        // The slack lets a bar that fills the room exactly pass despite rounding.
        EXPECT_LE(bar.pixels, c.wantedPixels * (1.0 + 1e-9));
    } else {
        EXPECT_EQ(bar.pixels, 0.0);
    }
}

const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinite = std::numeric_limits<double>::infinity();

// Lengths are 1, 2 or 5 times a power of ten: StreetLevel has room for 0.597 * 100 = 59.7 m,
// giving 50.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ScaleBarTest,
    ::testing::Values(
        BarCase{"ExactlyAHundred", 1.0, 100.0, 100.0, 0},
        BarCase{"JustShortOfAHundred", 1.0, 99.0, 50.0, 0},
        BarCase{"TwoHundred", 1.0, 250.0, 200.0, 0},
        BarCase{"JustShortOfFiveHundred", 1.0, 499.9, 200.0, 0},
        BarCase{"FiveHundred", 1.0, 500.0, 500.0, 0},
        // log10 of 1000 computes a hair under 3.
        BarCase{"ExactPowerOfTen", 10.0, 100.0, 1000.0, 0},
        BarCase{"ExactPowerOfTenBelowOne", 0.1, 10.0, 1.0, 0},
        BarCase{"StreetLevel", 0.5971642834779395, 100.0, 50.0, 0},
        BarCase{"WholeWorld", 156543.03392804097, 100.0, 1e7, 0},
        BarCase{"Centimetres", 0.001, 100.0, 0.1, 1}, BarCase{"HalfAMetre", 0.01, 50.0, 0.5, 1},
        BarCase{"Millimetres", 0.00002, 100.0, 0.002, 3}, BarCase{"NoScale", 0.0, 100.0, 0.0, 0},
        BarCase{"NegativeScale", -1.0, 100.0, 0.0, 0},
        BarCase{"NaNScale", notANumber, 100.0, 0.0, 0},
        BarCase{"InfiniteScale", infinite, 100.0, 0.0, 0}, BarCase{"NoRoom", 1.0, 0.0, 0.0, 0}),
    [](const ::testing::TestParamInfo<BarCase>& info) { return info.param.name; });

TEST(ScaleBarLabel, WholeKilometresFromOneKilometreElseMetresWithTheirDecimals) {
    struct Case {
        double metresPerPixel;
        char separator;
        const char* label;
    };
    for (const Case& c : {Case{1.0, '.', "100 m"}, Case{10.0, '.', "1 km"},
                          Case{156543.03392804097, '.', "10000 km"}, Case{0.01, ',', "0,5 m"},
                          Case{0.00002, '.', "0.002 m"}}) {
        // The comma case gets 50 pixels, since 100 would give 1 m and no separator to check.
        const ScaleBar bar = ScaleBar::fitting(c.metresPerPixel, c.separator == ',' ? 50.0 : 100.0);
        EXPECT_EQ(bar.label(c.separator), c.label) << c.metresPerPixel;
    }
    EXPECT_EQ(ScaleBar::fitting(20.0, 100.0).label(',', "\xC2\xA0"), "2\xC2\xA0km");
}
