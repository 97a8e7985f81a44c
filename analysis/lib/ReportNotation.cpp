/*
 * Converts ISO times to seconds and back and writes numbers, times and places in the report's
 * language. For a local time, dateTime parses the UTC text with isoSeconds, adds the zone's offset
 * for that moment and formats the sum with isoText, then cuts date and time out by position.
 * Numbers for display pass through fixed, which puts in the language's decimal separator.
 */
#include "ReportNotation.h"

#include "NumberText.h"
#include "ReportHtml.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestrova {

bool isoSeconds(const std::string& iso, long long& seconds) {
    // Length and separators are checked first, so that number below stays within the text.
    if (iso.size() != 20 || iso[4] != '-' || iso[7] != '-' || iso[10] != 'T' || iso[13] != ':' ||
        iso[16] != ':' || iso[19] != 'Z')
        return false;
    auto number = [&](std::size_t at, std::size_t length, long long& value) {
        value = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            if (iso[i] < '0' || iso[i] > '9')
                return false;
            value = value * 10 + (iso[i] - '0');
        }
        return true;
    };
    long long y, m, d, h, mi, s;
    if (!number(0, 4, y) || !number(5, 2, m) || !number(8, 2, d) || !number(11, 2, h) ||
        !number(14, 2, mi) || !number(17, 2, s))
        return false;
    // Days from the civil date (proleptic Gregorian calendar).
    y -= m <= 2;
    // Years start in March here, which puts the leap day last; subtracting 399 makes the division
    // round down for a negative year. 1970-01-01 gives y 1969, era 4, yearOfEra 369, dayOfYear 306
    // and dayOfEra 135080, and 584388 + 135080 - 719468 is day 0.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yearOfEra = y - era * 400;
    const long long dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const long long days = era * 146097 + dayOfEra - 719468;
    seconds = ((days * 24 + h) * 60 + mi) * 60 + s;
    return true;
}

std::string isoText(long long seconds) {
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Division truncates toward zero, so a time before 1970 borrows a day: -1 becomes day -1 with
    // rest 86399, which is 1969-12-31T23:59:59Z.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // The civil date of a day count (proleptic Gregorian calendar).
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    // Takes off the leap days passed before dividing by 365. Day 1460, a 29 February, gives 1459 /
    // 365 = 3 and stays in its year, where 1460 / 365 would give 4.
    const long long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March = 0: dayOfYear 306 gives mp 10 and d 1, so 1 January, and y moves on
    // to the next civil year.
    const long long mp = (5 * dayOfYear + 2) / 153;
    const long long d = dayOfYear - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    const long long y = yearOfEra + era * 400 + (m <= 2);
    const auto two = [](long long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    std::string year = std::to_string(y);
    year.insert(0, year.size() < 4 ? 4 - year.size() : 0, '0');
    return year + "-" + two(m) + "-" + two(d) + "T" + two(rest / 3600) + ":" + two(rest / 60 % 60) +
           ":" + two(rest % 60) + "Z";
}

std::string ReportNotation::fixed(double x, int decimals) const {
    std::string s = fixedText(x, decimals);
    std::replace(s.begin(), s.end(), '.', t.decimalSeparator);
    return s;
}

std::string ReportNotation::value(double x) const {
    if (!std::isfinite(x))
        return t.none;
    const double a = std::abs(x);
    int decimals = 2;
    // For 0.00321 the floor of the logarithm is -3, so it gets 4 decimals and reads 0.0032. Zero
    // has no logarithm and keeps two decimals.
    if (a > 0.0 && a < 0.005)
        decimals = std::min(9, 1 - static_cast<int>(std::floor(std::log10(a))));
    return fixed(x, decimals);
}

std::string ReportNotation::kilometres(double metres) const {
    if (!std::isfinite(metres))
        return t.none;
    const double km = metres / 1000.0;
    // The decimals are chosen before rounding, so 9996 m reads 10.00 km, not 10.0 km.
    const int decimals = km < 10.0 ? 2 : km < 100.0 ? 1 : 0;
    return fixed(km, decimals) + unitSpace + "km";
}

std::string ReportNotation::percent(double share) const {
    if (!std::isfinite(share))
        return t.none;
    return fixed(share, 1) + unitSpace + "%";
}

std::string ReportNotation::dateTime(const std::string& iso) const {
    long long seconds = 0;
    if (!isoSeconds(iso, seconds))
        return escaped(iso);
    if (!zone_)
        return date(iso) + " " + iso.substr(11, 8);
    const LocalZone zone = zone_(seconds);
    const std::string localIso = isoText(seconds + zone.offsetSeconds);
    std::string out = date(localIso) + " " + localIso.substr(11, 8) + " ";
    out += zone.name.empty() ? offsetName(zone.offsetSeconds) : escaped(zone.name);
    out += " (";
    // The UTC date is added only where the day differs: 23:30 UTC at an offset of 3600 is 00:30 of
    // the next day.
    if (localIso.compare(0, 10, iso, 0, 10) != 0)
        out += date(iso) + " ";
    return out + iso.substr(11, 8) + " " + t.utc + ")";
}

std::string ReportNotation::duration(long long seconds) const {
    // 93784 s leaves 7384 s after one whole day, written 2:03:04; the hours are not padded.
    if (seconds < 0)
        return t.none;
    const long long days = seconds / 86400;
    seconds %= 86400;
    std::string out;
    if (days > 0)
        out = substituted(t.days, std::to_string(days)) + " ";
    out += std::to_string(seconds / 3600) + ":";
    const long long minutes = seconds / 60 % 60;
    const long long rest = seconds % 60;
    out += (minutes < 10 ? "0" : "") + std::to_string(minutes) + ":";
    out += (rest < 10 ? "0" : "") + std::to_string(rest);
    return out;
}

std::string ReportNotation::positionLink(double latitude, double longitude) const {
    if (!std::isfinite(latitude) || !std::isfinite(longitude))
        return t.none;
    // The link needs a decimal point and a signed number in each language, so these two texts
    // bypass fixed; the visible text has the absolute value and a compass letter instead.
    const std::string lat = fixedText(latitude, 5);
    const std::string lon = fixedText(longitude, 5);
    std::string out = "<a href=\"https://www.openstreetmap.org/?mlat=" + lat + "&amp;mlon=" + lon +
                      "#map=17/" + lat + "/" + lon + "\" title=\"" + escaped(t.openInMap) + "\">";
    out += fixed(std::abs(latitude), 5) + "\xC2\xB0" + unitSpace +
           (latitude < 0 ? t.south : t.north) + ", ";
    out +=
        fixed(std::abs(longitude), 5) + "\xC2\xB0" + unitSpace + (longitude < 0 ? t.west : t.east);
    return out + "</a>";
}

std::string ReportNotation::date(const std::string& iso) const {
    return t.dayFirst ? iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4)
                      : iso.substr(0, 10);
}

std::string ReportNotation::offsetName(long long offsetSeconds) const {
    const long long minutes = std::abs(offsetSeconds) / 60;
    const auto two = [](long long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    return std::string(t.utc) + (offsetSeconds < 0 ? "\xE2\x88\x92" : "+") + two(minutes / 60) +
           ":" + two(minutes % 60);
}

} // namespace kestrova
