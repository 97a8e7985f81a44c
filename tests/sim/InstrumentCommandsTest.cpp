// The command table, reached the way the program reaches it: through the instrument.

#include "SimulatedInstrument.h"

#include <gtest/gtest.h>

using namespace kestrova::sim;
using namespace std::chrono_literals;

// A code is matched whole; only the clock commands take what follows them. Whatever
// matches nothing is recorded and gets no answer.
TEST(InstrumentCommands, CodesPickTheirHandler) {
    const struct {
        const char* written;
        const char* answer; // empty: none
    } cases[] = {
        {"#BM$MDM0*", "#BM MDM=0*\r\n"},
        {"#BM$MDM1*", "#BM MDM=1*\r\n"},
        {"#BMSSWIO*", "#BM SWI=1*\r\n"},
        {"#BM?MDM*", "#BM MDM=1*\r\n"},
        {"#BMSERM*", "#BM ERM=OK*\r\n"},
        {"#BMSCLD 06.03.20*", "#BM CLD=06.03.20*\r\n"},
        {"#BMSCLD 6.3.20*", "#BM CLD=ERR*\r\n"},
        {"#BMSCLT 10.00.00*", "#BM CLT=10.00.00;05.03.20*\r\n"},
        {"#BMSCLT 10.00.00 *", "#BM CLT=ERR*\r\n"},
        // Near misses.
        {"#BM$MDM*", ""},
        {"#BM$MDM01*", ""},
        {"#BM?MDMX*", ""},
        {"#BM?IDN*", ""},
        {"#BM?mdm*", ""},
        {"#BMSCLD*", ""},
        {"#BMSCLD05.03.20*", ""},
        {"#BM SCLD 05.03.20*", ""},
        {"#BM*", ""},
    };
    for (const auto& c : cases) {
        SimulatedInstrument instrument{SimulatorOptions{}};
        instrument.receive(c.written, 0ms);
        EXPECT_EQ(instrument.read(1000, 1000ms), c.answer) << c.written;
        EXPECT_EQ(instrument.commands(), std::vector<std::string>{c.written}) << c.written;
        EXPECT_EQ(instrument.loggingState(), LoggingState::Stopped) << c.written;
    }
}

// The state the handlers share: the wifi module's switch, the stream, the memory, the clock.
TEST(InstrumentCommands, HandlersShareTheInstrumentsState) {
    SimulatorOptions o;
    o.blockPeriod = 100ms;
    o.eraseTime = 50ms;
    SimulatedInstrument instrument{o};
    instrument.receive("#BM$MDM0*#BMSSWIO*#BM$MDM1*#BM?MDM*", 0ms);
    EXPECT_EQ(instrument.read(1000, 50ms),
              "#BM MDM=0*\r\n#BM SWI=0*\r\n#BM MDM=1*\r\n#BM MDM=1*\r\n");

    instrument.receive("#BMSMBSv*", 50ms);
    instrument.receive("#BMSMPA*", 370ms);  // after blocks of 150, 250 and 350 ms
    instrument.receive("#BMSMBSv*", 480ms); // after a paused one at 450: the rhythm stays
    EXPECT_EQ(instrument.loggingState(), LoggingState::Running);
    EXPECT_EQ(instrument.nextEvent(500ms), 550ms);
    instrument.receive("#BM?MES*", 600ms); // after 550
    EXPECT_EQ(instrument.loggingState(), LoggingState::Stopped);
    ASSERT_EQ(instrument.memory().records.size(), 5u);
    EXPECT_EQ(instrument.memory().records[3].pauseFlag, 1);

    instrument.read(1000000, 650ms);
    instrument.receive("#BM?MBR*", 700ms);
    EXPECT_EQ(instrument.read(1000000, 2000ms).size(), 1024u + 5 * 64);
    instrument.receive("#BMSEEM*", 2000ms);
    EXPECT_TRUE(instrument.memory().records.empty());
    EXPECT_EQ(instrument.read(1000, 2049ms), "");
    EXPECT_EQ(instrument.read(1000, 2100ms), "#BM EEM=OK*\r\n");

    // The date set stays when the time is set after it.
    instrument.receive("#BMSCLD 24.12.21*#BMSCLT 18.30.00*", 3000ms);
    EXPECT_EQ(instrument.read(1000, 3100ms), "#BM CLD=24.12.21*\r\n#BM CLT=18.30.00;24.12.21*\r\n");
    EXPECT_EQ(instrument.measurementAt(4000ms).clock.second, 1);
}
