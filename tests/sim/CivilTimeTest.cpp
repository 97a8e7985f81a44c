/*
 * Checks the conversion between calendar fields and milliseconds since the start of 1970, in both
 * directions, and the reading of the instrument's clock text. Fixed pairs pin the two conversions
 * down first; the later tests build on them, stepping through days and comparing parsed times as
 * milliseconds.
 */
#include "CivilTime.h"

#include <gtest/gtest.h>

using namespace kestrova::sim;

TEST(CivilTime, KnownInstants) {
    const struct {
        CivilTime civil;
        std::int64_t millis;
    } cases[] = {
        {{1970, 1, 1, 0, 0, 0, 0}, 0},
        {{2020, 3, 5, 9, 7, 0, 0}, 1583399220000},
        {{2020, 2, 29, 23, 59, 59, 999}, 1583020799999},
        {{2000, 1, 1, 0, 0, 0, 0}, 946684800000},
        {{2099, 12, 31, 12, 0, 0, 0}, 4102401600000},
        {{1969, 12, 31, 23, 59, 59, 500}, -500},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toMillis(c.civil), c.millis) << c.millis;
        // The case of -500 needs rounding downwards: it is 23:59:59.500 of the day before, not
        // second 0 with a negative rest.
        const CivilTime back = fromMillis(c.millis);
        EXPECT_EQ(back.year, c.civil.year);
        EXPECT_EQ(back.month, c.civil.month);
        EXPECT_EQ(back.day, c.civil.day);
        EXPECT_EQ(back.hour, c.civil.hour);
        EXPECT_EQ(back.minute, c.civil.minute);
        EXPECT_EQ(back.second, c.civil.second);
        EXPECT_EQ(back.millisecond, c.civil.millisecond);
    }
}

// Every day of four years, one after the other: no day lost or doubled.
TEST(CivilTime, DaysFollowEachOther) {
    CivilTime previous = fromMillis(toMillis({2019, 1, 1, 12, 0, 0, 0}));
    // Makes 1463 steps of 86400000 ms from noon on 1 January 2019, ending on 3 January 2023, so
    // the leap day of 2020 and four year ends are crossed.
    for (int d = 1; d < 4 * 366; ++d) {
        const CivilTime next = fromMillis(toMillis(previous) + 86400000);
        if (next.month == previous.month) {
            EXPECT_EQ(next.day, previous.day + 1);
        } else {
            EXPECT_EQ(next.day, 1);
            const int lengths[] = {
                31, previous.year % 4 == 0 ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            EXPECT_EQ(previous.day, lengths[previous.month - 1]) << previous.year;
        }
        previous = next;
    }
}

TEST(CivilTime, ParsesTheInstrumentsClockText) {
    const std::optional<CivilTime> t = parseDayMonthYearTime("29/02/20 23:05:09");
    ASSERT_TRUE(t);
    EXPECT_EQ(toMillis(*t), toMillis({2020, 2, 29, 23, 5, 9, 0}));
    // Each text breaks one rule, such as 29 February in 2019, a second of 60, a one-digit day or a
    // trailing space.
    for (const char* wrong :
         {"29/02/19 10:00:00", "31/04/20 10:00:00", "00/01/20 10:00:00", "01/13/20 10:00:00",
          "01/01/20 24:00:00", "01/01/20 10:60:00", "01/01/20 10:00:60", "1/01/20 10:00:00",
          "01/01/20 10:00:00 ", "01-01-20 10:00:00", "01/01/2x 10:00:00", ""})
        EXPECT_FALSE(parseDayMonthYearTime(wrong)) << wrong;
}
