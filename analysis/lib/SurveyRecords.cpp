#include "SurveyRecords.h"

#include <cmath>
#include <cstdio>

namespace kestrova {

std::string isoTime(const RecordTime& time) {
    // Fields are written as logged, even out of their range: a damaged date stays visible.
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02dZ", 2000LL + time.year,
                  time.month, time.day, time.hour, time.minute, static_cast<int>(time.second));
    return text;
}

} // namespace kestrova
