#pragma once

#include <string>

namespace kestrova {

// The status text after setting the instrument's clock, from the instrument's answer to
// the time command ("#BM CLT=hh.mm.ss;dd.MM.yy*"). The clock counts as set when the
// echoed date is the date sent and the echoed time is not earlier than the time sent.
struct ClockResult {
    enum class Kind { Updated, Mismatch, NoAnswer };
    Kind kind = Kind::NoAnswer;
    bool updated = false;
    std::string statusText;           // in English; the window shows its translation
    std::string shownTime, shownDate; // when updated: "14.30.16", "14/12/24"
};
ClockResult checkClockEcho(const std::string& answer, const std::string& dateSent,
                           const std::string& timeSent);

} // namespace kestrova
