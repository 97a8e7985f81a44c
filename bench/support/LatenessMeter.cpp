#include "LatenessMeter.h"

#include <algorithm>
#include <cmath>

namespace kestrova::bench {

LatenessMeter::LatenessMeter() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

void LatenessMeter::start() {
    last_ = Clock::now();
    timer_.start();
}

double LatenessMeter::takeWindowMax() {
    const double m = windowMax_;
    windowMax_ = 0;
    return m;
}

double LatenessMeter::percentile(double p) const {
    const long rank = std::max(1L, static_cast<long>(std::ceil(p * ticks_)));
    long seen = 0;
    for (std::size_t i = 0; i < bins_.size(); ++i) {
        seen += bins_[i];
        if (seen >= rank)
            return i + 1 == bins_.size() ? max_ : static_cast<double>(i + 1);
    }
    return max_;
}

long LatenessMeter::over(int ms) const {
    long n = 0;
    for (std::size_t i = static_cast<std::size_t>(ms); i < bins_.size(); ++i)
        n += bins_[i];
    return n;
}

void LatenessMeter::tick() {
    const Clock::time_point now = Clock::now();
    const double late = std::max(0.0, milliseconds(now - last_) - intervalMs);
    last_ = now;
    ++ticks_;
    ++bins_[std::min(bins_.size() - 1, static_cast<std::size_t>(late))];
    max_ = std::max(max_, late);
    windowMax_ = std::max(windowMax_, late);
}

} // namespace kestrova::bench
