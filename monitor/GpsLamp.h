#pragma once

#include "LiveBlock.h"

#include <QObject>
#include <QString>

class QPushButton;
class QTimer;

namespace kestrova {

class InstrumentSession;

// The GPS lamp: it blinks while the reading loop runs, green for blocks with a fix, red for
// blocks without one, dark without any GPS sentence. A tick each second takes the colour of
// the blocks since the last one; a tick every 0.3 s schedules the blink.
class GpsLamp : public QObject {
    Q_OBJECT

public:
    GpsLamp(QPushButton& lamp, const InstrumentSession& session, QObject* parent = nullptr);

    // The GPS class of the last block; the colour tick takes it, and starts over without a fix.
    GpsClass state() const { return state_; }
    void show(GpsClass state) { state_ = state; }
    // The blinking, while the reading loop runs.
    void start();
    void stop();
    void off();

public slots:
    // The colour tick.
    void slotLedTimer_1s();
    // The blink tick: the blink itself comes 150 ms later.
    void slotLedTimer_03s();
    // The lamp lit in its colour, or dark, in turn.
    void updateLed();

private:
    QPushButton& lamp_;
    const InstrumentSession& session_;
    QTimer* colourTimer_ = nullptr;
    QTimer* blinkTimer_ = nullptr;
    QString litStyle_;
    GpsClass state_ = GpsClass::NoFix;
    bool lit_ = false;
};

} // namespace kestrova
