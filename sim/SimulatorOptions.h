#pragma once

// What the simulated ZMR-Q470-00 is and which faults it shows. The same option names serve
// the command line of q470-sim ("--name=value") and the environment of the D2XX-compatible
// library ("KESTROVA_SIM_NAME=value", dashes as underscores).

#include "Route.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::sim {

// The switchable failure modes. Each changes one thing the program sees; where a fault
// takes a number, it is its FaultSetting::parameter. faultTable() has one row for each,
// in this order.
enum class Fault {
    SplitFrames,          // every frame reaches the port in two to four chunks, ms apart
    NulInChunk,           // a NUL byte halfway through every frame: the program drops what
                          // follows it in the same read
    NulInBlocks,          // the same inside every measurement block only: answers arrive whole
    GarbageBetweenFrames, // line noise (never '#', '*', CR, LF or NUL) before every frame
    BurstBlocks,          // N: blocks are held back and reach the line N at a time
    SilentAfter,          // N: answers the first N commands, then sends nothing at all
    AnswersWithoutHash,   // answers lack their leading '#', so a frame start is never seen
    PausedBeforeAnswer,   // a "PAUSED" CR LF "*" CR LF line comes just before every answer
    VoidFixes,            // fix sentences report status V with empty position fields
    GsaSentence,          // blocks carry a $GPGSA sentence after the fix sentence
    NoGpsSentence,        // blocks carry no GPS sentence at all
    LowBattery,           // the battery reads 3.44, 3.46 and 3.47 V in turn
    ProbeExchange,        // N: from the (N+1)-th probe query on, another probe is mounted
    WifiStaysOn,          // the wifi module ignores the switch-off
    RefusedErase,         // 1 or 2: that erase step answers an error
    WrongClockEcho,       // the time echo is one second behind the time just set
    Unplug,               // N: the device disappears N seconds after power-on
};
constexpr std::size_t faultCount = static_cast<std::size_t>(Fault::Unplug) + 1;

// One fault as an option: the option parser, the help and faultName() are all made from
// these rows.
struct FaultOption {
    Fault fault;
    const char* name;  // the option, "split-frames"
    const char* value; // placeholder of its number in the help ("N"); empty for a switch
    long low;          // the number's range; unused for a switch
    long high;
    const char* help; // what the program sees, as sim/README.md's table of faults says it
};

// Every fault, in the order of the enumeration.
const std::array<FaultOption, faultCount>& faultTable();
// The option that switches the fault ("split-frames", ...).
const char* faultName(Fault fault);

struct FaultSetting {
    bool on = false;
    long parameter = 0;
};

struct SimulatorOptions {
    // Identity answer.
    std::string instrumentModel = "ZMR-Q470-00";
    std::string firmwareVersion = "1.86";
    std::string firmwareDate = "14/01/20";
    std::string serialNumber = "241Q0417";
    // Probe answer, blocks and memory header. The fourth character of the model is its
    // band count.
    std::string probeModel = "EZ-4K-72";
    std::string calibrationDate = "12/11/19";
    std::string unit = "V/m";

    std::chrono::milliseconds blockPeriod{1000};
    std::vector<GeoPoint> route = defaultRoute();
    double speed = 9.0; // mean, metres per second; the actual speed swings by half of it
    // The wideband value sweeps between these along the route, so any alarm limit in
    // between is crossed now and then; each band carries a share of it (a sixth to three
    // quarters) that changes along the route.
    double fieldMin = 0.30;
    double fieldMax = 8.00;
    // UTC at power-on, in milliseconds since 1970 (05/03/20 09:07:00 unless set).
    std::int64_t gpsStart = 1583399220000;
    // The instrument's clock runs this far ahead of UTC until it is set.
    std::int64_t clockOffsetSeconds = 3600;
    std::chrono::milliseconds eraseTime{2000};
    std::uint64_t seed = 470;
    // The test logs a front end keeps (TestLogFiles); empty: none. The command log gets
    // every command received, one a line; the block log every block sent as composed,
    // before any line fault, so a test can tell what the program should have received.
    std::string commandLog;
    std::string blockLog;

    std::array<FaultSetting, faultCount> faults{};

    bool has(Fault f) const { return faults[static_cast<std::size_t>(f)].on; }
    long parameter(Fault f) const { return faults[static_cast<std::size_t>(f)].parameter; }
    SimulatorOptions& enable(Fault f, long parameter = 0) {
        faults[static_cast<std::size_t>(f)] = {true, parameter};
        return *this;
    }
};

// One entry of the option table.
struct OptionSpec {
    const char* name;  // "--name" on the command line
    const char* value; // placeholder shown in the help; empty for an on/off switch
    std::string help;
    // Sets the option from its text; false with a reason when the text does not fit.
    std::function<bool(SimulatorOptions& options, std::string_view text, std::string& error)> apply;
};

const std::vector<OptionSpec>& optionTable();
// "KESTROVA_SIM_" + the name in upper case with '_' for '-'.
std::string environmentName(const OptionSpec& option);
// The option table as help text, one option per line (or two for long ones).
std::string optionsHelp(bool environmentNames);

struct ParsedOptions {
    SimulatorOptions options;
    std::vector<std::string> errors; // one message per rejected option; the rest still apply
    bool help = false;               // "--help" or "-h" was given
};

// What q470-sim refuses before it serves, beyond each option's own check: a probe model
// not shaped as the instrument names its probes (two capital letters, '-', the band count
// 1 to 4, 'K', '-', two digits: "EZ-4K-72"), a unit other than 1 to 8 ASCII letters,
// digits and '/' (the probes' own: V/m, A/m, mT, kV/m, uT), a firmware or calibration date
// that is no date "dd/MM/yy", and field-min above field-max. One message a refusal, in the
// parsers' form ("--probe=EZ: expects ..."). The library takes its environment as it
// stands, so a program test can make it answer what an unknown or damaged instrument would.
std::vector<std::string> servingProblems(const SimulatorOptions& options);

// Reads every option of the table through lookup (getenv, or a map in a test); an unset
// or empty variable leaves the default.
ParsedOptions optionsFromEnvironment(const std::function<const char*(const char*)>& lookup);
// "--name=value" or "--name value"; a switch alone, or "--name=1"/"--name=0".
ParsedOptions optionsFromArguments(const std::vector<std::string>& arguments);

} // namespace kestrova::sim
