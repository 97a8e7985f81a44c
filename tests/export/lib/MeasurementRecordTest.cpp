/*
 * Checks the defaults of a measurement record and the free functions that convert its parts: unit
 * and hemisphere texts, decimal degrees, and the printed time. The tests work on literal values
 * and share no state. Text that does not match exactly yields an unknown value instead of an
 * error.
 */
#include "MeasurementRecord.h"

#include <gtest/gtest.h>

using namespace kestrova;

TEST(MeasurementRecord, NewRecordIsEmptyWithUnknownUnitAndHemispheres) {
    MeasurementRecord r;
    EXPECT_FALSE(r.pauseMarker || r.fixValid || r.segmentStart);
    EXPECT_EQ(r.unit, UnknownUnit);
    EXPECT_EQ(r.latitude.hemisphere, Unknown);
    EXPECT_EQ(r.longitude.hemisphere, Unknown);
    MeasurementRecord pause = MeasurementRecord::makePauseMarker();
    // A pause marker counts as a valid fix, so a filter on fixValid alone lets it through.
    EXPECT_TRUE(pause.pauseMarker && pause.fixValid);
    EXPECT_FALSE(pause.segmentStart);
}

TEST(MeasurementRecord, UnitTextsRoundTripAndAnythingElseIsUnknown) {
    const std::pair<FieldUnit, const char*> units[] = {{VoltPerMetre, "V/m"},
                                                       {AmperePerMetre, "A/m"},
                                                       {MilliTesla, "mT"},
                                                       {KiloVoltPerMetre, "kV/m"},
                                                       {MicroTesla, "uT"}};
    for (auto [unit, text] : units) {
        EXPECT_EQ(unitName(unit), text);
        EXPECT_EQ(unitFromText(text), unit);
    }
    // Case, a trailing space and a shortened symbol all miss. The printed name of the unknown unit
    // is not a symbol either and comes back as UnknownUnit.
    for (const char* text : {"v/m", "V/m ", "", "T", "Unknown unit"})
        EXPECT_EQ(unitFromText(text), UnknownUnit) << text;
    EXPECT_EQ(unitName(UnknownUnit), "Unknown unit");
    // Numbers below and above the known units must both be caught before they pick a name.
    EXPECT_EQ(unitName(static_cast<FieldUnit>(-7)), "Unknown unit");
    EXPECT_EQ(unitName(static_cast<FieldUnit>(99)), "Unknown unit");
}

TEST(MeasurementRecord, HemisphereLettersAreExact) {
    EXPECT_EQ(hemisphereFromText("N"), North);
    EXPECT_EQ(hemisphereFromText("S"), South);
    EXPECT_EQ(hemisphereFromText("E"), East);
    EXPECT_EQ(hemisphereFromText("W"), West);
    for (const char* text : {"n", "", " N", "NE", "X"})
        EXPECT_EQ(hemisphereFromText(text), Unknown) << text;
}

TEST(MeasurementRecord, DecimalDegreesAreSignedBySouthAndWest) {
    EXPECT_DOUBLE_EQ(toDecimalDegrees({45, 30.0, South}), -45.5);
    EXPECT_DOUBLE_EQ(toDecimalDegrees({9, 15.0, West}), -9.25);
    EXPECT_DOUBLE_EQ(toDecimalDegrees({9, 15.0, East}), 9.25);
    // An unknown hemisphere leaves the value positive, like north and east: 9 + 15/60 = 9.25.
    EXPECT_DOUBLE_EQ(toDecimalDegrees({9, 15.0, Unknown}), 9.25);
}

TEST(MeasurementRecord, FromDecimalDegreesSplitsAndNamesTheHemisphere) {
    // The sign moves into the hemisphere, so degrees and minutes come out positive: 0.5 * 60 = 30.
    Coordinate c = fromDecimalDegrees(-45.5, false);
    EXPECT_EQ(c.degrees, 45);
    EXPECT_DOUBLE_EQ(c.minutes, 30.0);
    EXPECT_EQ(c.hemisphere, South);

    c = fromDecimalDegrees(9.25, true);
    EXPECT_EQ(c.degrees, 9);
    EXPECT_DOUBLE_EQ(c.minutes, 15.0);
    EXPECT_EQ(c.hemisphere, East);

    // Exactly zero is not "greater than zero": south and west.
    EXPECT_EQ(fromDecimalDegrees(0.0, false).hemisphere, South);
    EXPECT_EQ(fromDecimalDegrees(0.0, true).hemisphere, West);
    EXPECT_EQ(fromDecimalDegrees(0.0, false).degrees, 0);
    EXPECT_EQ(fromDecimalDegrees(0.0, false).minutes, 0.0);
}

TEST(MeasurementRecord, RecordTimeIsZeroPaddedWithTruncatedSeconds) {
    RecordTime t;
    EXPECT_EQ(formatRecordTime(t), "00/00/00 00:00:00");
    t.year = 20;
    t.month = 3;
    t.day = 5;
    t.hour = 9;
    t.minute = 7;
    t.second = 3.8f;
    EXPECT_EQ(formatRecordTime(t), "05/03/20 09:07:03");
    t.hour = 23;
    // Rounding would print 60 seconds here; truncation keeps the field at 59 or below.
    t.second = 59.99f;
    EXPECT_EQ(formatRecordTime(t), "05/03/20 23:07:59");
}
