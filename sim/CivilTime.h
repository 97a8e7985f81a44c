#pragma once

// Calendar arithmetic for the simulated clocks (the proleptic Gregorian calendar, no time
// zones): the instrument's clock and the GPS receiver's UTC both count milliseconds since
// 1970-01-01 00:00:00.

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrova::sim {

struct CivilTime {
    int year = 1970; // full year
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

std::int64_t toMillis(const CivilTime& t);
CivilTime fromMillis(std::int64_t millis);

// "dd/MM/yy hh:mm:ss" (two-digit years are 20yy), the way the instrument writes its clock.
std::optional<CivilTime> parseDayMonthYearTime(std::string_view text);
// "dd/MM/yy", the way the instrument writes its firmware and calibration dates; midnight.
std::optional<CivilTime> parseDayMonthYear(std::string_view text);

} // namespace kestrova::sim
