/*
 * Turns what the window reports (blocks, state changes, speeds, log trouble) into the strip's
 * texts and colours. The reporting methods store what they are told, and refresh() derives the
 * labels from that and from a snapshot of the recording at the session clock's time. It runs on a
 * timer and after each block, so a state change shows at the next refresh. The log banner has its
 * own path: it is rebuilt when the backlog changes or the memory is erased.
 */
#include "StatusStrip.h"

#include "LiveBlock.h"
#include "ProbeIdentification.h"
#include "ValuesPanel.h"
#include "ui_ViewerUi.h"

#include <QCoreApplication>
#include <QDir>
#include <QPalette>
#include <QTimer>

#include <climits>

namespace kestrova {

namespace {

// A strip text that must catch the eye: bold, in its own colours. Through the font and the
// palette: a style sheet would also give the label a font of its own, in another size.
// One label may stand out in turn in different colours (no data, no fix).
void emphasise(QLabel* label, bool on, const QColor& text, const QColor& background = QColor()) {
    // The periodic refresh comes through here each time, so font and palette are set only when
    // they differ from what the label has.
    if (label->font().bold() != on) {
        QFont font = label->font();
        font.setBold(on);
        label->setFont(font);
    }
    // The usual colours come from the parent, because the label's own palette may still hold those
    // of an earlier emphasis.
    const QPalette usual = label->parentWidget()->palette();
    const QColor textColour = on ? text : usual.color(QPalette::WindowText);
    const QColor backgroundColour =
        on && background.isValid() ? background : usual.color(QPalette::Window);
    QPalette palette = label->palette();
    if (palette.color(QPalette::WindowText) != textColour ||
        palette.color(QPalette::Window) != backgroundColour) {
        palette.setColor(QPalette::WindowText, textColour);
        palette.setColor(QPalette::Window, backgroundColour);
        label->setPalette(palette);
    }
    // A label paints its Window colour only with this on; text emphasised without a background
    // stays transparent.
    label->setAutoFillBackground(on && background.isValid());
}

// 1:02:03, or 02:03 under an hour.
QString elapsedText(long long ms) {
    // Part seconds are cut off. 3723000 ms gives 3723 s: 3723 / 60 is 62, which leaves 2 minutes,
    // the remainder is 3 seconds, and the hour goes in front.
    const long long seconds = ms / 1000;
    const QString minutesAndSeconds = QStringLiteral("%1:%2")
                                          .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                                          .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    // Hours do not wrap at a day: 25 hours read 25:00:00.
    return seconds >= 3600 ? QString::number(seconds / 3600) + QLatin1Char(':') + minutesAndSeconds
                           : minutesAndSeconds;
}

} // namespace

StatusStrip::StatusStrip(Ui::ViewerUi& ui, InstrumentSession& session,
                         const SampleDistanceSetting& distance, ValuesPanel& values,
                         QObject* parent)
    : QObject(parent), ui_(ui), session_(session), distance_(distance), values_(values) {
    ui_.lbLogNotice->hide();
}

void StatusStrip::startRefreshing() {
    timer_ = new QTimer(this);
    timer_->setInterval(250);
    connect(timer_, &QTimer::timeout, this, &StatusStrip::refresh);
    timer_->start();
}

void StatusStrip::blockArrived(bool positioned, bool valuesShown) {
    // Blocks that come while paused or stopped leave the hold as it was, but recording_ is still
    // told of them below.
    if (session_.state() == AcquisitionState::Running) {
        const QTime now = session_.clock().localNow().time();
        if (positioned) {
            lastFixTime_ = now;
            heldSince_.reset();
        } else if (!heldSince_) {
            // Set by the first block without a fix and left alone by the next ones. With the last
            // fix at 10:00:05, blocks without one at 10:00:06 and 10:00:07 both leave 10:00:05;
            // with no fix yet in this recording, the first such block's own time counts.
            heldSince_ = lastFixTime_.isValid() ? lastFixTime_ : now;
        }
        // A void fix still shows its values; a block without a fix sentence does not.
        valuesHeld_ = !positioned && !valuesShown;
    }
    // Told before the refresh, so the snapshot taken there already knows this block.
    recording_.block(session_.clock().monotonicMs(), positioned);
    refresh();
}

void StatusStrip::stateChanged(AcquisitionState state) {
    // Durations use the monotonic clock, so setting the computer's time does not change them;
    // local time serves only for the times of day shown.
    const qint64 now = session_.clock().monotonicMs();
    switch (state) {
    case AcquisitionState::Running:
        // Start after Pause goes on with the same recording (the memory is not erased).
        if (recording_.state() == RecordingState::Paused) {
            // The last fix and a running hold survive the pause.
            recording_.resume(now);
        } else if (recording_.state() == RecordingState::Stopped) {
            recording_.start(now);
            // A fix from the previous recording must not date a hold in this one.
            lastFixTime_ = QTime();
            heldSince_.reset();
        }
        break;
    case AcquisitionState::Paused:
        recording_.pause(now);
        break;
    case AcquisitionState::Stopped:
        recording_.stop(now);
        break;
    }
}

void StatusStrip::recordingEnded() {
    recording_.stop(session_.clock().monotonicMs());
}

void StatusStrip::clearReadings() {
    speedKmh_.reset();
    // Without this the next refresh would grey the labels again.
    heldSince_.reset();
    valuesHeld_ = false;
    positionHeld_ = true; // so that every position label is put back
    showReadingsHeld(false, false);
}

void StatusStrip::refresh() {
    const InstrumentIdentity& id = session_.identity();
    QString instrument = QCoreApplication::translate("ViewerUi", "Not connected");
    if (session_.connected()) {
        QStringList parts{QString::fromStdString(id.model)};
        const QString serial = QString::fromStdString(shownSerialNumber(id.serialNumber));
        if (!serial.isEmpty())
            parts << QCoreApplication::translate("ViewerUi", "S/N %1").arg(serial);
        if (!session_.probeModel().empty())
            parts << QCoreApplication::translate("ViewerUi", "Probe %1")
                         .arg(QString::fromStdString(session_.probeModel()));
        // An empty model would otherwise leave a separator at the front.
        parts.removeAll(QString());
        instrument = parts.join(QStringLiteral(" \u00b7 "));
    }
    ui_.lbStripInstrument->setText(instrument);

    // Copied before each snapshot, so a changed setting counts at once.
    recording_.lostAfterMs = session_.timings.dataLostMs;
    const RecordingStatus::Snapshot now = recording_.at(session_.clock().monotonicMs());
    // A missing fix greys the position, and the values only if the last block showed none; lost
    // data greys both. This must precede the speed check below, which reads positionHeld_.
    showReadingsHeld(heldSince_.has_value() || now.lost,
                     (heldSince_.has_value() && valuesHeld_) || now.lost);
    switch (now.state) {
    case RecordingState::Stopped:
        ui_.lbStripState->setText(QCoreApplication::translate("ViewerUi", "Stopped"));
        break;
    case RecordingState::Recording:
        ui_.lbStripState->setText(QCoreApplication::translate("ViewerUi", "Recording %1")
                                      .arg(elapsedText(now.elapsedMs)));
        break;
    case RecordingState::Paused:
        ui_.lbStripState->setText(
            QCoreApplication::translate("ViewerUi", "Paused %1").arg(elapsedText(now.elapsedMs)));
        break;
    }
    // The plural count of translate() is an int, so larger counts are capped rather than wrapped.
    const auto clamped = [](long long n) { return n > INT_MAX ? INT_MAX : int(n); };
    QString blocks =
        QCoreApplication::translate("ViewerUi", "%n blocks", nullptr, clamped(now.blocks));
    if (now.unpositioned > 0)
        blocks += QStringLiteral(" \u00b7 ") +
                  QCoreApplication::translate("ViewerUi", "%n without position", nullptr,
                                              clamped(now.unpositioned));
    ui_.lbStripBlocks->setText(blocks);

    // Too fast compares the numbers shown: "18 km/h (max 18 km/h)" is never red.
    const float allowed = SpeedSupervisor::allowedKilometresPerHour(distance_.sampleDistance);
    const QString speedText =
        speedKmh_ ? QString::number(double(*speedKmh_), 'f', 0) : QStringLiteral("\u2013");
    const QString allowedText = QString::number(double(allowed), 'f', 0);
    // With 17.6 allowed, 18.4 is not too fast since both read 18, while 18.6 reads 19 and is. A
    // held speed, or one outside a recording, is not judged.
    const bool tooFast = speedKmh_ && now.state == RecordingState::Recording && !positionHeld_ &&
                         speedText.toLongLong() > allowedText.toLongLong();
    ui_.lbStripSpeed->setText(QCoreApplication::translate("ViewerUi", "%1 km/h (max %2 km/h)")
                                  .arg(speedText, allowedText));
    emphasise(ui_.lbStripSpeed, tooFast, Qt::red);

    QString data;
    // heldSince_ outlasts a pause, so the state is tested too.
    const bool noFix = heldSince_ && now.state == RecordingState::Recording;
    // A stall comes before a missing fix: while no blocks arrive, the silence is the more pressing
    // news. Its seconds are cut to whole ones, 3900 ms reading 3 s. With no stall and no recording
    // running, the text stays empty.
    if (now.stalled)
        data =
            QCoreApplication::translate("ViewerUi", "No data for %1 s").arg(now.sinceDataMs / 1000);
    else if (noFix)
        data =
            (valuesHeld_
                 ? QCoreApplication::translate("ViewerUi", "No GPS fix \u2013 values held since %1")
                 : QCoreApplication::translate("ViewerUi",
                                               "No GPS fix \u2013 position held since %1"))
                .arg(heldSince_->toString(QStringLiteral("hh:mm:ss")));
    else if (now.state == RecordingState::Recording)
        data = now.blocks == 0
                   ? QCoreApplication::translate("ViewerUi", "Waiting for data")
                   : QCoreApplication::translate("ViewerUi", "Last block %1 s ago")
                         .arg(QString::number(double(now.sinceDataMs) / 1000.0, 'f', 1));
    ui_.lbStripData->setText(data);
    // Same precedence as the text, so colour and message agree; with noFix false the second call
    // restores the usual look.
    if (now.stalled)
        emphasise(ui_.lbStripData, true, Qt::white, QColor(0xc6, 0x28, 0x28));
    else
        emphasise(ui_.lbStripData, noFix, Qt::black, QColor(0xff, 0xc1, 0x07));
}

void StatusStrip::showReadingsHeld(bool position, bool values) {
    // Passed on before the early return, which concerns the position alone: the values can change
    // while the position stays held. The panel ignores a repeat itself.
    values_.setHeld(values);
    if (position == positionHeld_)
        return;
    positionHeld_ = position;
    for (QLabel* label : {ui_.lbLat, ui_.lbLong, ui_.lbSpeed, ui_.lbStripSpeed})
        label->setEnabled(!position);
    // The warning judged a speed that is no longer current. It is not brought back here;
    // ValuesPanel::showFix decides again with the next new second of a fix.
    if (position)
        ui_.lbWarning->hide();
}

// A banner, not a box: the survey goes on while the disk is full, and the driver sees at a
// glance that the log is behind and that the instrument's memory still has everything. It
// goes when the log has caught up with nothing lost; a log that had to give entries up
// stays named until the memory is erased, since only "Export data" can fill that gap.
void StatusStrip::logBacklogChanged(const SessionLog::Backlog& backlog) {
    // A backlog with nothing waiting clears the notice of the disk trouble, while gaps already
    // noted stay.
    logBehind_ = backlog.keptEntries > 0 ? backlog : SessionLog::Backlog();
    // The log counts its drops from its opening, so the number replaces the former one: reports of
    // 3 and then 5 mean 5 missing, not 8. Each file keeps its own entry when a new log is opened.
    if (backlog.droppedEntries > 0)
        logGaps_[backlog.fileName] = backlog.droppedEntries;
    showLogNotice();
}

void StatusStrip::memoryErased() {
    // logBehind_ stays, since erasing the instrument's memory does not make the disk accept
    // writes.
    logGaps_.clear();
    showLogNotice();
}

void StatusStrip::showLogNotice() {
    QStringList lines;
    if (logBehind_.keptEntries > 0)
        lines << QCoreApplication::translate(
                     "ViewerUi",
                     "The session log cannot be written: %1 (%2). Its entries are kept in "
                     "memory and written as soon as the disk accepts them again. The "
                     "instrument's memory still holds the measurements: they can be downloaded "
                     "with \"Export data\".")
                     .arg(QDir::toNativeSeparators(logBehind_.fileName), logBehind_.reason);
    // One line per file, in the order of the names; translate() fills in %n before arg() puts the
    // name in.
    for (auto gap = logGaps_.cbegin(); gap != logGaps_.cend(); ++gap)
        lines << QCoreApplication::translate(
                     "ViewerUi",
                     "The session log %1 misses %n entries. The instrument's memory still holds "
                     "them: download them with \"Export data\" before the next Start erases it.",
                     nullptr, gap.value())
                     .arg(QDir::toNativeSeparators(gap.key()));
    ui_.lbLogNotice->setText(lines.join(QLatin1Char('\n')));
    ui_.lbLogNotice->setVisible(!lines.isEmpty());
}

} // namespace kestrova
