#include "GpsLamp.h"

#include "InstrumentSession.h"

#include <QPushButton>
#include <QTimer>

namespace kestrova {

namespace {

const QString lampOffStyle = QStringLiteral("background-color: #f0f0f0");

} // namespace

GpsLamp::GpsLamp(QPushButton& lamp, const InstrumentSession& session, QObject* parent)
    : QObject(parent), lamp_(lamp), session_(session), litStyle_(lampOffStyle) {
    colourTimer_ = new QTimer(this);
    colourTimer_->setInterval(1000);
    connect(colourTimer_, &QTimer::timeout, this, &GpsLamp::slotLedTimer_1s);
    blinkTimer_ = new QTimer(this);
    blinkTimer_->setInterval(300);
    connect(blinkTimer_, &QTimer::timeout, this, &GpsLamp::slotLedTimer_03s);
}

void GpsLamp::start() {
    colourTimer_->start(1000);
    blinkTimer_->start(300);
}

void GpsLamp::stop() {
    colourTimer_->stop();
    blinkTimer_->stop();
}

void GpsLamp::off() {
    lamp_.setStyleSheet(lampOffStyle);
    lit_ = false;
}

void GpsLamp::slotLedTimer_1s() {
    switch (state_) {
    case GpsClass::FixSentence:
        litStyle_ = QStringLiteral("background-color: green");
        break;
    case GpsClass::NoSentence:
        litStyle_ = lampOffStyle;
        break;
    case GpsClass::NoFix:
        litStyle_ = QStringLiteral("background-color: red");
        break;
    }
    state_ = GpsClass::NoFix;
}

void GpsLamp::slotLedTimer_03s() {
    QTimer::singleShot(150, this, &GpsLamp::updateLed);
}

void GpsLamp::updateLed() {
    // A blink scheduled before Stop or Disconnect may come after them: the lamp stays off.
    if (session_.state() == AcquisitionState::Stopped || !session_.connected()) {
        off();
        return;
    }
    if (lit_) {
        off();
    } else {
        lamp_.setStyleSheet(litStyle_);
        lit_ = true;
    }
    session_.clock().processEvents();
}

} // namespace kestrova
