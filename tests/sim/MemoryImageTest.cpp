#include "MemoryImage.h"

#include "FileBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace kestrova::sim;
using kestrova::test::hexOf;

// The header, written out by hand from the layout: marker, unit, two floats, the minimum
// field, the head code and the name of each block, and the erased half.
TEST(MemoryImage, HeaderBytes) {
    MemoryImage image;
    image.block1.unitCode = 3;
    image.block1.divisor = 100.0f;    // 0x42C80000
    image.block1.fullScale = 200.0f;  // 0x43480000
    image.block1.minimumField = 0.5f; // 0x3F000000
    image.block1.headCode = 0x21;
    image.block1.name = "EZ-4K-72";
    image.block2.valid = true;
    image.block2.unitCode = -1;
    image.block2.divisor = 1000.0f; // 0x447A0000
    image.block2.name = "AB";
    const std::string bytes = image.bytes();
    ASSERT_EQ(bytes.size(), 1024u);

    EXPECT_EQ(hexOf(bytes.substr(0, 14)), "6400030000000000c84200004843");
    EXPECT_EQ(hexOf(bytes.substr(60, 4)), "0000003f");
    EXPECT_EQ(hexOf(bytes.substr(85, 1)), "21");
    EXPECT_EQ(bytes.substr(215, 9), std::string("EZ-4K-72\0", 9));
    EXPECT_EQ(hexOf(bytes.substr(256, 14)), "6400ff00000000007a4400000000");
    EXPECT_EQ(bytes.substr(256 + 215, 3), std::string("AB\0", 3));
    EXPECT_EQ(bytes.substr(512), std::string(512, '\xFF'));
    // Everything else of the blocks is zero.
    std::string zeroed = bytes.substr(0, 512);
    for (std::size_t at : {0, 2, 6, 7, 8, 9, 10, 11, 12, 13, 60, 61, 62, 63, 85})
        zeroed[at] = zeroed[256 + at] = '\0';
    for (std::size_t at = 215; at < 224; ++at)
        zeroed[at] = zeroed[256 + at] = '\0';
    EXPECT_EQ(zeroed, std::string(512, '\0'));

    // An unused second block leaves its place zero.
    MemoryImage single;
    EXPECT_EQ(single.bytes().substr(256, 256), std::string(256, '\0'));
}

// Each block's name field is 42 bytes from offset 215, so it ends one byte into the next
// 256 bytes: block 1's into block 2's marker (which wins), block 2's into the erased half.
TEST(MemoryImage, NameFieldsReachOneByteBeyondTheirBlock) {
    MemoryImage image;
    image.block1.name = std::string(42, 'N');
    image.block2 = image.block1;
    image.block2.name = std::string(41, 'M') + "Z";
    const std::string bytes = image.bytes();
    EXPECT_EQ(bytes.substr(215, 41), std::string(41, 'N'));
    EXPECT_EQ(bytes[256], 'd');
    EXPECT_EQ(bytes.substr(256 + 215, 41), std::string(41, 'M'));
    EXPECT_EQ(bytes[512], 'Z');
    EXPECT_EQ(bytes[513], '\xFF');

    image.block2.name = std::string(41, 'M'); // one shorter: nothing spills
    EXPECT_EQ(image.bytes()[512], '\xFF');
    image.block2.name = std::string(50, 'M'); // cut at 42
    EXPECT_EQ(image.bytes().substr(512, 2), "M\xFF");
}

TEST(MemoryImage, RecordBytes) {
    MemoryRecord r;
    r.raw = {0x1234, 0, 0xFFFF, 7};
    r.battery = -2;
    r.pauseFlag = 1;
    r.temperature = 62;
    r.humidity = 41;
    r.acceleration = {-590, 1180, 0x0102};
    r.instrumentTime = "101530";
    r.speedKnots = 12.5f;  // 0x41480000
    r.gpsDate = "05032";   // one byte short: the sixth stays zero
    r.gpsTime = "0915289"; // cut at six
    r.latitude = MemoryCoordinate::of(45, 30, 1234);
    r.longitude = MemoryCoordinate::of(9, 12, 0xABCD, true);
    r.longitude.noFix = true;
    MemoryImage image;
    image.records = {r, MemoryRecord{}};
    const std::string bytes = image.bytes();
    ASSERT_EQ(bytes.size(), 1024u + 128u);
    const std::string record = bytes.substr(1024, 64);
    // Raw values, battery, three unused, pause flag, unused, temperature 62, humidity 41,
    // acceleration -590 (0xfdb2), 1180 (0x049c), 0x0102, two unused.
    EXPECT_EQ(hexOf(record.substr(0, 24)), "34120000ffff0700"
                                           "fe000000"
                                           "01003e29"
                                           "b2fd9c040201"
                                           "0000");
    EXPECT_EQ(record.substr(24, 8), std::string("101530\0\0", 8));
    EXPECT_EQ(hexOf(record.substr(32, 8)), "0000484100000000");
    EXPECT_EQ(record.substr(40, 16), std::string("05032\0\0\0"
                                                 "091528\0\0",
                                                 16));
    // Flags and whole minutes, degrees, fraction: 30 = 0x1e; 0x80 | 0x40 | 12 = 0xcc.
    EXPECT_EQ(hexOf(record.substr(56, 8)), "1e2dd204cc09cdab");
    // A default record: zero except the temperature (0 degrees = 40) and no clock text.
    std::string blank(64, '\0');
    blank[14] = 40;
    EXPECT_EQ(bytes.substr(1088), blank);
}

TEST(MemoryImage, CoordinatesInTenThousandthsOfAMinute) {
    const struct {
        double degrees;
        bool southOrWest;
        int whole, minutes, fraction;
    } cases[] = {
        {45.5, false, 45, 30, 0},
        {-9.6686, true, 9, 40, 1160},   // 0.6686 degrees = 40.116 minutes
        {45.99999999, false, 46, 0, 0}, // rounds up into the next degree, never to 60'
        {0.0, false, 0, 0, 0},
        {-0.00000001, true, 0, 0, 0},
        {179.999999, false, 179, 59, 9999}, // 59.99994 minutes
    };
    for (const auto& c : cases) {
        const MemoryCoordinate m = MemoryCoordinate::fromDegrees(c.degrees);
        EXPECT_EQ(m.southOrWest, c.southOrWest) << c.degrees;
        EXPECT_EQ(m.degrees, c.whole) << c.degrees;
        EXPECT_EQ(m.wholeMinutes, c.minutes) << c.degrees;
        EXPECT_EQ(m.fraction, c.fraction) << c.degrees;
        EXPECT_FALSE(m.noFix);
    }
    const MemoryCoordinate u = MemoryCoordinate::fromUnits(-27412345, true);
    EXPECT_EQ(u.degrees, 45);
    EXPECT_EQ(u.wholeMinutes, 41);
    EXPECT_EQ(u.fraction, 2345);
    EXPECT_TRUE(u.southOrWest);
    EXPECT_EQ(MemoryCoordinate::fromDegrees(std::nan("")).degrees, 0);
}

TEST(MemoryImage, TwoDigitTriple) {
    EXPECT_EQ(twoDigitTriple(9, 7, 3), "090703");
    EXPECT_EQ(twoDigitTriple(31, 12, 2099 % 100), "311299");
    EXPECT_EQ(twoDigitTriple(123, -1, 0), "239900"); // out of range: the last two digits
}
