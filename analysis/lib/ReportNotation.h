#pragma once

#include "ReportTexts.h"
#include "SurveyReport.h"

#include <functional>
#include <string>

namespace kestrova {

// Seconds since 1970 of "YYYY-MM-DDTHH:MM:SSZ"; false for any other text.
bool isoSeconds(const std::string& iso, long long& seconds);

// The civil date and time of seconds since 1970, as "YYYY-MM-DDTHH:MM:SSZ" (the inverse of
// isoSeconds).
std::string isoText(long long seconds);

// Numbers, dates and places as the report's language writes them.
class ReportNotation {
public:
    ReportNotation(const ReportTexts& texts, std::function<LocalZone(long long)> zone)
        : t(texts), zone_(std::move(zone)) {}

    bool local() const { return static_cast<bool>(zone_); }

    char decimalSeparator() const { return t.decimalSeparator; }
    std::string fixed(double x, int decimals) const;

    // A field value with the two decimals the instrument logs; a value that would read as
    // 0.00 (a weak magnetic field) with two significant digits.
    std::string value(double x) const;

    // Metres to the tens up to 10 km, then to the hundreds, then whole kilometres.
    std::string kilometres(double metres) const;

    std::string percent(double share) const;

    // In UTC; with a local zone, in local time with the zone's name and UTC beside it:
    // "2026-12-16 11:40:33 CET (10:40:33 UTC)", the UTC date too where it is another day.
    std::string dateTime(const std::string& iso) const;

    // "h:mm:ss", with whole days before it.
    std::string duration(long long seconds) const;

    // "45.68724° N, 9.66871° E" linked to a web map at that place.
    std::string positionLink(double latitude, double longitude) const;

    const ReportTexts& t;

private:
    std::string date(const std::string& iso) const;
    // A zone without a name is named by its offset: "UTC+01:00".
    std::string offsetName(long long offsetSeconds) const;

    std::function<LocalZone(long long)> zone_;
};

} // namespace kestrova
