#pragma once

// A model of the ZMR-Q470-00 field monitor as the program sees it over its serial link:
// it answers the "#BM...*" commands, streams one measurement block per period after the
// start command while a vehicle drives along a route, logs 64-byte records into its
// memory and sends that memory raw on the memory read command.
//
// Time is explicit: the front ends (the D2XX-compatible library, the pseudo-terminal
// server, the tests) pass in their clock's reading, in milliseconds of any steady clock.
// Answers are queued with the time at which they would have crossed the serial line, so
// nothing becomes readable inside receive(); blocks are produced as time advances.
// Everything random comes from the seed, so the same options and the same calls always
// give the same bytes.

#include "CivilTime.h"
#include "MemoryImage.h"
#include "Route.h"
#include "SimulatorOptions.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::sim {

using SimTime = std::chrono::milliseconds;

// One measurement as the instrument takes it, in the integer steps it writes them in; a
// block and a memory record are both made from it.
struct Measurement {
    int bandCount = 4;                 // value fields filled; the others are left empty
    std::array<long, 4> values{};      // hundredths of the unit, wideband first
    std::string unit;                  // as the probe reports it
    long battery = 0;                  // hundredths of a volt
    std::int64_t latitudeUnits = 0;    // 0.0001 minute, negative south
    std::int64_t longitudeUnits = 0;   // 0.0001 minute, negative west
    long speedKnots = 0;               // hundredths of a knot
    long course = 0;                   // tenths of a degree
    std::array<int, 3> acceleration{}; // raw counts, 590 per g
    long temperature = 0;              // tenths of a degree Celsius
    long humidity = 0;                 // tenths of a percent
    CivilTime utc;                     // the GPS receiver's time
    CivilTime clock;                   // the instrument's own clock
};

enum class LoggingState {
    Stopped,
    Running, // a block per period, a memory record per period
    Paused,  // "PAUSED" blocks, a pause record per period
};

class SimulatedInstrument {
public:
    explicit SimulatedInstrument(SimulatorOptions options, SimTime powerOn = SimTime{0});

    // Bytes the program wrote at `now`. Commands may arrive in pieces; bytes outside a
    // "#BM...*" frame are ignored. Answers only become readable at a later poll.
    void receive(std::string_view bytes, SimTime now);
    // Number of bytes readable at `now`; blocks due by then are produced first.
    std::size_t pending(SimTime now);
    // Takes up to n of the bytes readable at `now`, in arrival order.
    std::string read(std::size_t n, SimTime now);
    // Empties the receive buffer as of `now`; bytes still on the line arrive later.
    void purgeInput(SimTime now);
    // The next time after `now` at which more bytes become readable or a block is due;
    // none when nothing is scheduled (the instrument is idle or gone).
    std::optional<SimTime> nextEvent(SimTime now) const;
    bool unplugged(SimTime now) const;

    // Controls for tests that must act at a moment of their choosing, whatever the speed
    // of the machine they run on. A held stream makes no block and no memory record until
    // it is let go; it then goes on a period later. Answers are not held.
    void holdStream(bool hold, SimTime now);
    // The converter is pulled out at `now`, as the unplug fault does after its seconds.
    void unplug(SimTime now);
    // Nothing is on its way over the line and nothing arrived is left unread.
    bool quiet(SimTime now);

    // What the program sent, one entry per recognised command ("#BM?IDNF*"), in order.
    const std::vector<std::string>& commands() const { return commands_; }
    LoggingState loggingState() const { return logging_; }
    const MemoryImage& memory() const { return memory_; }
    // The probe mounted now (another one after a probe exchange).
    const std::string& probeModel() const { return probeModel_; }
    const Route& route() const { return route_; }
    const SimulatorOptions& options() const { return options_; }

    // The measurement the instrument takes at t: the vehicle's place on the route, the
    // field there, its own sensors and both clocks.
    Measurement measurementAt(SimTime t) const;
    // Distance driven since power-on, in metres.
    double distanceAt(SimTime t) const;

    // The texts the instrument sends, for a measurement.
    std::string measurementFields(const Measurement& m) const; // "0.38;...;V/m;3.98V"
    std::string blockText(const Measurement& m) const;
    MemoryRecord memoryRecord(const Measurement& m) const;

private:
    struct Chunk {
        SimTime at; // when its last byte has arrived
        std::string bytes;
    };
    enum class FrameKind { Answer, Block, Raw };

    void advance(SimTime now);
    void handleCommand(const std::string& command, SimTime now);
    void answer(const std::string& text, SimTime readyAt);
    void sendFrame(std::string frame, FrameKind kind, SimTime readyAt);
    void putOnLine(std::string bytes, SimTime readyAt);
    void emitBlock(SimTime due);
    void setProbe(const std::string& model, const std::string& calibrationDate);
    std::int64_t utcAt(SimTime t) const;
    std::int64_t clockAt(SimTime t) const;
    int bandCount() const;
    double noise(std::uint64_t key, SimTime t) const;

    SimulatorOptions options_;
    Route route_;
    SimTime powerOn_;
    SimTime lastNow_;
    std::mt19937_64 faultRandom_;

    // Serial line: queued chunks, then the bytes already arrived and not yet read.
    std::deque<Chunk> line_;
    SimTime lineFreeAt_;
    std::string readable_;
    std::size_t readOffset_ = 0;

    std::string input_;
    std::vector<std::string> commands_;
    bool silent_ = false;

    bool wifiOn_ = true;
    long probeQueries_ = 0;
    std::string probeModel_;
    std::string calibrationDate_;
    std::int64_t clockOffsetMillis_;
    LoggingState logging_ = LoggingState::Stopped;
    SimTime nextBlockAt_{0};
    bool streamHeld_ = false;
    std::optional<SimTime> unpluggedAt_;
    MemoryImage memory_;
};

// XOR of the bytes between '$' and '*', as two upper-case hex digits.
std::string nmeaChecksum(std::string_view body);

} // namespace kestrova::sim
