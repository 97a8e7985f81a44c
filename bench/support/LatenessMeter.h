#pragma once

#include "BenchClock.h"

#include <QObject>
#include <QTimer>

#include <array>

namespace kestrova::bench {

// How late a 100 ms timer fires: the longest the event loop stayed away. Fixed storage
// (1 ms bins), so the measurement adds nothing to the memory it runs beside.
class LatenessMeter : public QObject {
public:
    static constexpr int intervalMs = 100;

    LatenessMeter();
    void start();
    void stop() { timer_.stop(); }
    // The longest lateness since the previous call.
    double takeWindowMax();
    double max() const { return max_; }
    long ticks() const { return ticks_; }
    // Upper edge of the bin holding the p-th tick (nearest rank).
    double percentile(double p) const;
    long over(int ms) const;

private:
    void tick();

    QTimer timer_;
    Clock::time_point last_;
    std::array<long, 10001> bins_{}; // 0..9999 ms, then 10 s and more
    long ticks_ = 0;
    double max_ = 0, windowMax_ = 0;
};

} // namespace kestrova::bench
