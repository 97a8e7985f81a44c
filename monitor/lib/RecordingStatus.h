#pragma once

// What the monitoring window's status strip says of the recording: whether it records, for
// how long (pauses not counted), how many blocks came, and whether they stopped coming.
// Times are a monotonic clock's milliseconds, given by the caller.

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

    // A new recording: time and count start from zero.
    void start(long long nowMs);
    void pause(long long nowMs);
    void resume(long long nowMs);
    void stop(long long nowMs);
    void block(long long nowMs);

    struct Snapshot {
        RecordingState state = RecordingState::Stopped;
        long long elapsedMs = 0; // of this recording, or of the last one once stopped
        long long blocks = 0;    // likewise
        // Since the last block, or since recording (re)started when none came since; only
        // while recording, else -1.
        long long sinceDataMs = -1;
        bool stalled = false; // recording, and sinceDataMs beyond stalledPeriods periods
    };
    Snapshot at(long long nowMs) const;
    RecordingState state() const { return state_; }
    // The usual time between two blocks: the median of the last few intervals.
    long long periodMs() const;

private:
    RecordingState state_ = RecordingState::Stopped;
    long long recordedMs_ = 0;   // closed stretches of recording
    long long stretchBegan_ = 0; // while recording
    long long blocks_ = 0;
    long long dataSince_ = 0;  // last block, or when recording (re)started
    long long lastBlock_ = -1; // of the current stretch; -1: none yet
    std::array<long long, 9> intervals_{};
    std::size_t intervalCount_ = 0, nextInterval_ = 0;
};

} // namespace kestrova
