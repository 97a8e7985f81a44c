#include "LiveReading.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace kestrova;

namespace {

// A block as logged: line ends already turned into ';'.
std::string block(const std::string& values, const std::string& battery, const std::string& gps) {
    return "MES=" + values + ";" + battery + ";" + gps +
           ";;12;-5;590;23.4;45.1-->05/03/20 09:07:03*;";
}

const std::string validFix = "$GPRMC,123519.00,A,4530.1234,N,00912.3456,W,10.0,45.0,050320,,,A*00";

} // namespace

// What one block reads as: values, battery, the lamp's class, whether the values are shown,
// and the fix with its place on the map.
TEST(LiveReading, EachKindOfBlockReadsOnce) {
    const struct Case {
        const char* name;
        std::string text;
        bool measurement;
        std::optional<bool> lowBattery; // none: no battery reading
        GpsClass gps;
        bool valuesShown, fix, place;
    } cases[] = {
        {"values and a valid fix", block("1.2;0.5;0.3;0.2;V/m", "3.95V", validFix), true, false,
         GpsClass::FixSentence, true, true, true},
        {"void fix: values shown, placed nowhere",
         block("1.2;0.5;0.3;0.2;V/m", "3.95V", "$GPRMC,,V,,,,,,,,,,N*53"), true, false,
         GpsClass::NoFix, true, false, false},
        {"receiver without a fix", block("1.2;0.5;0.3;0.2;V/m", "3.95V", "$GPGSA,A,1,,,,*1E"), true,
         false, GpsClass::NoFix, false, false, false},
        {"no GPS sentence", block("1.2;0.5;0.3;0.2;V/m", "3.95V", ""), true, false,
         GpsClass::NoSentence, false, false, false},
        {"low battery", block("1.2;0.5;0.3;0.2;V/m", "3.30V", validFix), true, true,
         GpsClass::FixSentence, true, true, true},
        {"cut measurement line", "MES=1.2;0.5;" + validFix, false, std::nullopt,
         GpsClass::FixSentence, false, false, false},
        {"no measurement at all", "PAUSED;*;", false, std::nullopt, GpsClass::NoSentence, false,
         false, false},
        {"valid fix without a date: shown, not placed",
         block("1.2;0.5;0.3;0.2;V/m", "3.95V", "$GPRMC,123519.00,A,4530.1234,N,00912.3456,E"), true,
         false, GpsClass::FixSentence, true, true, false},
        {"garbage in a valid fix: shown, not placed",
         block("1.2;0.5;0.3;0.2;V/m", "3.95V", "$GPRMC,1,A,4,X,0091,Q,zz,45.0,05,,,A*00"), true,
         false, GpsClass::FixSentence, true, true, false},
        {"a position off the Earth: shown, not placed",
         block("1.2;0.5;0.3;0.2;V/m", "3.95V",
               "$GPRMC,123519.00,A,9959.9999,N,1e999,E,10.0,45.0,050320,,,A*00"),
         true, false, GpsClass::FixSentence, true, true, false},
        {"garbage", "\x01\xff;;MES;;*", false, std::nullopt, GpsClass::NoSentence, false, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveReader reader;
        const LiveReading r = reader.read(c.text, 5.0f);
        EXPECT_EQ(r.measurement.has_value(), c.measurement);
        EXPECT_EQ(r.battery.has_value(), c.lowBattery.has_value());
        if (r.battery && c.lowBattery) {
            EXPECT_EQ(r.battery->low, *c.lowBattery);
        }
        EXPECT_EQ(r.gps, c.gps);
        EXPECT_EQ(r.positioned(), c.gps == GpsClass::FixSentence);
        EXPECT_EQ(r.valuesShown, c.valuesShown);
        EXPECT_EQ(r.fix.has_value(), c.fix);
        EXPECT_EQ(r.fix && r.fix->place, c.place);
    }
}

// The fix's texts for the window and its place for the map come from one sentence.
TEST(LiveReading, OneFixForTheWindowAndTheMap) {
    LiveReader reader;
    const LiveReading r = reader.read(block("1.2;0.5;0.3;0.2;V/m", "3.95V", validFix), 5.0f);
    ASSERT_TRUE(r.measurement);
    EXPECT_EQ(r.measurement->values[0], "1.2");
    EXPECT_EQ(r.measurement->unit, "V/m");
    EXPECT_EQ(r.battery->voltage, "3.95");
    ASSERT_TRUE(r.fix && r.fix->place);
    EXPECT_EQ(r.fix->latitude, "45\xC2\xB0 30.1234 N");
    EXPECT_EQ(r.fix->longitude, "009\xC2\xB0 12.3456 W");
    const FixPlace& place = *r.fix->place;
    EXPECT_DOUBLE_EQ(place.latitude, 45.0 + 30.1234 / 60.0);
    EXPECT_DOUBLE_EQ(place.longitude, -(9.0 + 12.3456 / 60.0)) << "west is negative";
    EXPECT_EQ(place.hour, 12);
    EXPECT_EQ(place.minute, 35);
    EXPECT_FLOAT_EQ(place.second, 19.0f);
    EXPECT_EQ(place.day, 5);
    EXPECT_EQ(place.month, 3);
    EXPECT_EQ(place.year, 20);
    EXPECT_FLOAT_EQ(r.fix->kilometresPerHour, 18.52f);
}

// Battery hysteresis and the speed of each second carry over from block to block, and only
// shown blocks count towards the speed.
TEST(LiveReading, StateCarriesOverBetweenBlocks) {
    LiveReader reader;
    const auto fixAt = [](const std::string& utc, const std::string& knots) {
        return "$GPRMC," + utc + ",A,4530.1234,N,00912.3456,E," + knots + ",45.0,050320,,,A*00";
    };
    EXPECT_TRUE(
        reader.read(block("1;1;1;1;V/m", "3.40V", fixAt("120000.00", "30")), 5.0f).battery->low);
    EXPECT_TRUE(
        reader.read(block("1;1;1;1;V/m", "3.46V", fixAt("120000.50", "30")), 5.0f).battery->low)
        << "still low until 3.47 V";
    // A block without values in the same second does not count towards its speed.
    reader.read("MES=1;" + fixAt("120000.70", "0"), 5.0f);
    const LiveReading next =
        reader.read(block("1;1;1;1;V/m", "3.50V", fixAt("120001.00", "30")), 5.0f);
    EXPECT_FALSE(next.battery->low);
    ASSERT_TRUE(next.fix);
    EXPECT_TRUE(next.fix->newSecond);
    EXPECT_TRUE(next.fix->tooFast) << "two fixes at 30 knots averaged, none at 0";
}
