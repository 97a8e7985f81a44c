#pragma once

#include "BenchClock.h"

#include <QObject>

#include <cstddef>
#include <string>
#include <vector>

class QEvent;
class QLabel;

namespace kestrova::bench {

// Paints of a label whose text changed since its previous paint: the moment a new value
// reaches the screen.
class PaintWatch : public QObject {
public:
    struct Shown {
        Clock::time_point at;
        std::string text;
    };
    // keep: record every change (latency); otherwise only count them, so the bench's own
    // memory stays flat in the long runs.
    PaintWatch(QLabel* label, bool keep);
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::vector<Shown> shown;
    std::size_t count = 0;

private:
    QLabel* label_;
    bool keep_;
    std::string last_;
};

} // namespace kestrova::bench
