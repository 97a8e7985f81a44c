#pragma once

#include "InstrumentSession.h"
#include "RecordingStatus.h"
#include "SessionLog.h"
#include "SettingsFiles.h"

#include <QMap>
#include <QObject>
#include <QTime>

#include <optional>

class QTimer;
namespace Ui {
class ViewerUi;
}

namespace kestrova {

class ValuesPanel;

// The strip under the values: the instrument, the recording's state and time, its blocks,
// the speed against the sample distance and how current the data is. It also greys the
// readings that are held rather than current, and shows the banner of a session log that
// falls behind or misses entries.
class StatusStrip : public QObject {
    Q_OBJECT

public:
    // distance: the window's sample distance, which the speed is judged against.
    StatusStrip(Ui::ViewerUi& ui, InstrumentSession& session, const SampleDistanceSetting& distance,
                ValuesPanel& values, QObject* parent = nullptr);

    // Refreshes the strip four times a second from now on.
    void startRefreshing();
    // The strip as of the session clock's now.
    void refresh();

    // A block arrived: whether it had a valid fix, and whether its values are shown.
    void blockArrived(bool positioned, bool valuesShown);
    void stateChanged(AcquisitionState state);
    // The recording ends with the connection.
    void recordingEnded();
    // The speed of the last valid fix.
    void showSpeed(float kilometresPerHour) { speedKmh_ = kilometresPerHour; }
    // Nothing shown describes a live reading any more: no speed, nothing held.
    void clearReadings();

    // The session log's disk trouble and the entries it had to give up.
    void logBacklogChanged(const SessionLog::Backlog& backlog);
    // The instrument's memory was erased: the entries the logs missed are gone from it too.
    void memoryErased();
    void showLogNotice();

private:
    // Greys what is not current: the position and speed, the values.
    void showReadingsHeld(bool position, bool values);

    Ui::ViewerUi& ui_;
    InstrumentSession& session_;
    const SampleDistanceSetting& distance_;
    ValuesPanel& values_;
    QTimer* timer_ = nullptr;
    RecordingStatus recording_;
    // The last fix's speed, while it describes the drive.
    std::optional<float> speedKmh_;
    // Local time of the last block of this recording with a valid fix; while blocks come
    // without one, since when the readings shown are held (none while they are current).
    QTime lastFixTime_;
    std::optional<QTime> heldSince_;
    bool positionHeld_ = false; // the position and speed are shown grey
    bool valuesHeld_ = false;   // the last block while running showed no values
    // The session log the disk refuses now (none while every entry is written), and the
    // files that miss entries, with how many: shown until the instrument's memory, which
    // still holds them, is erased.
    SessionLog::Backlog logBehind_;
    QMap<QString, int> logGaps_;
};

} // namespace kestrova
