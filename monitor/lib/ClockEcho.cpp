/*
 * Decides from the instrument's echoed clock whether a time setting took effect, and returns the
 * status text together with the time and date to show.
 */
#include "ClockEcho.h"

#include "InstrumentProtocol.h"

#include <algorithm>
#include <string_view>

namespace kestrova {

ClockResult checkClockEcho(const std::string& answer, const std::string& dateSent,
                           const std::string& timeSent) {
    ClockResult r;
    if (answer.empty()) {
        r.statusText = "Error, time not changed, please check the instrument connection";
        return r;
    }
    // At most the 17 characters of "hh.mm.ss;dd.MM.yy" follow the answer's tag.
    const std::size_t tag = std::string_view(protocol::setTime.answerTag).size();
    // Clamping the start to the answer's length keeps substr from throwing when the answer is
    // shorter than its tag; the echo is then empty and ends as a mismatch.
    const std::string echo =
        answer.substr(0, tag + 17).substr(std::min<std::size_t>(tag, answer.size()));
    const std::size_t separator = echo.find(';');
    // An echo without both fields cannot show the clock was set.
    if (separator != std::string::npos) {
        const std::string time = echo.substr(0, separator);
        std::string date = echo.substr(separator + 1);
        date = date.substr(0, date.find(';'));
        // With zero-padded hh.mm.ss on both sides, text order is clock order: after sending
        // 14.30.15, an echo of 14.30.16 passes and 14.30.14 does not.
        if (date == dateSent && !(time < timeSent)) {
            std::replace(date.begin(), date.end(), '.', '/');
            r.kind = ClockResult::Kind::Updated;
            r.updated = true;
            r.shownTime = time;
            r.shownDate = date;
            r.statusText = "Instrument time updated " + time + " - " + date;
            return r;
        }
    }
    r.kind = ClockResult::Kind::Mismatch;
    r.statusText = "Error while changing time, please check the instrument connection";
    return r;
}

} // namespace kestrova
