#pragma once

// The command side of the simulated instrument: it cuts "#BM...*" frames out of what the
// program writes, records each one, and runs the handler its code picks from a table.
// Unknown commands are recorded and ignored, as the instrument does: an answer echoed
// back by a terminal must not start a loop.

#include "SerialLine.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrova::sim {

class SimulatedInstrument;

class InstrumentCommands {
public:
    // Acts on `instrument`, which owns this and outlives it.
    explicit InstrumentCommands(SimulatedInstrument& instrument);
    InstrumentCommands(const InstrumentCommands&) = delete;
    InstrumentCommands& operator=(const InstrumentCommands&) = delete;

    // Bytes the program wrote at `now`. Commands may arrive in pieces; bytes outside a
    // "#BM...*" frame are ignored.
    void receive(std::string_view bytes, SimTime now);
    // Every command recognised so far ("#BM?IDNF*"), in order.
    const std::vector<std::string>& received() const { return received_; }

private:
    // `argument` is what follows the code (the clock commands' "dd.MM.yy").
    using Handler = void (InstrumentCommands::*)(std::string_view argument, SimTime now);
    struct Entry {
        std::string_view code;
        bool takesArgument; // the code is a prefix, the rest is the argument
        Handler handler;
    };
    static const Entry table[];

    void handle(const std::string& command, SimTime now);
    void answer(const std::string& text, SimTime readyAt);

    void switchWifiOff(std::string_view, SimTime now);
    void switchWifiOn(std::string_view, SimTime now);
    void reportSwitch(std::string_view, SimTime now);
    void reportWifi(std::string_view, SimTime now);
    void pollMeasurement(std::string_view, SimTime now);
    void identify(std::string_view, SimTime now);
    void describeProbe(std::string_view, SimTime now);
    void startLogging(std::string_view, SimTime now);
    void pauseLogging(std::string_view, SimTime now);
    void eraseRecords(std::string_view, SimTime now);
    void confirmErase(std::string_view, SimTime now);
    void setDate(std::string_view date, SimTime now);
    void setTime(std::string_view time, SimTime now);
    void sendMemory(std::string_view, SimTime now);

    SimulatedInstrument& instrument_;
    std::string input_;
    std::vector<std::string> received_;
    bool wifiOn_ = true;
    long probeQueries_ = 0;
};

} // namespace kestrova::sim
