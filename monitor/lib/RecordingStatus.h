#pragma once

// What the monitoring window's status strip says of the recording: whether it records, for
// how long (pauses and lost stretches not counted), how many blocks came and how many of
// them had no position, and whether they stopped coming. Times are a monotonic clock's
// milliseconds, given by the caller.

#include <array>
#include <cstddef>

namespace kestrova {

enum class RecordingState { Stopped, Recording, Paused };

class RecordingStatus {
public:
    // Blocks missing for more than this many block periods while recording: no data.
    static constexpr long long stalledPeriods = 3;
    // The instrument sends a block a second; the period is measured once blocks come.
    static constexpr long long nominalPeriodMs = 1000;
    // Blocks closer together than this were read together (held back by the link or by a
    // busy window): no period between them.
    static constexpr long long burstIntervalMs = 50;
    // Blocks missing for longer than this while recording: the data is lost (a pulled
    // cable, an instrument switched off). The recording's time stops at the last block
    // and goes on with the next one. The window sets it from its timings.
    long long lostAfterMs = 5000;

    // A new recording: time and count start from zero.
    void start(long long nowMs);
    void pause(long long nowMs);
    void resume(long long nowMs);
    void stop(long long nowMs);
    // A block while recording; `positioned`: it had a valid fix.
    void block(long long nowMs, bool positioned = true);

    struct Snapshot {
        RecordingState state = RecordingState::Stopped;
        long long elapsedMs = 0;    // of this recording, or of the last one once stopped
        long long blocks = 0;       // likewise
        long long unpositioned = 0; // of those blocks, the ones without a valid fix
        // Since the last block, or since recording (re)started when none came since; only
        // while recording, else -1.
        long long sinceDataMs = -1;
        bool stalled = false; // recording, and sinceDataMs beyond stalledPeriods periods
        bool lost = false;    // recording, and sinceDataMs beyond lostAfterMs
    };
    Snapshot at(long long nowMs) const;
    RecordingState state() const { return state_; }
    // The usual time between two blocks: the median of the last few intervals.
    long long periodMs() const;

private:
    bool lostAt(long long nowMs) const;
    // Where the current stretch of recording ends at `nowMs`: at the last block once lost.
    long long stretchEnd(long long nowMs) const;

    RecordingState state_ = RecordingState::Stopped;
    long long recordedMs_ = 0;   // closed stretches of recording
    long long stretchBegan_ = 0; // while recording
    long long blocks_ = 0;
    long long unpositioned_ = 0;
    long long dataSince_ = 0;  // last block, or when recording (re)started
    long long lastBlock_ = -1; // of the current stretch; -1: none yet
    std::array<long long, 9> intervals_{};
    std::size_t intervalCount_ = 0, nextInterval_ = 0;
};

} // namespace kestrova
