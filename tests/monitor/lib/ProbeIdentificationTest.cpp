#include "ProbeIdentification.h"

#include <gtest/gtest.h>

using namespace kestrova;

TEST(ProbeIdentification, IdentityFieldsComeFromTheirPlaces) {
    InstrumentIdentity id =
        parseIdentity("#BM IDN=Area Monitor;Tavrin-VQ,ZMR-Q470-00;FW 1.86 14/01/20;241Q0417*\r\n");
    EXPECT_EQ(id.model, "ZMR-Q470-00");
    EXPECT_EQ(id.firmwareVersion, "1.86");
    EXPECT_EQ(id.firmwareDate, "14/01/20");
    EXPECT_EQ(id.serialNumber, "241Q0417*\r\n") << "the serial keeps what follows it in the frame";

    InstrumentIdentity shortAnswer = parseIdentity("#BM IDN=Area Monitor;ZMR-Q470-00*\r\n");
    EXPECT_EQ(shortAnswer.model, "") << "no ',' in the second field: no model";
    EXPECT_EQ(shortAnswer.firmwareVersion, "");
    EXPECT_EQ(shortAnswer.serialNumber, "");
    EXPECT_EQ(parseIdentity("").model, "");
}

TEST(ProbeIdentification, SerialNumberIsShownWithoutTheFrameEnd) {
    const std::pair<const char*, const char*> cases[] = {
        {"241Q0417*\r\n", "241Q0417"}, // as the instrument sends it
        {"241Q0417", "241Q0417"},      // a frame cut before its end
        {"241Q0417*", "241Q0417"},
        {" 241Q0417 \r\n", "241Q0417"},
        {"24*1Q0417*\r\n", "24*1Q0417"}, // only the end is the frame's
        {"*\r\n", ""},
        {"", ""},
    };
    for (const auto& [sent, shown] : cases)
        EXPECT_EQ(shownSerialNumber(sent), shown) << sent;
}

TEST(ProbeIdentification, ProbeAnswerGivesModelDateAndUnit) {
    struct Case {
        const char* answer;
        ProbeAnswer::Result result;
        const char *model, *date, *unit;
    } cases[] = {
        {"#BM PRB=EZ-4K-71:15/03/20;V/m*\r\n", ProbeAnswer::Result::Read, "EZ-4K-71", "15/03/20",
         "V/m*\r\n"},
        {"\x01garbage#BM PRB=EZ-4K-71:15/03/20;V/m:0.20:200.00*\r\n", ProbeAnswer::Result::Read,
         "EZ-4K-71", "15/03/20", "V/m"},
        {"#BM PRB=HZ-1K-71:01/02/21*\r\n", ProbeAnswer::Result::Read, "HZ-1K-71", "01/02/21*\r\n",
         ""},
        {"#BM PRB=EZ-4K-72:15/03/20;V/m;extra*\r\n", ProbeAnswer::Result::TooManyParts, "", "", ""},
        {"#BM PRB=EZ*\r\n", ProbeAnswer::Result::Read, "EZ*\r\n", "", ""},
        {"#BM IDN=x*\r\n", ProbeAnswer::Result::Missing, "", "", ""},
        {"", ProbeAnswer::Result::Missing, "", "", ""},
    };
    for (const Case& c : cases) {
        ProbeAnswer p = parseProbeAnswer(c.answer);
        EXPECT_EQ(p.result, c.result) << c.answer;
        EXPECT_EQ(p.probeModel, c.model) << c.answer;
        EXPECT_EQ(p.calibrationDate, c.date) << c.answer;
        EXPECT_EQ(p.probeUnit, c.unit) << c.answer;
    }
}

TEST(ProbeIdentification, SupportedProbesKeepTheLastMatch) {
    struct Case {
        const char* model;
        int index;
        bool needs185;
    } cases[] = {
        {"EZ-1K-71", 1, false}, // listed twice: always the second
        {"EZ-1K-73", 2, false}, {"EZ-4K-71", 3, false},  {"EZ-4K-72", 4, false},
        {"HZ-1K-71", 5, false}, {"EZ-1K-75", 6, true},   {"EZ-1K-76", 7, true},
        {"EZ-1K-78", 8, false}, {"EZ-1K-77", -1, false}, {"ez-4k-72", -1, false},
        {"", -1, false},
    };
    for (const Case& c : cases) {
        ProbeMatch m = matchProbe(c.model);
        EXPECT_EQ(m.index, c.index) << c.model;
        EXPECT_EQ(m.needsFirmware185, c.needs185) << c.model;
    }
    // A text holding two entries gets the later one; the firmware need, once met, stays.
    ProbeMatch both = matchProbe("EZ-1K-75EZ-1K-78");
    EXPECT_EQ(both.index, 8);
    EXPECT_TRUE(both.needsFirmware185);
}

TEST(ProbeIdentification, BandCountIsTheFourthCharacter) {
    EXPECT_EQ(bandCountOf("EZ-4K-72"), 4);
    EXPECT_EQ(bandCountOf("EZ-1K-73"), 1);
    EXPECT_EQ(bandCountOf("EZ-xK-73"), 0);
    EXPECT_EQ(bandCountOf("EZ-"), 0);
}

TEST(ProbeIdentification, FirmwareIsComparedAsASingleFloat) {
    EXPECT_TRUE(firmwareAtLeast("1.85", probeFirmwareMinimum));
    EXPECT_FALSE(firmwareAtLeast("1.849", probeFirmwareMinimum));
    EXPECT_TRUE(firmwareAtLeast("1.86", probeFirmwareMinimum));
    EXPECT_TRUE(firmwareAtLeast("1.61", startupFirmwareMinimum));
    EXPECT_FALSE(firmwareAtLeast("1.6", startupFirmwareMinimum));
    EXPECT_FALSE(firmwareAtLeast("", startupFirmwareMinimum)) << "an empty text counts as 0";
    EXPECT_FALSE(firmwareAtLeast("v1.86", startupFirmwareMinimum));
    EXPECT_FALSE(firmwareAtLeast("1.86b", startupFirmwareMinimum));
    EXPECT_TRUE(firmwareAtLeast(" 1.86 ", startupFirmwareMinimum));
}
