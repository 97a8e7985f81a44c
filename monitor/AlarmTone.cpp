#include "AlarmTone.h"

#include <QApplication>
#include <QBuffer>
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>
#else
#include <QAudioDeviceInfo>
#include <QAudioOutput>
#endif

#include <cmath>
#include <cstdint>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace kestrova {

namespace {
constexpr int sampleRate = 22050;
}

AlarmTone::AlarmTone(bool windows10, QObject* parent)
    : QObject(parent), toolkitBeep([] { QApplication::beep(); }) {
#if defined(Q_OS_WIN)
    if (windows10) {
        route_ = Route::SystemTone;
        return;
    }
#else
    Q_UNUSED(windows10);
#endif
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 samples are always PCM in the machine's byte order: little-endian here, as
    // toneSamples writes them.
    format.setSampleFormat(QAudioFormat::Int16);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
#else
    format.setSampleSize(16);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
#endif
    if (device.isNull() || !device.isFormatSupported(format))
        return;
    samples_ = toneSamples(sampleRate);
    output_ = std::make_unique<Output>(device, format);
    buffer_ = std::make_unique<QBuffer>(&samples_);
    route_ = Route::AudioOutput;
}

AlarmTone::~AlarmTone() {
    if (output_)
        output_->stop();
}

QByteArray AlarmTone::toneSamples(int rate) {
    const int count = rate * durationMs / 1000;
    const int fade = rate / 200; // 5 ms
    QByteArray pcm(count * 2, '\0');
    for (int i = 0; i < count; ++i) {
        double amplitude = 0.6;
        if (i < fade)
            amplitude *= double(i) / fade;
        else if (i > count - fade)
            amplitude *= double(count - i) / fade;
        const auto v = static_cast<std::int16_t>(
            std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * frequencyHz * i / rate)));
        pcm[2 * i] = static_cast<char>(v & 0xff);
        pcm[2 * i + 1] = static_cast<char>((v >> 8) & 0xff);
    }
    return pcm;
}

void AlarmTone::play() {
    switch (route_) {
    case Route::SystemTone:
#if defined(Q_OS_WIN)
        Beep(frequencyHz, durationMs); // blocks for the tone's length only
#endif
        break;
    case Route::AudioOutput:
        // Played asynchronously; a tone still sounding is restarted.
        output_->stop();
        buffer_->close();
        buffer_->open(QIODevice::ReadOnly);
        output_->start(buffer_.get());
        break;
    case Route::ToolkitBeep:
        toolkitBeep();
        break;
    }
}

} // namespace kestrova
