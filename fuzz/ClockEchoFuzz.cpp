// The clock echo check: the first line of the input is the date sent, the second the time
// sent, the rest the instrument's answer. One of three outcomes, decided by the answer's
// first 25 characters only.

#include "FuzzChecks.h"

#include "ClockEcho.h"

#include <cstdint>
#include <string>

using namespace kestrova;
using namespace kestrova::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t first = text.find('\n');
    const std::size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
    if (second == std::string::npos)
        return 0;
    const std::string dateSent = text.substr(0, first);
    const std::string timeSent = text.substr(first + 1, second - first - 1);
    const std::string answer = text.substr(second + 1);

    const ClockResult r = checkClockEcho(answer, dateSent, timeSent);
    FUZZ_CHECK((r.kind == ClockResult::Kind::NoAnswer) == answer.empty());
    FUZZ_CHECK(r.updated == (r.kind == ClockResult::Kind::Updated));
    switch (r.kind) {
    case ClockResult::Kind::NoAnswer:
        FUZZ_CHECK(r.statusText ==
                   "Error, time not changed, please check the instrument connection");
        break;
    case ClockResult::Kind::Mismatch:
        FUZZ_CHECK(r.statusText ==
                   "Error while changing time, please check the instrument connection");
        FUZZ_CHECK(r.shownTime.empty() && r.shownDate.empty());
        break;
    case ClockResult::Kind::Updated: {
        FUZZ_CHECK(r.statusText ==
                   "Instrument time updated " + r.shownTime + " - " + r.shownDate);
        // Time and date echo from characters 8 to 24, around one ';'.
        FUZZ_CHECK(r.shownTime.size() + 1 + r.shownDate.size() <= 17);
        FUZZ_CHECK(answer.compare(8, r.shownTime.size(), r.shownTime) == 0);
        FUZZ_CHECK(answer[8 + r.shownTime.size()] == ';');
        FUZZ_CHECK(!(r.shownTime < timeSent));
        FUZZ_CHECK(r.shownDate.find('.') == std::string::npos);
        FUZZ_CHECK(r.shownDate.size() == dateSent.size());
        std::string echoed = answer.substr(9 + r.shownTime.size(), r.shownDate.size());
        FUZZ_CHECK(echoed == dateSent);
        break;
    }
    }
    // Nothing after the 25th character counts.
    const ClockResult cut = checkClockEcho(answer.substr(0, 25), dateSent, timeSent);
    FUZZ_CHECK(cut.kind == r.kind && cut.statusText == r.statusText);
    return 0;
}
