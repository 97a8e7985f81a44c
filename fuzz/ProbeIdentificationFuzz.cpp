// The identity and probe answers: any text gives field texts cut at the right separators,
// a probe index among the supported models and a band count of one digit.

#include "FuzzChecks.h"

#include "ProbeIdentification.h"

#include <algorithm>
#include <cstdint>
#include <string>

using namespace kestrova;

namespace {

bool lacks(const std::string& text, const char* characters) {
    return text.find_first_of(characters) == std::string::npos;
}

// The n-th part of text split at separator, empty parts kept; empty when missing.
std::string part(const std::string& text, char separator, std::size_t n) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string::npos)
            return std::string();
        start = at + 1;
    }
    return text.substr(start, text.find(separator, start) - start);
}

void checkIdentity(const std::string& answer) {
    const InstrumentIdentity id = parseIdentity(answer);
    FUZZ_CHECK(id.model == part(part(answer, ';', 1), ',', 1));
    FUZZ_CHECK(id.firmwareVersion == part(part(answer, ';', 2), ' ', 1));
    FUZZ_CHECK(id.firmwareDate == part(part(answer, ';', 2), ' ', 2));
    FUZZ_CHECK(id.serialNumber == part(answer, ';', 3));
    FUZZ_CHECK(lacks(id.model, ";,") && lacks(id.firmwareVersion, "; ") &&
               lacks(id.firmwareDate, "; ") && lacks(id.serialNumber, ";"));
    // The probe minimum is the higher one.
    if (firmwareAtLeast(id.firmwareVersion, probeFirmwareMinimum))
        FUZZ_CHECK(firmwareAtLeast(id.firmwareVersion, startupFirmwareMinimum));
}

void checkProbe(const std::string& answer) {
    const ProbeAnswer p = parseProbeAnswer(answer);
    const std::size_t tag = answer.find("#BM PRB=");
    if (tag == std::string::npos) {
        FUZZ_CHECK(p.result == ProbeAnswer::Result::Missing);
        FUZZ_CHECK(p.probeModel.empty() && p.calibrationDate.empty() && p.probeUnit.empty());
        return;
    }
    const std::string rest = answer.substr(tag);
    const std::size_t semicolons = std::count(rest.begin(), rest.end(), ';');
    if (semicolons > 1) {
        FUZZ_CHECK(p.result == ProbeAnswer::Result::TooManyParts);
        return;
    }
    FUZZ_CHECK(p.result == ProbeAnswer::Result::Read);
    FUZZ_CHECK(p.probeModel.size() <= 8 && lacks(p.probeModel, ";:"));
    FUZZ_CHECK(rest.compare(8, p.probeModel.size(), p.probeModel) == 0);
    FUZZ_CHECK(lacks(p.calibrationDate, ";:") && lacks(p.probeUnit, ";:"));
    FUZZ_CHECK(p.calibrationDate == part(part(rest, ';', 0), ':', 1));
    FUZZ_CHECK(p.probeUnit == part(part(rest, ';', 1), ':', 0));

    const ProbeMatch m = matchProbe(p.probeModel);
    FUZZ_CHECK(m.index >= -1 && m.index < static_cast<int>(supportedProbes.size()));
    FUZZ_CHECK(m.index != 0); // the repeated first model always gets index 1
    if (m.index >= 0)
        FUZZ_CHECK(p.probeModel.find(supportedProbes[m.index]) != std::string::npos);
    else
        FUZZ_CHECK(!m.needsFirmware185);
    if (m.needsFirmware185)
        FUZZ_CHECK(p.probeModel.find("EZ-1K-75") != std::string::npos ||
                   p.probeModel.find("EZ-1K-76") != std::string::npos);
    const int bands = bandCountOf(p.probeModel);
    FUZZ_CHECK(bands >= 0 && bands <= 9);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string answer(reinterpret_cast<const char*>(data), size);
    checkIdentity(answer);
    checkProbe(answer);
    // Any text at all may come where a model is expected.
    const ProbeMatch m = matchProbe(answer);
    FUZZ_CHECK(m.index >= -1 && m.index < 9 && m.index != 0);
    const int bands = bandCountOf(answer);
    FUZZ_CHECK(bands >= 0 && bands <= 9);
    return 0;
}
