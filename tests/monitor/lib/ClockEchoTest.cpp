#include "ClockEcho.h"

#include <gtest/gtest.h>

using namespace kestrova;

TEST(ClockEcho, EchoDecidesWhetherTheClockWasSet) {
    const std::string ok = "Instrument time updated ";
    const std::string wrong = "Error while changing time, please check the instrument connection";
    struct Case {
        const char* answer;
        bool updated;
        std::string text;
    } cases[] = {
        {"#BM CLT=14.30.15;14.12.24*\r\n", true, ok + "14.30.15 - 14/12/24"},
        {"#BM CLT=14.30.16;14.12.24*\r\n", true, ok + "14.30.16 - 14/12/24"}, // a second later
        {"#BM CLT=14.30.14;14.12.24*\r\n", false, wrong},                     // a second earlier
        {"#BM CLT=00.00.01;15.12.24*\r\n", false, wrong}, // past midnight: the date differs
        {"#BM CLT=14.30.15*\r\n", false, wrong},          // one field only
        {"#BM CLT=", false, wrong},
        {"#BM", false, wrong},
        {"", false, "Error, time not changed, please check the instrument connection"},
    };
    for (const Case& c : cases) {
        ClockResult r = checkClockEcho(c.answer, "14.12.24", "14.30.15");
        EXPECT_EQ(r.updated, c.updated) << c.answer;
        EXPECT_EQ(r.statusText, c.text) << c.answer;
    }
}
