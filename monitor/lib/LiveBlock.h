#pragma once

// What the live display takes from one measurement block as the session log stores it
// (every CR LF replaced by ';'): the battery indicator, the GPS class of the block, the
// measurement line's fields, and the per-second speed supervision of its fix sentence,
// which is the live side's one reading of "$GPRMC".

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kestrova {

// Below 3.45 V the indicator shows "Low Batt"; it goes away only at 3.47 V or more.
class BatteryIndicator {
public:
    struct Reading {
        bool low = false;
        std::string voltage; // the field without its 'V's, when not low
    };
    // Nothing when field 5 of the block holds no 'V': the indicator stays as it was.
    std::optional<Reading> update(const std::string& block);

private:
    double hysteresis_ = 0.0;
};

enum class GpsClass : std::int16_t {
    NoFix = 0,       // the block holds a GPGSA sentence: not displayed
    FixSentence = 1, // a GPRMC sentence: displayed and evaluated
    NoSentence = 2,  // no GPS sentence at all
};
GpsClass classifyGps(const std::string& block);

// The measurement line as shown: fields as received, and as numbers for the limits.
struct MeasurementLine {
    std::array<std::string, 4> values; // wideband, 2140, 1840, 940 MHz
    std::array<float, 4> numbers{};
    std::string unit;
};
// From the block's first 44 characters with "MES=" removed; nothing with fewer than six
// fields (partCount tells how many there were).
std::optional<MeasurementLine> readMeasurementLine(const std::string& block, int& partCount);

// A value at or above its limit is an alarm; a value that is not a number never is.
bool reachesLimit(float value, float limit);

// Averages the speed of the fixes of each UTC second and judges it against the sample
// distance when the next second begins. Lives for the whole program run.
// Where and when a valid fix (status "A") puts its block, as the live map draws it.
struct FixPlace {
    double latitude = 0.0, longitude = 0.0; // decimal degrees, south and west negative
    int year = 0, month = 0, day = 0;       // two-digit year
    int hour = 0, minute = 0;
    float second = 0.0f;
};

class SpeedSupervisor {
public:
    struct Result {
        bool voidFix = false;            // status "V": nothing else changes
        bool newSecond = false;          // the previous second was judged
        bool tooFast = false;            // its average speed reached the sample distance
        std::string speedLine;           // the diagnostic line, on a new second
        std::string latitude, longitude; // position texts, for any valid fix
        float kilometresPerHour = 0.0f;  // this fix's speed over ground
        // Only for a valid fix whose position, time and date can be read.
        std::optional<FixPlace> place;
    };
    Result evaluate(const std::string& block, float sampleDistance);
    // The speed the sample distance allows: one sample a second, so metres per second.
    static float allowedKilometresPerHour(float sampleDistance) { return sampleDistance * 3.6f; }

private:
    std::int16_t sampleCount_ = 0;
    float speedSum_ = 0.0f;
    float lastFixTime_ = 0.0f;
};

} // namespace kestrova
