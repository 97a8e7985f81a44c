#include "LiveBlock.h"
#include "LooseNumber.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrova;

namespace {

// A block as logged: line ends already turned into ';'.
std::string block(const std::string& values, const std::string& rmc) {
    return "MES=" + values + ";" + rmc + ";;12;-5;590;23.4;45.1-->05/03/20 09:07:03*;";
}

std::string rmc(const std::string& time, const std::string& knots,
                const std::string& status = "A") {
    return "$GPRMC," + time + "," + status + ",4530.1234,N,00912.3456,E," + knots +
           ",45.0,050320,,,A*00";
}

} // namespace

TEST(LiveBlock, NumbersThatDoNotReadCountAsZero) {
    EXPECT_FLOAT_EQ(floatOrZero("1.2"), 1.2f);
    EXPECT_FLOAT_EQ(floatOrZero(" 3.95 "), 3.95f);
    EXPECT_EQ(floatOrZero("3.95V"), 0.0f);
    EXPECT_EQ(floatOrZero("abc"), 0.0f);
    EXPECT_EQ(floatOrZero(""), 0.0f);
    EXPECT_EQ(floatOrZero("1,5"), 0.0f) << "C locale: no decimal comma";
    EXPECT_DOUBLE_EQ(doubleOrZero("3.46"), 3.46);
}

TEST(LiveBlock, BatteryIndicatorHasHysteresis) {
    BatteryIndicator battery;
    struct Step {
        const char* field;
        bool changes, low;
        const char* shown;
    } steps[] = {
        {"3.95V", true, false, "3.95"}, {"3.44V", true, true, ""},      {"3.46V", true, true, ""},
        {"3.47V", true, false, "3.47"}, {"3.46V", true, false, "3.46"}, {"3.44", false, false, ""},
        {"3.44V", true, true, ""},      {"xV", true, true, ""},
    };
    for (const Step& s : steps) {
        auto r = battery.update(
            block(std::string("1.2;0.5;0.3;0.2;V/m;") + s.field, rmc("123519.00", "0")));
        ASSERT_EQ(r.has_value(), s.changes) << s.field;
        if (!r)
            continue;
        EXPECT_EQ(r->low, s.low) << s.field;
        EXPECT_EQ(r->voltage, s.shown) << s.field;
    }
}

TEST(LiveBlock, GpsClassOfABlock) {
    EXPECT_EQ(classifyGps(block("1;2;3;4;V/m;3.9V", rmc("1", "0"))), GpsClass::FixSentence);
    EXPECT_EQ(classifyGps("MES=1;2;3;4;V/m;3.9V;*;"), GpsClass::NoSentence);
    EXPECT_EQ(classifyGps("MES=1;2;3;4;V/m;3.9V;$GPGSA,A,1;" + rmc("1", "0") + ";*;"),
              GpsClass::NoFix);
}

TEST(LiveBlock, MeasurementLineComesFromTheFirst44Characters) {
    int parts = 0;
    auto line = readMeasurementLine(block("1.2;0.5;0.3;0.2;V/m;3.95V", rmc("1", "0")), parts);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->values[0], "1.2");
    EXPECT_EQ(line->values[3], "0.2");
    EXPECT_EQ(line->unit, "V/m");
    EXPECT_FLOAT_EQ(line->numbers[1], 0.5f);

    // Long values push the unit and battery past the 44th character: not displayed.
    EXPECT_FALSE(readMeasurementLine(
        block("123456.789012;123456.789012;123456.789012;1;V/m;3.9V", rmc("1", "0")), parts));
    EXPECT_LT(parts, 6);

    auto text = readMeasurementLine("MES=high;0;0;0;V/m;3.9V;", parts);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->values[0], "high") << "shown as received";
    EXPECT_EQ(text->numbers[0], 0.0f) << "compares as 0";

    // Only one sign: "+-5" is no number and must not alarm as -5 or 5 would compare.
    auto signs = readMeasurementLine("MES=+-5;+5;-5;++5;V/m;3.9V;", parts);
    ASSERT_TRUE(signs);
    EXPECT_EQ(signs->numbers[0], 0.0f);
    EXPECT_EQ(signs->numbers[1], 5.0f);
    EXPECT_EQ(signs->numbers[2], -5.0f);
    EXPECT_EQ(signs->numbers[3], 0.0f);

    EXPECT_TRUE(reachesLimit(1.2f, 1.2f)) << "equal is an alarm";
    EXPECT_FALSE(reachesLimit(1.19f, 1.2f));
    EXPECT_FALSE(reachesLimit(std::nanf(""), 0.0f));
}

TEST(LiveBlock, SpeedIsJudgedPerUtcSecond) {
    SpeedSupervisor s;
    // The first fix opens a second: 0 / 0 is no speed at all, so no warning.
    auto first = s.evaluate(block("1;2;3;4;V/m;3.9V", rmc("123519.00", "10")), 5.0f);
    EXPECT_TRUE(first.newSecond);
    EXPECT_FALSE(first.tooFast);
    EXPECT_EQ(first.latitude, "45\xC2\xB0 30.1234 N");
    EXPECT_EQ(first.longitude, "009\xC2\xB0 12.3456 E");

    auto same = s.evaluate(block("1;2;3;4;V/m;3.9V", rmc("123519.50", "10")), 5.0f);
    EXPECT_FALSE(same.newSecond) << "same UTC second: one more sample";

    auto next = s.evaluate(block("1;2;3;4;V/m;3.9V", rmc("123520.00", "9")), 5.0f);
    EXPECT_TRUE(next.newSecond);
    EXPECT_TRUE(next.tooFast) << "10 knots = 5.14 m/s reach 5 m/s";
    EXPECT_EQ(next.speedLine, "16.7Km/h;  5.1m/s; N\xC2\xB0 sample 2; Gps speed 5.1m/s;");
    EXPECT_NEAR(next.kilometresPerHour, 16.668f, 0.001f) << "this fix's own speed, 9 knots";
    EXPECT_NEAR(SpeedSupervisor::allowedKilometresPerHour(5.0f), 18.0f, 1e-5f);

    auto later = s.evaluate(block("1;2;3;4;V/m;3.9V", rmc("123521.00", "9")), 5.0f);
    EXPECT_FALSE(later.tooFast) << "9 knots = 4.63 m/s stay below";

    auto voidFix = s.evaluate(block("1;2;3;4;V/m;3.9V", rmc("123522.00", "50", "V")), 5.0f);
    EXPECT_TRUE(voidFix.voidFix);
    EXPECT_TRUE(voidFix.latitude.empty());
}

TEST(LiveBlock, ShortAndOddFixSentencesStayDefined) {
    SpeedSupervisor s;
    for (const char* text :
         {"$GPRMC,1234", "$GPRMC", "GPRMC,123519,A,45", "$GPRMC,,A,,,,,,",
          "$GPRMC,99999999999999999999,A,1,N,2,E,nan,", "x;0GPRMC,000426.00,V"}) {
        SpeedSupervisor::Result r;
        EXPECT_NO_THROW(r = s.evaluate(text, 5.0f)) << text;
    }
    // Minutes with more than four decimals: the last seven characters are shown.
    auto r = s.evaluate("$GPRMC,1,A,4530.12345,N,9,E,0", 5.0f);
    EXPECT_EQ(r.latitude, "45\xC2\xB0 0.12345 N");
    EXPECT_EQ(r.longitude, "9\xC2\xB0 9 E") << "a short field is used whole";
}
