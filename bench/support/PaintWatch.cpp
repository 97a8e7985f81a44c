#include "PaintWatch.h"

#include <QEvent>
#include <QLabel>

namespace kestrova::bench {

PaintWatch::PaintWatch(QLabel* label, bool keep) : label_(label), keep_(keep) {
    label->installEventFilter(this);
    last_ = label->text().toStdString();
}

bool PaintWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == label_ && event->type() == QEvent::Paint) {
        std::string text = label_->text().toStdString();
        if (text != last_) {
            if (keep_)
                shown.push_back({Clock::now(), text});
            ++count;
            last_ = std::move(text);
        }
    }
    return false;
}

} // namespace kestrova::bench
