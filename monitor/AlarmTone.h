#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
class QAudioSink;
#else
class QAudioOutput;
#endif
class QBuffer;

namespace kestrova {

// The alarm: a 1000 Hz tone of 100 ms. On Windows 10 the system's tone generator plays
// it (as the instrument's users know it); elsewhere a generated tone goes to the default
// audio output, because the desktop's own beep is often silent and a driver must hear
// the alarm. Without any audio output the toolkit's beep is the last resort. Playing
// never blocks the window for longer than the tone lasts.
class AlarmTone : public QObject {
    Q_OBJECT

public:
    static constexpr int frequencyHz = 1000;
    static constexpr int durationMs = 100;

    explicit AlarmTone(bool windows10, QObject* parent = nullptr);
    ~AlarmTone() override;

    void play();

    // 16-bit signed mono PCM of the tone at the given sample rate, with short fades so it
    // does not click.
    static QByteArray toneSamples(int sampleRate);

    enum class Route { SystemTone, AudioOutput, ToolkitBeep };
    Route route() const { return route_; }
    // The last resort's sound; tests count it.
    std::function<void()> toolkitBeep;

private:
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    using Output = QAudioSink; // Qt 6's raw PCM output; its QAudioOutput is a player's volume
#else
    using Output = QAudioOutput;
#endif
    Route route_ = Route::ToolkitBeep;
    std::unique_ptr<Output> output_;
    std::unique_ptr<QBuffer> buffer_;
    QByteArray samples_;
};

} // namespace kestrova
