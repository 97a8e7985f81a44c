/*
 * Turns the text of a measurement block into display values, a battery state, a GPS class, a
 * position and a speed warning. The measurement line is split at ';' and the GPS sentence at ',',
 * and fields are then taken by position, so their number is checked or padded before indexing. The
 * battery indicator and the speed supervisor carry state from one block to the next, so blocks
 * must reach them in order of arrival.
 */
#include "LiveBlock.h"

#include "LooseNumber.h"
#include "TextFields.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace kestrova {

namespace {

// std::to_chars ignores the locale, so the decimal separator is a point whatever language is set.
std::string fixedOne(double x) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 1);
    return std::string(buffer, r.ptr);
}

// The integer part of a UTC time hhmmss.ss, defined for any value.
long long wholeSeconds(float time) {
    // Casting a NaN, an infinity or a float too large for long long is undefined behaviour, so
    // such times count as second 0.
    if (!std::isfinite(time) || std::fabs(time) > 1e15f)
        return 0;
    return static_cast<long long>(time);
}

constexpr double lowBatteryVolts = 3.45;
constexpr double batteryHysteresisVolts = 0.02;
constexpr double metresPerSecondPerKnot = 0.514444;
constexpr double kilometresPerHourPerKnot = 1.852;
constexpr std::size_t measurementLineSpan = 44;

// ddmm.mmmm (latitude, two degree digits) or dddmm.mmmm (longitude, three) with its
// hemisphere; nothing without minutes or with a hemisphere of neither side.
std::optional<double> decimalDegrees(const std::string& angle, std::size_t degreeDigits,
                                     const std::string& hemisphere, const char* negative,
                                     const char* positive) {
    if (angle.size() <= degreeDigits || (hemisphere != negative && hemisphere != positive))
        return std::nullopt;
    // For example, 4530.0000 with two degree digits gives 45 + 30.0000 / 60 = 45.5, negated for
    // the southern or western letter.
    const double degrees = doubleOrZero(angle.substr(0, degreeDigits)) +
                           doubleOrZero(angle.substr(degreeDigits)) / 60.0;
    return hemisphere == negative ? -degrees : degrees;
}

// The caller must ensure that at is within the text, since substr throws beyond its end; placeOf
// checks for five characters before reading at 4.
int twoDigits(const std::string& text, std::size_t at) {
    return static_cast<int>(doubleOrZero(text.substr(at, 2)));
}

// The place of a valid fix from its fields (at least ten of them).
std::optional<FixPlace> placeOf(const std::vector<std::string>& fields) {
    const std::string& time = fields[1];
    const std::string& date = fields[9];
    if (fields[2] != "A" || time.size() < 5 || date.size() < 5)
        return std::nullopt;
    const std::optional<double> latitude = decimalDegrees(fields[3], 2, fields[4], "S", "N");
    const std::optional<double> longitude = decimalDegrees(fields[5], 3, fields[6], "W", "E");
    // A receiver can send more than the Earth has (99 degrees, 99 minutes): no place.
    if (!latitude || !longitude || !(std::fabs(*latitude) <= 90.0) ||
        !(std::fabs(*longitude) <= 180.0))
        return std::nullopt;
    FixPlace place;
    place.latitude = *latitude;
    place.longitude = *longitude;
    place.hour = twoDigits(time, 0);
    place.minute = twoDigits(time, 2);
    place.second = floatOrZero(time.substr(4));
    place.day = twoDigits(date, 0);
    place.month = twoDigits(date, 2);
    place.year = twoDigits(date, 4);
    return place;
}

} // namespace

std::optional<BatteryIndicator::Reading> BatteryIndicator::update(const std::string& block) {
    const std::vector<std::string> fields = splitKeepingEmpty(block, ';');
    if (fields.size() < 6 || fields[5].find('V') == std::string::npos)
        return std::nullopt;
    std::string voltage;
    for (char c : fields[5])
        if (c != 'V')
            voltage += c;
    Reading r;
    // After a reading of 3.44 V the threshold rises to 3.47 V, so a following 3.46 V still counts
    // as low, though it would not have before.
    if (doubleOrZero(voltage) < lowBatteryVolts + hysteresis_) {
        hysteresis_ = batteryHysteresisVolts;
        r.low = true;
    } else {
        hysteresis_ = 0.0;
        r.voltage = voltage;
    }
    return r;
}

GpsClass classifyGps(const std::string& block) {
    // Tested first, so a block holding both sentences counts as having no fix.
    if (block.find("GPGSA") != std::string::npos)
        return GpsClass::NoFix;
    if (block.find("GPRMC") != std::string::npos)
        return GpsClass::FixSentence;
    return GpsClass::NoSentence;
}

std::optional<MeasurementLine> readMeasurementLine(const std::string& block, int& partCount) {
    // The cut comes before the tag is removed, so "MES=" uses up four of the 44 characters.
    std::string head = block.substr(0, measurementLineSpan);
    for (std::size_t at; (at = head.find("MES=")) != std::string::npos;)
        head.erase(at, 4);
    const std::vector<std::string> parts = splitKeepingEmpty(head, ';');
    // Set before the count is checked, so the caller learns the number of fields even when nothing
    // is returned.
    partCount = static_cast<int>(parts.size());
    if (parts.size() < 6)
        return std::nullopt;
    MeasurementLine line;
    for (std::size_t i = 0; i < 4; ++i) {
        line.values[i] = parts[i];
        line.numbers[i] = floatOrZero(parts[i]);
    }
    line.unit = parts[4];
    return line;
}

bool reachesLimit(float value, float limit) {
    return value >= limit;
}

SpeedSupervisor::Result SpeedSupervisor::evaluate(const std::string& block, float sampleDistance) {
    Result r;
    const std::size_t sentence = block.find("$GPRMC");
    std::vector<std::string> fields =
        splitKeepingEmpty(sentence == std::string::npos ? block : block.substr(sentence), ',');
    // A cut sentence: its missing fields read as empty. The fields up to the date (the
    // tenth) are used; the sentence ends at its checksum.
    if (fields.size() < 10)
        fields.resize(10);
    fields[9] = fields[9].substr(0, fields[9].find('*'));
    // Returning here leaves the running sum, count and last time untouched, so a void fix does not
    // distort the average.
    if (fields[2] == "V") {
        r.voidFix = true;
        return r;
    }
    const float time = floatOrZero(fields[1]);
    const float knots = floatOrZero(fields[7]);
    const float speed = static_cast<float>(knots * metresPerSecondPerKnot);
    r.kilometresPerHour = static_cast<float>(knots * kilometresPerHourPerKnot);

    if (wholeSeconds(lastFixTime_) == wholeSeconds(time)) {
        ++sampleCount_;
        speedSum_ += speed;
    } else {
        // 0 / 0 on the first fix of a run: not a number, which never reaches the limit.
        const float average = speedSum_ / static_cast<float>(sampleCount_);
        r.newSecond = true;
        // The first figure is the speed of the fix just read, while the averages and the sample
        // count describe the second that has ended.
        r.speedLine = fixedOne(knots * kilometresPerHourPerKnot) + "Km/h;  " + fixedOne(average) +
                      "m/s; N\xC2\xB0 sample " + std::to_string(sampleCount_) + "; Gps speed " +
                      fixedOne(speedSum_ / static_cast<float>(sampleCount_)) + "m/s;";
        r.tooFast = reachesLimit(average, sampleDistance);
        // The current fix opens the new second, so the count restarts at 1, not 0; this must
        // follow the judgement above, which needs the old totals.
        sampleCount_ = 1;
        lastFixTime_ = time;
        speedSum_ = speed;
    }

    auto head = [](const std::string& f, std::size_t n) { return f.substr(0, n); };
    auto tail = [](const std::string& f, std::size_t n) {
        return f.size() <= n ? f : f.substr(f.size() - n);
    };
    // The last seven characters are the minutes when they have four decimals: 4530.1234 and N
    // become 45° 30.1234 N.
    r.latitude = head(fields[3], 2) + "\xC2\xB0 " + tail(fields[3], 7) + " " + fields[4];
    r.longitude = head(fields[5], 3) + "\xC2\xB0 " + tail(fields[5], 7) + " " + fields[6];
    r.place = placeOf(fields);
    return r;
}

} // namespace kestrova
