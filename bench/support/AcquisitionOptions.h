#pragma once

#include <QString>

#include <optional>
#include <string>

namespace kestrova::bench {

// The acquisition benchmark's command line: MODE AMOUNT, then --name value pairs.
struct AcquisitionOptions {
    std::string mode;
    double amount = 0;
    QString simProgram, d2xxLibrary;
    int periodMs = 0;
    int sampleSeconds = 10;
    int pixmapCacheKb = 0; // 0: the toolkit's default
    QString styleSheet;    // added to the application (trying a change of the window's look)
    std::optional<unsigned> seed;

    // Nothing for an unknown mode or option, a missing value, no driver or both drivers, or
    // a mode that needs --sim without it. The period defaults by mode.
    static std::optional<AcquisitionOptions> parse(int argc, char** argv);
};

} // namespace kestrova::bench
