/*
 * Converts the parts of a logged record between their stored form and text or decimal degrees, and
 * tests and compares positions. The functions share no state and report no errors: unmatched text
 * gives the unknown enumerator, and numbers outside the expected range still give a defined
 * result. The range test works on decimal degrees, while the comparison uses the stored parts, so
 * it involves no rounding.
 */
#include "MeasurementRecord.h"

#include <cmath>

namespace kestrova {

// Both coordinates keep their defaults, zero with an Unknown hemisphere, so a marker also passes
// positionInRange.
MeasurementRecord MeasurementRecord::makePauseMarker() {
    MeasurementRecord r;
    r.pauseMarker = true;
    r.fixValid = true;
    return r;
}

std::string unitName(FieldUnit unit) {
    switch (unit) {
    case VoltPerMetre:
        return "V/m";
    case AmperePerMetre:
        return "A/m";
    case MilliTesla:
        return "mT";
    case KiloVoltPerMetre:
        return "kV/m";
    case MicroTesla:
        return "uT";
    default:
        return "Unknown unit";
    }
}

// The match is exact and case-sensitive; "Unknown unit" falls through to UnknownUnit, so the
// output of unitName reads back.
FieldUnit unitFromText(const std::string& text) {
    if (text == "V/m")
        return VoltPerMetre;
    if (text == "A/m")
        return AmperePerMetre;
    if (text == "mT")
        return MilliTesla;
    if (text == "kV/m")
        return KiloVoltPerMetre;
    if (text == "uT")
        return MicroTesla;
    return UnknownUnit;
}

Hemisphere hemisphereFromText(const std::string& text) {
    if (text == "N")
        return North;
    if (text == "S")
        return South;
    if (text == "E")
        return East;
    if (text == "W")
        return West;
    return Unknown;
}

// 12 degrees 30 minutes South gives -12.5; an Unknown hemisphere counts as positive.
double toDecimalDegrees(const Coordinate& c) {
    double x = c.degrees + c.minutes / 60.0;
    return (c.hemisphere == South || c.hemisphere == West) ? -x : x;
}

Coordinate fromDecimalDegrees(double x, bool longitude) {
    Coordinate c;
    double a = std::fabs(x);
    // Positions come from a uint8 degree field; clamp so the cast stays defined for
    // anything the spreading arithmetic can produce.
    double whole = std::trunc(a);
    // The negated test also catches NaN, which a plain whole < 0.0 would let through to the cast.
    if (!(whole >= 0.0))
        whole = 0.0;
    if (whole > 255.0)
        whole = 255.0;
    c.degrees = static_cast<std::uint8_t>(whole);
    // Taken from the clamped degrees, so any excess lands in the minutes: 256.5 becomes 255
    // degrees 90 minutes.
    c.minutes = (a - c.degrees) * 60.0;
    // Zero and NaN take the South or West branch.
    if (x > 0)
        c.hemisphere = longitude ? East : North;
    else
        c.hemisphere = longitude ? West : South;
    return c;
}

bool positionInRange(const MeasurementRecord& record) {
    // Written so that a NaN fails the test.
    const double latitude = std::fabs(toDecimalDegrees(record.latitude));
    const double longitude = std::fabs(toDecimalDegrees(record.longitude));
    return latitude <= 90.0 && longitude <= 180.0;
}

namespace {
// As printf "%02d": at least two characters, so -1 stays "-1".
void appendTwoDigits(std::string& out, long long v) {
    if (v >= 0 && v < 10)
        out += '0';
    out += std::to_string(v);
}
} // namespace

std::string formatRecordTime(const RecordTime& t) {
    std::string s;
    s.reserve(17);
    appendTwoDigits(s, t.day);
    s += '/';
    appendTwoDigits(s, t.month);
    s += '/';
    appendTwoDigits(s, t.year);
    s += ' ';
    appendTwoDigits(s, t.hour);
    s += ':';
    appendTwoDigits(s, t.minute);
    s += ':';
    // Seconds truncated toward zero; guarded so NaN or huge values stay defined.
    float sec = t.second;
    long long whole = 0;
    // 59.9 prints as 59; a rejected value prints as 00.
    if (std::isfinite(sec) && std::fabs(sec) < 1e15f)
        whole = static_cast<long long>(sec);
    appendTwoDigits(s, whole);
    return s;
}

bool samePosition(const MeasurementRecord& a, const MeasurementRecord& b) {
    auto same = [](const Coordinate& x, const Coordinate& y) {
        // NaN minutes equal nothing, not even themselves, and 0 North differs from 0 South.
        return x.degrees == y.degrees && x.hemisphere == y.hemisphere && x.minutes == y.minutes;
    };
    return same(a.latitude, b.latitude) && same(a.longitude, b.longitude);
}

} // namespace kestrova
