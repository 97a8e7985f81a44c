#pragma once

// Reading the instrument's identity and probe answers, and what follows from them: the
// probe's index among the supported models, its band count and the firmware minimums.
// Plain text in, plain values out; the window does the asking and the showing.

#include <array>
#include <string>

namespace kestrova {

struct InstrumentIdentity {
    std::string model;           // must contain "Q470-00"
    std::string firmwareVersion; // compared as a number: "1.86"
    std::string firmwareDate;
    std::string serialNumber; // the fourth field as sent, frame end included
};

// Fills the identity from an answer to "#BM?IDNF*"; a field that is missing reads empty.
InstrumentIdentity parseIdentity(const std::string& answer);

// The serial number as a person reads it: without the frame end ("*\r\n") the answer's
// last field carries, and without blanks around it.
std::string shownSerialNumber(const std::string& serialNumber);

struct ProbeAnswer {
    enum class Result {
        Missing,      // no "#BM PRB=" in the answer
        TooManyParts, // more than two ';'-separated parts: a probe this program cannot use
        Read,
    };
    Result result = Result::Missing;
    std::string probeModel; // the 8 characters after "#BM PRB="
    std::string calibrationDate;
    std::string probeUnit; // empty when the answer has no second part
};

// Reads an answer to "#BM?PRB*"; anything before "#BM PRB=" is ignored.
ProbeAnswer parseProbeAnswer(const std::string& answer);

// The probe models this program works with; a position in this list is the stored probe
// index. The first entry appears twice, and a search keeps the last match, so that model
// always gets index 1.
extern const std::array<std::string, 9> supportedProbes;

struct ProbeMatch {
    int index = -1;                // -1: not supported
    bool needsFirmware185 = false; // EZ-1K-75 and EZ-1K-76 need firmware 1.85 or newer
};
ProbeMatch matchProbe(const std::string& probeModel);

// The band count is the model's fourth character ("EZ-4K-72" has 4); 0 if no digit.
int bandCountOf(const std::string& probeModel);

// The firmware version as a single-precision number (0 when it is not one), compared
// with a double constant: "1.85" passes 1.85, "1.6" fails 1.61.
bool firmwareAtLeast(const std::string& version, double minimum);
constexpr double probeFirmwareMinimum = 1.85;
constexpr double startupFirmwareMinimum = 1.61;

} // namespace kestrova
