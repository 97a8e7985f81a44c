// The program's command table against the simulated instrument, which keeps its own texts
// as the other side of the line does: a command the two sides spell differently, or an
// answer tag the program waits for and the instrument does not send, fails here.

#include "InstrumentProtocol.h"
#include "SimulatedInstrument.h"

#include <gtest/gtest.h>

#include <string>

using namespace kestrova;
using namespace kestrova::sim;
using namespace std::chrono_literals;

namespace {

// A value the instrument takes, for a command that takes one.
std::string valueFor(const InstrumentCommand& command) {
    if (std::string(command.text) == protocol::setDate.text)
        return "06.03.20";
    if (std::string(command.text) == protocol::setTime.text)
        return "10.00.00";
    ADD_FAILURE() << "no value known for " << command.text;
    return {};
}

bool startsWith(const std::string& text, const std::string& head) {
    return text.rfind(head, 0) == 0;
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

TEST(InstrumentProtocol, TheSimulatedInstrumentAnswersEveryCommand) {
    for (const InstrumentCommand& command : protocol::everyCommand) {
        SCOPED_TRACE(command.text);
        SimulatorOptions o;
        o.blockPeriod = 100ms;
        o.eraseTime = 50ms;
        SimulatedInstrument instrument{o};
        // A stream to pause, and a memory to read.
        const bool afterRecording = command.reply == CommandReply::PausesStream ||
                                    command.reply == CommandReply::MemoryImage;
        SimTime now = 0ms;
        if (afterRecording) {
            instrument.receive(protocol::startLogging.text, now);
            now = 450ms;
            if (command.reply == CommandReply::MemoryImage)
                instrument.receive(protocol::measurement.text, now);
            now = 1000ms;
            instrument.read(instrument.pending(now), now);
            ASSERT_FALSE(instrument.memory().records.empty());
        }
        // Written as the program writes it: a value in its own pieces.
        std::string written = command.text;
        instrument.receive(command.text, now);
        if (command.takesValue) {
            const std::string value = valueFor(command);
            instrument.receive(value, now);
            instrument.receive(protocol::commandEnd, now);
            written += value + protocol::commandEnd;
        }
        ASSERT_FALSE(instrument.commands().empty());
        EXPECT_EQ(instrument.commands().back(), written);

        now += 2000ms;
        const std::string reply = instrument.read(instrument.pending(now), now);
        switch (command.reply) {
        case CommandReply::Answer:
            EXPECT_STRNE(command.answerTag, "");
            EXPECT_TRUE(startsWith(reply, command.answerTag)) << reply;
            EXPECT_EQ(reply.find("*\r\n"), reply.size() - 3) << "one frame: " << reply;
            break;
        case CommandReply::StartsStream:
            EXPECT_EQ(instrument.loggingState(), LoggingState::Running);
            EXPECT_NE(reply.find("MES="), std::string::npos) << reply;
            break;
        case CommandReply::PausesStream:
            EXPECT_EQ(instrument.loggingState(), LoggingState::Paused);
            // Blocks on their way when the command came, then paused ones.
            EXPECT_TRUE(endsWith(reply, "PAUSED\r\n*\r\n")) << reply;
            break;
        case CommandReply::MemoryImage:
            EXPECT_EQ(reply, instrument.memory().bytes());
            break;
        }
    }
}

// The answers the program tells apart are the ones the instrument gives.
TEST(InstrumentProtocol, TheAnswersTheProgramLooksForAreTheInstrumentsOwn) {
    SimulatorOptions o;
    o.eraseTime = 50ms;
    SimulatedInstrument instrument{o};
    const auto answerTo = [&instrument](const InstrumentCommand& command, SimTime at) {
        instrument.receive(command.text, at);
        return instrument.read(1000, at + 1000ms);
    };
    EXPECT_EQ(answerTo(protocol::wifiOff, 0ms), std::string(protocol::wifiIsOff) + "\r\n");
    EXPECT_EQ(answerTo(protocol::wifiState, 2000ms), std::string(protocol::wifiIsOff) + "\r\n");
    EXPECT_NE(answerTo(protocol::identity, 4000ms).find(protocol::identityField),
              std::string::npos);
    EXPECT_NE(answerTo(protocol::eraseMemory, 6000ms).find(protocol::eraseDone), std::string::npos);
    EXPECT_NE(answerTo(protocol::confirmErase, 8000ms).find(protocol::eraseConfirmed),
              std::string::npos);
}
