#pragma once

// The instrument's serial line to the program at 115200 baud, with the faults a line and
// a converter bring: frames split into pieces, a NUL byte inside a frame, noise before a
// frame, answers that lost their '#', blocks held back and delivered in bursts, and an
// instrument that has fallen silent.
//
// A frame is queued with the time its last byte arrives, behind whatever is already on
// the way, and becomes readable once that time has come. Everything random comes from
// the seed it is given.

#include "SimulatorOptions.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace kestrova::sim {

using SimTime = std::chrono::milliseconds;

class SerialLine {
public:
    enum class FrameKind {
        Answer, // an answer to a command ("#BM ...*" CR LF)
        Block,  // a block of the measurement stream
        Raw,    // the memory read: binary, sent in pieces, no frame faults
    };

    // Takes the line faults from `options`; `seed` drives their random choices.
    SerialLine(const SimulatorOptions& options, std::uint64_t seed, SimTime start);

    // Puts a frame on the line as of `readyAt`. Nothing is sent once the line is silent.
    void send(std::string frame, FrameKind kind, SimTime readyAt);
    // From now on nothing more is sent; blocks held for a burst go out at `now` first,
    // since they had already left the instrument.
    void fallSilent(SimTime now);
    bool silent() const { return silent_; }

    // Makes the chunks that have arrived by `now` readable.
    void deliver(SimTime now);
    // Bytes arrived and not yet read.
    std::size_t readable() const { return readable_.size() - readOffset_; }
    // Takes up to n of the readable bytes, in arrival order.
    std::string read(std::size_t n);
    // Drops the readable bytes; those still on the line arrive later.
    void dropArrived();
    // When the next chunk arrives; none when nothing is on the line.
    std::optional<SimTime> nextArrival() const;
    // Nothing on the line and no block held back for a burst.
    bool idle() const { return chunks_.empty() && heldBlocks_.empty(); }

private:
    struct Chunk {
        SimTime at; // when its last byte has arrived
        std::string bytes;
    };

    void transmit(std::string frame, FrameKind kind, SimTime readyAt);
    void releaseHeldBlocks(SimTime readyAt);
    void putOnLine(std::string bytes, SimTime readyAt);

    bool splitFrames_;
    bool nulInFrames_;
    bool nulInBlocks_;
    bool garbage_;
    bool answersWithoutHash_;
    std::size_t burstSize_; // 0: every block goes out when composed
    std::mt19937_64 random_;

    std::deque<Chunk> chunks_;
    SimTime freeAt_; // when the line has carried everything queued so far
    std::string readable_;
    std::size_t readOffset_ = 0;
    std::vector<std::string> heldBlocks_;
    bool silent_ = false;
};

} // namespace kestrova::sim
