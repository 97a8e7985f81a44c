#pragma once

#include <string>

namespace kestrova {

// The status text after setting the instrument's clock, from the instrument's answer to
// the time command ("#BM CLT=hh.mm.ss;dd.MM.yy*"). The clock counts as set when the
// echoed date is the date sent and the echoed time is not earlier than the time sent.
struct ClockResult {
    bool updated = false;
    std::string statusText;
};
ClockResult checkClockEcho(const std::string& answer, const std::string& dateSent,
                           const std::string& timeSent);

} // namespace kestrova
