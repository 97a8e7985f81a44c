// A run of measurement blocks as the live display meets them (each line of the input one
// block, as the session log stores it): battery indicator, GPS class, measurement line and
// speed supervision. No crash, no undefined behaviour, outputs within their ranges.

#include "FuzzChecks.h"

#include "LiveBlock.h"
#include "LooseNumber.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string>

using namespace kestrova;
using namespace kestrova::fuzz;

namespace {

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// floatOrZero against strtof in the C locale, for texts of plain decimal characters: the
// whole text (blanks around it aside) must be the number, else 0.
void checkLooseNumber(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && blank(text[b]))
        ++b;
    while (e > b && blank(text[e - 1]))
        --e;
    const std::string core = text.substr(b, e - b);
    const float value = floatOrZero(text);
    if (core.empty()) {
        FUZZ_CHECK(sameBits(value, 0.0f));
        return;
    }
    if (core.find_first_not_of("0123456789.eE+-") != std::string::npos)
        return; // hex, inf and nan spellings: strtof's own extensions
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    char* end = nullptr;
    errno = 0;
    const float expected = strtof_l(core.c_str(), &end, c);
    if (errno == ERANGE)
        return; // out of range: 0 or the subnormal, either is "does not convert"
    // "+-1" and "++1" are no numbers; strtof never takes two signs either.
    if (end != core.c_str() + core.size())
        FUZZ_CHECK(value == 0.0f);
    else
        FUZZ_CHECK(sameBits(value, expected) || (value == 0.0f && expected == 0.0f));
}

float sampleDistanceOf(unsigned char selector) {
    switch (selector % 8) {
    case 0:
        return 5.0f;
    case 1:
        return 10.0f;
    case 2:
        return 7.5f;
    case 3:
        return 0.0f;
    case 4:
        return std::numeric_limits<float>::quiet_NaN();
    case 5:
        return std::numeric_limits<float>::infinity();
    case 6:
        return -1.0f;
    default:
        return static_cast<float>(selector) / 8.0f;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const float sampleDistance = sampleDistanceOf(data[0]);
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    BatteryIndicator battery;
    bool shownLow = false; // the indicator's state as the display shows it
    SpeedSupervisor speed;
    bool firstFix = true;
    for (const std::string& block : splitLines(text)) {
        // Battery: 3.45 V, or 3.47 V while "Low Batt" is shown.
        if (block.find("MES=") != std::string::npos) {
            const std::optional<BatteryIndicator::Reading> reading = battery.update(block);
            if (reading) {
                if (reading->low) {
                    FUZZ_CHECK(reading->voltage.empty());
                } else {
                    FUZZ_CHECK(reading->voltage.find('V') == std::string::npos);
                    // "nan" is a C-locale number; it compares with nothing, so it is shown
                    // as received rather than as "Low Batt".
                    const double volts = doubleOrZero(reading->voltage);
                    FUZZ_CHECK(std::isnan(volts) || volts >= (shownLow ? 3.47 : 3.45) - 1e-12);
                }
                shownLow = reading->low;
            }
        }

        const GpsClass gps = classifyGps(block);
        const auto state = static_cast<std::int16_t>(gps);
        FUZZ_CHECK(state == 0 || state == 1 || state == 2);
        FUZZ_CHECK((gps == GpsClass::NoFix) == (block.find("GPGSA") != std::string::npos));

        // Only the first 44 characters count.
        int parts = -1, shortParts = -1;
        const std::optional<MeasurementLine> line = readMeasurementLine(block, parts);
        const std::optional<MeasurementLine> cut = readMeasurementLine(block.substr(0, 44), shortParts);
        FUZZ_CHECK(parts == shortParts && parts >= 1 && parts <= 45);
        FUZZ_CHECK(line.has_value() == (parts >= 6) && cut.has_value() == line.has_value());
        if (line) {
            std::size_t used = line->unit.size() + 4;
            for (int i = 0; i < 4; ++i) {
                FUZZ_CHECK(line->values[i] == cut->values[i]);
                FUZZ_CHECK(sameBits(line->numbers[i], floatOrZero(line->values[i])));
                FUZZ_CHECK(line->values[i].find(';') == std::string::npos);
                used += line->values[i].size();
                checkLooseNumber(line->values[i]);
            }
            FUZZ_CHECK(line->unit == cut->unit && used <= 44);
        }

        if (gps != GpsClass::FixSentence || !line)
            continue;
        const SpeedSupervisor::Result r = speed.evaluate(block, sampleDistance);
        if (r.voidFix) {
            FUZZ_CHECK(!r.newSecond && !r.tooFast && r.speedLine.empty() && r.latitude.empty());
            continue;
        }
        FUZZ_CHECK(r.newSecond == !r.speedLine.empty());
        FUZZ_CHECK(!r.tooFast || r.newSecond);
        // The first fix of a run has no average yet (0 / 0): it is never too fast.
        if (firstFix && r.newSecond)
            FUZZ_CHECK(!r.tooFast);
        firstFix = false;
        FUZZ_CHECK(!r.latitude.empty() && !r.longitude.empty());
        FUZZ_CHECK(r.speedLine.size() < 400);
    }
    return 0;
}
