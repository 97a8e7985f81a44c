#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kestrova {

// Unit of a record's field values, as coded by the instrument.
enum FieldUnit : std::int32_t {
    VoltPerMetre = 0,
    AmperePerMetre = 1,
    MilliTesla = 2,
    KiloVoltPerMetre = 3,
    MicroTesla = 4,
    UnknownUnit = 5,
};

enum Hemisphere : std::int32_t {
    North = 0,
    East = 1,
    South = 2,
    West = 3,
    Unknown = 4,
};

// One component of a position in the receiver's own form: whole degrees and minutes.
struct Coordinate {
    std::uint8_t degrees = 0;
    double minutes = 0.0;
    Hemisphere hemisphere = Unknown;
};

// A date and time as logged; year is the two-digit year (20 for 2020).
struct RecordTime {
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    float second = 0.0f;
};

constexpr int channelSlots = 4;

// One logged measurement. Values are in channel order: wideband, 2140, 1840, 940 MHz.
struct MeasurementRecord {
    bool pauseMarker = false;
    bool fixValid = false;
    bool segmentStart = false;
    std::array<float, channelSlots> values{};
    FieldUnit unit = UnknownUnit;
    float batteryVoltage = 0.0f;
    float temperature = 0.0f;
    float relativeHumidity = 0.0f;
    std::array<float, 3> acceleration{};
    float speedKnots = 0.0f;
    RecordTime gpsTime;
    RecordTime instrumentTime;
    Coordinate latitude;
    Coordinate longitude;

    static MeasurementRecord makePauseMarker();
};

// "V/m", "A/m", "mT", "kV/m", "uT", or "Unknown unit" for any other code.
std::string unitName(FieldUnit unit);
FieldUnit unitFromText(const std::string& text);
Hemisphere hemisphereFromText(const std::string& text);

double toDecimalDegrees(const Coordinate& c);
Coordinate fromDecimalDegrees(double x, bool longitude);

// A position on the Earth: latitude within +-90 and longitude within +-180 decimal degrees.
// A receiver or a damaged dump can log more (255 degrees, 99 minutes); such a position is
// no place, and the record counts as one without a fix.
bool positionInRange(const MeasurementRecord& record);

// dd/MM/yy hh:mm:ss with the seconds truncated.
std::string formatRecordTime(const RecordTime& t);

// Same position: equal degrees, bit-equal minutes and the same hemisphere on both axes.
bool samePosition(const MeasurementRecord& a, const MeasurementRecord& b);

} // namespace kestrova
