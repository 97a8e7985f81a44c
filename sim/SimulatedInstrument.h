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
//
// The parts: InstrumentCommands reads and answers the commands, SerialLine carries the
// bytes with the line faults, MeasurementEncoder writes blocks and memory records. This
// class holds the drive, the clocks, the probe, the stream and the memory, and reports
// what it does to an InstrumentObserver; it writes no files.

#include "CivilTime.h"
#include "InstrumentCommands.h"
#include "InstrumentObserver.h"
#include "Measurement.h"
#include "MeasurementEncoder.h"
#include "MemoryImage.h"
#include "Route.h"
#include "SerialLine.h"
#include "SimulatorOptions.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::sim {

enum class LoggingState {
    Stopped,
    Running, // a block per period, a memory record per period
    Paused,  // "PAUSED" blocks, a pause record per period
};

class SimulatedInstrument {
public:
    explicit SimulatedInstrument(SimulatorOptions options, SimTime powerOn = SimTime{0});
    SimulatedInstrument(const SimulatedInstrument&) = delete;
    SimulatedInstrument& operator=(const SimulatedInstrument&) = delete;

    // Told of every command received and every block sent from now on; null for none. Not
    // owned: it must outlive the instrument or be unset first.
    void setObserver(InstrumentObserver* observer) { observer_ = observer; }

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
    // The converter is plugged in again at `now` (the unplug fault's too). The instrument
    // went on with its drive meanwhile: its memory holds those records, but the blocks it
    // sent then never reached the line.
    void replug(SimTime now);
    // Nothing is on its way over the line (blocks waiting for a burst included) and
    // nothing arrived is left unread.
    bool quiet(SimTime now);

    // What the program sent, one entry per recognised command ("#BM?IDNF*"), in order.
    const std::vector<std::string>& commands() const { return commands_.received(); }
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
    // The commands act on the instrument through the private members below.
    friend class InstrumentCommands;

    void advance(SimTime now);
    void emitBlock(SimTime due);
    void reportCommand(const std::string& command);

    void startStream(SimTime now);
    void pauseStream();
    void stopStream();
    void setProbe(const std::string& model, const std::string& calibrationDate);
    const std::string& calibrationDate() const { return calibrationDate_; }
    int bandCount() const;
    std::int64_t utcAt(SimTime t) const;
    std::int64_t clockAt(SimTime t) const;
    // The clock reads `clockMillis` at `now` and runs on from there.
    void setClock(std::int64_t clockMillis, SimTime now);
    double noise(std::uint64_t key, SimTime t) const;

    SimulatorOptions options_;
    Route route_;
    SimTime powerOn_;
    SimTime lastNow_;
    MeasurementEncoder encoder_;
    SerialLine line_;
    InstrumentCommands commands_;
    InstrumentObserver* observer_ = nullptr;

    std::string probeModel_;
    std::string calibrationDate_;
    std::int64_t clockOffsetMillis_;
    LoggingState logging_ = LoggingState::Stopped;
    SimTime nextBlockAt_{0};
    bool streamHeld_ = false;
    std::optional<SimTime> unpluggedAt_;
    bool replugged_ = false; // the unplug fault no longer applies
    MemoryImage memory_;
};

} // namespace kestrova::sim
