#include "CommandLine.h"

#include <gtest/gtest.h>

using namespace kestrova;

// "--help" and "-h" ask for the usage wherever they stand; nothing that merely resembles
// them does.
TEST(CommandLine, HelpAndHAskForTheUsageAnywhere) {
    struct Case {
        QStringList arguments;
        bool usage;
    };
    const Case cases[] = {
        {{"--help"}, true},
        {{"-h"}, true},
        {{"--simulate", "--help"}, true},
        {{"/speed", "--port", "/dev/ttyUSB0", "-h"}, true},
        {{"--help", "--unknown"}, true},
        {{}, false},
        {{"--simulate", "/speed"}, false},
        {{"--helpme"}, false},
        {{"-help"}, false},
        {{"--HELP"}, false},
        {{"/help"}, false},
        {{"--map-tiles", "-hx"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(asksForUsage(c.arguments), c.usage) << c.arguments.join(' ').toStdString();
}
