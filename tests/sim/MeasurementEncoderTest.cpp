#include "MeasurementEncoder.h"

#include "FileBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace kestrova::sim;
using kestrova::test::hexOf;

namespace {

// The README's example: a four-band probe north and east of the equator and of Greenwich.
Measurement northEast() {
    Measurement m;
    m.bandCount = 4;
    m.values = {38, 18, 10, 8};
    m.unit = "V/m";
    m.battery = 398;
    m.latitudeUnits = 45 * 600000 + 412346; // 45 degrees 41.2346 minutes
    m.longitudeUnits = 9 * 600000 + 401228; // 9 degrees 40.1228 minutes
    m.speedKnots = 1960;
    m.course = 611;
    m.acceleration = {-51, -7, 577};
    m.temperature = 233;
    m.humidity = 397;
    m.utc = {2020, 3, 5, 9, 7, 3, 0};
    m.clock = {2020, 3, 5, 10, 7, 3, 0};
    return m;
}

// A one-band probe south and west, below freezing, just before a new year.
Measurement southWest() {
    Measurement m;
    m.bandCount = 1;
    m.values = {5, 0, 0, 0};
    m.unit = "A/m";
    m.battery = 344;
    m.latitudeUnits = -(33 * 600000 + 300000);  // 33 degrees 30.0000 minutes S
    m.longitudeUnits = -(70 * 600000 + 150600); // 70 degrees 15.0600 minutes W
    m.speedKnots = 0;
    m.course = 5;
    m.acceleration = {0, 0, 590};
    m.temperature = -15;
    m.humidity = 1000;
    m.utc = {2024, 12, 31, 23, 59, 59, 990};
    m.clock = {2025, 1, 1, 0, 59, 59, 0};
    return m;
}

const std::string instrumentLine = ";-51;-7;577;23.3;39.7-->05/03/20 10:07:03*\r\n";

} // namespace

// Blocks written out by hand from the shape the program reads; the checksums are the XOR
// of each sentence's body, worked out apart from the program.
TEST(MeasurementEncoder, BlockTexts) {
    const struct {
        const char* what;
        std::optional<Fault> fault;
        std::function<Measurement()> measurement;
        std::string block;
    } cases[] = {
        {"four bands, north-east", std::nullopt, northEast,
         "MES=0.38;0.18;0.10;0.08;V/m;3.98V\r\n"
         "$GPRMC,090703.00,A,4541.2346,N,00940.1228,E,19.60,61.1,050320,,,A*6C\r\n" +
             instrumentLine},
        {"one band, south-west, frost", std::nullopt, southWest,
         "MES=0.05;;;;A/m;3.44V\r\n"
         "$GPRMC,235959.99,A,3330.0000,S,07015.0600,W,0.00,0.5,311224,,,A*64\r\n"
         ";0;0;590;-1.5;100.0-->01/01/25 00:59:59*\r\n"},
        {"void fix", Fault::VoidFixes, northEast,
         "MES=0.38;0.18;0.10;0.08;V/m;3.98V\r\n$GPRMC,090703.00,V,,,,,,,050320,,,N*74\r\n" +
             instrumentLine},
        {"GSA sentence", Fault::GsaSentence, northEast,
         "MES=0.38;0.18;0.10;0.08;V/m;3.98V\r\n"
         "$GPRMC,090703.00,A,4541.2346,N,00940.1228,E,19.60,61.1,050320,,,A*6C\r\n"
         "$GPGSA,A,3,04,05,09,12,24,,,,,,,,2.5,1.3,2.1*39\r\n" +
             instrumentLine},
        {"no GPS", Fault::NoGpsSentence, northEast,
         "MES=0.38;0.18;0.10;0.08;V/m;3.98V\r\n" + instrumentLine},
    };
    for (const auto& c : cases) {
        SimulatorOptions o;
        if (c.fault)
            o.enable(*c.fault);
        const MeasurementEncoder encoder(o);
        EXPECT_EQ(encoder.blockText(c.measurement()), c.block) << c.what;
    }
    const MeasurementEncoder plain{SimulatorOptions{}};
    EXPECT_EQ(plain.measurementFields(northEast()), "0.38;0.18;0.10;0.08;V/m;3.98V");
    EXPECT_EQ(MeasurementEncoder::pausedBlockText(), "PAUSED\r\n*\r\n");
    EXPECT_EQ(nmeaChecksum("GPGSA,A,3,04,05,09,12,24,,,,,,,,2.5,1.3,2.1"), "39");
}

// The records written out by hand from the memory layout's units.
TEST(MeasurementEncoder, MemoryRecords) {
    const MeasurementEncoder plain{SimulatorOptions{}};
    MemoryRecord ne;
    ne.raw = {38, 180, 10, 8}; // channel 1 in thousandths under a four-band header
    ne.battery = 98;           // 3.98 V in 0.0406 V steps
    ne.temperature = 63;       // 23 degrees + 40
    ne.humidity = 40;
    ne.acceleration = {-51, -7, 577};
    ne.instrumentTime = "100703";
    ne.speedKnots = 19.6f;
    ne.gpsDate = "050320";
    ne.gpsTime = "090703";
    ne.latitude = MemoryCoordinate::of(45, 41, 2346);
    ne.longitude = MemoryCoordinate::of(9, 40, 1228);
    EXPECT_EQ(hexOf(encodeMemoryRecord(plain.memoryRecord(northEast(), true))),
              hexOf(encodeMemoryRecord(ne)));
    ne.raw[1] = 18; // a one-band header scales every channel alike
    EXPECT_EQ(hexOf(encodeMemoryRecord(plain.memoryRecord(northEast(), false))),
              hexOf(encodeMemoryRecord(ne)));

    MemoryRecord sw;
    sw.raw = {5, 0, 0, 0};
    sw.battery = 85;     // 3.44 / 0.0406 = 84.7
    sw.temperature = 38; // -1.5 rounds away from zero to -2
    sw.humidity = 100;
    sw.acceleration = {0, 0, 590};
    sw.instrumentTime = "005959";
    sw.speedKnots = 0.0f;
    sw.gpsDate = "311224";
    sw.gpsTime = "235959";
    sw.latitude = MemoryCoordinate::of(33, 30, 0, true);
    sw.longitude = MemoryCoordinate::of(70, 15, 600, true);
    EXPECT_EQ(hexOf(encodeMemoryRecord(plain.memoryRecord(southWest(), true))),
              hexOf(encodeMemoryRecord(sw)));

    // Out-of-range readings stop at the field's limits instead of wrapping round.
    Measurement wild = northEast();
    wild.values = {70000, 7000, 0, 0};
    wild.temperature = 2000;
    wild.humidity = -3000;
    wild.acceleration = {40000, -40000, 0};
    const MemoryRecord clamped = plain.memoryRecord(wild, true);
    EXPECT_EQ(clamped.raw[0], 65535);
    EXPECT_EQ(clamped.raw[1], 65535);
    EXPECT_EQ(clamped.temperature, 127);
    EXPECT_EQ(clamped.humidity, -128);
    EXPECT_EQ(clamped.acceleration[0], 32767);
    EXPECT_EQ(clamped.acceleration[1], -32768);

    // Without a usable fix only the latitude's no-fix bit is set.
    for (Fault fault : {Fault::VoidFixes, Fault::NoGpsSentence}) {
        SimulatorOptions o;
        o.enable(fault);
        const MemoryRecord r = MeasurementEncoder(o).memoryRecord(northEast(), true);
        MemoryRecord expected = ne;
        expected.raw[1] = 180;
        expected.latitude = MemoryCoordinate{};
        expected.latitude.noFix = true;
        expected.longitude = MemoryCoordinate{};
        EXPECT_EQ(hexOf(encodeMemoryRecord(r)), hexOf(encodeMemoryRecord(expected)))
            << faultName(fault);
    }

    MemoryRecord pause;
    pause.pauseFlag = 1;
    pause.temperature = 0;
    pause.instrumentTime = "100703";
    EXPECT_EQ(hexOf(encodeMemoryRecord(MeasurementEncoder::pauseRecord(northEast()))),
              hexOf(encodeMemoryRecord(pause)));
}
