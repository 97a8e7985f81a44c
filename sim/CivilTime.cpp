#include "CivilTime.h"

#include <string>

namespace kestrova::sim {

namespace {

constexpr std::int64_t millisPerDay = 86400000;

// Days since 1970-01-01 of a civil date, and back (the usual era-based conversion, valid
// for any year an int holds).
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool twoDigits(std::string_view text, std::size_t at, int& value) {
    if (at + 2 > text.size())
        return false;
    const char a = text[at], b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9')
        return false;
    value = (a - '0') * 10 + (b - '0');
    return true;
}

} // namespace

std::int64_t toMillis(const CivilTime& t) {
    const std::int64_t days = daysFromCivil(t.year, t.month, t.day);
    return days * millisPerDay + ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 +
           t.millisecond;
}

CivilTime fromMillis(std::int64_t millis) {
    std::int64_t days = millis / millisPerDay;
    std::int64_t rest = millis % millisPerDay;
    if (rest < 0) {
        rest += millisPerDay;
        --days;
    }
    CivilTime t;
    civilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(rest / 3600000);
    t.minute = static_cast<int>(rest / 60000 % 60);
    t.second = static_cast<int>(rest / 1000 % 60);
    t.millisecond = static_cast<int>(rest % 1000);
    return t;
}

std::optional<CivilTime> parseDayMonthYearTime(std::string_view text) {
    // dd/MM/yy hh:mm:ss
    if (text.size() != 17 || text[2] != '/' || text[5] != '/' || text[8] != ' ' ||
        text[11] != ':' || text[14] != ':')
        return std::nullopt;
    CivilTime t;
    int yy = 0;
    if (!twoDigits(text, 0, t.day) || !twoDigits(text, 3, t.month) || !twoDigits(text, 6, yy) ||
        !twoDigits(text, 9, t.hour) || !twoDigits(text, 12, t.minute) ||
        !twoDigits(text, 15, t.second))
        return std::nullopt;
    t.year = 2000 + yy;
    // Reject dates that do not exist rather than rolling them over.
    const CivilTime back = fromMillis(toMillis(t));
    if (t.month < 1 || t.month > 12 || back.day != t.day || back.month != t.month || t.hour > 23 ||
        t.minute > 59 || t.second > 59)
        return std::nullopt;
    return t;
}

std::optional<CivilTime> parseDayMonthYear(std::string_view text) {
    if (text.size() != 8)
        return std::nullopt;
    return parseDayMonthYearTime(std::string(text) + " 00:00:00");
}

} // namespace kestrova::sim
