#include "RecordingStatus.h"

#include <algorithm>

namespace kestrova {

void RecordingStatus::start(long long nowMs) {
    recordedMs_ = 0;
    blocks_ = unpositioned_ = 0;
    intervalCount_ = nextInterval_ = 0;
    state_ = RecordingState::Recording;
    stretchBegan_ = dataSince_ = nowMs;
    lastBlock_ = -1;
}

void RecordingStatus::pause(long long nowMs) {
    if (state_ != RecordingState::Recording)
        return;
    recordedMs_ += stretchEnd(nowMs) - stretchBegan_;
    state_ = RecordingState::Paused;
}

void RecordingStatus::resume(long long nowMs) {
    if (state_ != RecordingState::Paused)
        return;
    state_ = RecordingState::Recording;
    stretchBegan_ = dataSince_ = nowMs;
    // The pause is no interval between blocks.
    lastBlock_ = -1;
}

void RecordingStatus::stop(long long nowMs) {
    if (state_ == RecordingState::Recording)
        recordedMs_ += stretchEnd(nowMs) - stretchBegan_;
    state_ = RecordingState::Stopped;
}

void RecordingStatus::block(long long nowMs, bool positioned) {
    if (state_ != RecordingState::Recording)
        return;
    ++blocks_;
    unpositioned_ += !positioned;
    if (lostAt(nowMs)) {
        // Data again after a loss: the recording's time goes on from here, and the gap is
        // no interval between blocks.
        recordedMs_ += dataSince_ - stretchBegan_;
        stretchBegan_ = nowMs;
        lastBlock_ = -1;
    }
    if (lastBlock_ >= 0 && nowMs - lastBlock_ >= burstIntervalMs) {
        intervals_[nextInterval_] = nowMs - lastBlock_;
        nextInterval_ = (nextInterval_ + 1) % intervals_.size();
        intervalCount_ = std::min(intervalCount_ + 1, intervals_.size());
    }
    lastBlock_ = dataSince_ = nowMs;
}

long long RecordingStatus::periodMs() const {
    if (intervalCount_ == 0)
        return nominalPeriodMs;
    // The median: a burst of blocks held back and then read at once does not shorten it.
    std::array<long long, 9> sorted = intervals_;
    const auto end = sorted.begin() + static_cast<std::ptrdiff_t>(intervalCount_);
    const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(intervalCount_ / 2);
    std::nth_element(sorted.begin(), middle, end);
    return std::max(*middle, 1LL);
}

bool RecordingStatus::lostAt(long long nowMs) const {
    return state_ == RecordingState::Recording && nowMs - dataSince_ > lostAfterMs;
}

long long RecordingStatus::stretchEnd(long long nowMs) const {
    return lostAt(nowMs) ? std::max(dataSince_, stretchBegan_) : nowMs;
}

RecordingStatus::Snapshot RecordingStatus::at(long long nowMs) const {
    Snapshot s;
    s.state = state_;
    s.blocks = blocks_;
    s.unpositioned = unpositioned_;
    s.elapsedMs = recordedMs_;
    if (state_ == RecordingState::Recording) {
        s.elapsedMs += stretchEnd(nowMs) - stretchBegan_;
        s.sinceDataMs = std::max(nowMs - dataSince_, 0LL);
        s.stalled = s.sinceDataMs > stalledPeriods * periodMs();
        s.lost = lostAt(nowMs);
    }
    return s;
}

} // namespace kestrova
