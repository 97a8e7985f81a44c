#include "ProbeIdentification.h"

#include "InstrumentProtocol.h"
#include "LooseNumber.h"
#include "TextFields.h"

#include <algorithm>
#include <vector>

namespace kestrova {

namespace {

std::string partAt(const std::vector<std::string>& parts, std::size_t i) {
    return i < parts.size() ? parts[i] : std::string();
}

const std::string probeTag = protocol::probe.answerTag;

} // namespace

const std::array<std::string, 9> supportedProbes = {
    "EZ-1K-71", "EZ-1K-71", "EZ-1K-73", "EZ-4K-71", "EZ-4K-72",
    "HZ-1K-71", "EZ-1K-75", "EZ-1K-76", "EZ-1K-78",
};

InstrumentIdentity parseIdentity(const std::string& answer) {
    const std::vector<std::string> parts = splitKeepingEmpty(answer, ';');
    const std::vector<std::string> makerAndModel = splitKeepingEmpty(partAt(parts, 1), ',');
    const std::vector<std::string> firmware = splitKeepingEmpty(partAt(parts, 2), ' ');
    InstrumentIdentity id;
    id.model = partAt(makerAndModel, 1);
    id.firmwareVersion = partAt(firmware, 1);
    id.firmwareDate = partAt(firmware, 2);
    id.serialNumber = partAt(parts, 3);
    return id;
}

std::string shownSerialNumber(const std::string& serialNumber) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::string s = serialNumber;
    while (!s.empty() && (blank(s.back()) || s.back() == '*'))
        s.pop_back();
    std::size_t first = 0;
    while (first < s.size() && blank(s[first]))
        ++first;
    return s.substr(first);
}

ProbeAnswer parseProbeAnswer(const std::string& answer) {
    ProbeAnswer p;
    const std::size_t tag = answer.find(probeTag);
    if (tag == std::string::npos)
        return p;
    const std::vector<std::string> parts = splitKeepingEmpty(answer.substr(tag), ';');
    if (parts.size() > 2) {
        p.result = ProbeAnswer::Result::TooManyParts;
        return p;
    }
    p.result = ProbeAnswer::Result::Read;
    const std::vector<std::string> first = splitKeepingEmpty(parts[0], ':');
    p.probeModel = first[0].substr(std::min(first[0].size(), probeTag.size()), 8);
    p.calibrationDate = partAt(first, 1);
    p.probeUnit = splitKeepingEmpty(partAt(parts, 1), ':')[0];
    return p;
}

ProbeMatch matchProbe(const std::string& probeModel) {
    ProbeMatch m;
    for (std::size_t i = 0; i < supportedProbes.size(); ++i) {
        if (probeModel.find(supportedProbes[i]) == std::string::npos)
            continue;
        m.index = static_cast<int>(i);
        if (probeModel.find("EZ-1K-75") != std::string::npos ||
            probeModel.find("EZ-1K-76") != std::string::npos)
            m.needsFirmware185 = true;
    }
    return m;
}

int bandCountOf(const std::string& probeModel) {
    if (probeModel.size() < 4 || probeModel[3] < '0' || probeModel[3] > '9')
        return 0;
    return probeModel[3] - '0';
}

bool firmwareAtLeast(const std::string& version, double minimum) {
    return static_cast<double>(floatOrZero(version)) >= minimum;
}

} // namespace kestrova
