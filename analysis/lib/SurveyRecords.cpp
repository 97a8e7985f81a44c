#include "SurveyRecords.h"

#include <cmath>
#include <cstdio>

namespace kestrova {

std::string isoTime(const RecordTime& time) {
    // Fields are written as logged, even out of their range: a damaged date stays visible.
    // The seconds of a damaged dump may be no number at all; those read as 0.
    const float second = time.second;
    const int wholeSecond =
        std::isfinite(second) && std::fabs(second) < 1e6f ? static_cast<int>(second) : 0;
    char text[96];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02dZ", 2000LL + time.year,
                  time.month, time.day, time.hour, time.minute, wholeSecond);
    return text;
}

} // namespace kestrova
