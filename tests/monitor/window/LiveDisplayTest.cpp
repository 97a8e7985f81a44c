// What the monitoring window shows while it surveys, and that it is true at a glance: the
// lamp and the values go out with the reading they describe, nothing jumps when the speed
// warning comes and goes, the values grow with the window, the status strip tells how the
// recording goes, and the survey's buttons and menus answer the keyboard.

#include "AcquisitionFixture.h"

#include "LimitsDialog.h"
#include "LiveBlock.h"
#include "frmAbout.h"
#include "frmPBar.h"
#include "ui_LimitsDialog.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>

using namespace kestrova;
using namespace kestrova::test;

namespace {

const QString lampOff = "background-color: #f0f0f0";
const QString lampGreen = "background-color: green";

// A block whose four values reach limits of 0.5 and whose fix says 30 knots, at the given
// UTC second.
QString redBlock(const char* utc = "123519.00") {
    return QString("MES=1.2;0.9;0.8;0.7;V/m;3.95V;$GPRMC,%1,A,4530.1234,N,00912.3456,E,30.0,45.0,"
                   "050320,,,A*00;;1;2;3;4;5-->05/03/20 09:07:03*;")
        .arg(utc);
}

class LiveDisplay : public AcquisitionFixture {
protected:
    // Limits every band of the simulator's probe reaches.
    void lowLimits() {
        writeFile(dir.file("EZ-4K-72_limits.dat"),
                  "[General]\nBandNumber=4\nWbLimit=0.5\nE2Limit=0.5\nE3Limit=0.5\n"
                  "E4Limit=0.5\nWbLimitU=V/m\nE2LimitU=V/m\nE3LimitU=V/m\nE4LimitU=V/m\n"
                  "IsAlarmEnabled=false\nCheckCode=3569\n");
    }
    // Two seconds of fixes at 30 knots, which the default 5 m/s sample distance forbids.
    static void showRedAndTooFast(ViewerUi& w) {
        showBlock(w, redBlock("123519.00"));
        showBlock(w, redBlock("123520.00"));
        showBlock(w, redBlock("123521.00"));
    }
    static QLabel* const* values(ViewerUi& w) {
        static QLabel* labels[4];
        labels[0] = w.ui()->lbWband;
        labels[1] = w.ui()->lbE2;
        labels[2] = w.ui()->lbE3;
        labels[3] = w.ui()->lbE4;
        return labels;
    }
    // Every value shows its placeholder in black, position and warning are gone.
    static void expectCleared(ViewerUi& w) {
        for (int i = 0; i < 4; ++i) {
            QLabel* v = values(w)[i];
            EXPECT_EQ(v->text(), "0.000") << v->objectName().toStdString();
            EXPECT_EQ(v->styleSheet(), "color: black") << v->objectName().toStdString();
        }
        EXPECT_EQ(w.ui()->lbWBandU->styleSheet(), "color: black");
        EXPECT_EQ(w.ui()->lbLat->text(), "0.0000");
        EXPECT_EQ(w.ui()->lbLong->text(), "0.0000");
        EXPECT_FALSE(w.ui()->lbWarning->isVisible());
    }
};

} // namespace

// The 150 ms blink that slotLedTimer_03s schedules may come after Stop or Disconnect has
// put the lamp out; it must not light it again.
TEST_F(LiveDisplay, LampStaysOutWhateverBlinkIsPending) {
    for (const bool disconnect : {false, true}) {
        SCOPED_TRACE(disconnect ? "Disconnect" : "Stop");
        freshInstrument();
        auto w = connected();
        ASSERT_TRUE(w->instrumentConnected());
        // What the pending blink and the next ones do, whenever they come.
        const auto expectLampOut = [&] {
            EXPECT_EQ(w->ui()->pbGpsLed->styleSheet(), lampOff);
            for (int i = 0; i < 3; ++i) {
                w->gpsLamp()->updateLed();
                EXPECT_EQ(w->ui()->pbGpsLed->styleSheet(), lampOff) << "blink " << i;
            }
        };
        Steps steps(*w, clock);
        steps.then(
            "a fix shown and the lamp lit green",
            [&] { return w->gpsState() == GpsClass::FixSentence; },
            [&] {
                w->gpsLamp()->slotLedTimer_1s(); // the colour tick: green for the fix
                w->gpsLamp()->updateLed();
                EXPECT_EQ(w->ui()->pbGpsLed->styleSheet(), lampGreen);
                w->gpsLamp()->updateLed();        // its dark half
                w->gpsLamp()->slotLedTimer_03s(); // a blink now pending
            });
        betweenBlocks(steps, *w, [&] {
            if (!disconnect) {
                w->ui()->pbStop->click();
                return;
            }
            // Disconnect leaves the reading loop to itself; Connect ends it.
            w->ui()->pbConnect->click();
            expectLampOut();
            steps.later([&] { w->ui()->pbConnect->click(); });
        });
        steps.start();
        w->ui()->pbStart->click();
        ASSERT_TRUE(steps.finished()) << "left at: " << steps.waitingFor();
        EXPECT_EQ(w->acquisitionState(), AcquisitionState::Stopped);
        expectLampOut();
    }
}

// A value is red only while the value it shows reaches its limit. Readings that no longer
// describe the drive go back to their placeholders; a language switch keeps a live one.
TEST_F(LiveDisplay, ReadingsGoWithWhatTheyDescribe) {
    lowLimits();
    auto w = connected();
    ASSERT_TRUE(w->instrumentConnected());

    // A language switch while a reading is shown keeps it, red, as it was.
    showRedAndTooFast(*w);
    ASSERT_TRUE(w->ui()->lbWarning->isVisibleTo(w.get()));
    const QString lat = w->ui()->lbLat->text();
    w->loadLanguage("it");
    QCoreApplication::processEvents();
    ASSERT_EQ(w->ui()->pbStart->text(), "Avvia") << "the window was retranslated";
    const char* shown[] = {"1.2", "0.9", "0.8", "0.7"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(values(*w)[i]->text(), shown[i]);
        EXPECT_EQ(values(*w)[i]->styleSheet(), "color: red");
    }
    EXPECT_EQ(w->ui()->lbLat->text(), lat);
    EXPECT_EQ(w->ui()->lbWBandU->text(), "V/m");
    w->loadLanguage("en");
    QCoreApplication::processEvents();

    // A raised limit recolours what is shown at once, as the limits dialog's OK sets it.
    w->ui()->actionLimits->trigger();
    LimitsDialog* limits = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<LimitsDialog*>(top); d && d->isVisible())
            limits = d;
    ASSERT_NE(limits, nullptr);
    limits->ui()->leLmtWb->setText("5");
    limits->ui()->buttonBox->button(QDialogButtonBox::Ok)->click();
    ASSERT_EQ(w->alarmLimits().wbLimit, 5.0f);
    EXPECT_EQ(w->ui()->lbWband->styleSheet(), "color: black") << "1.2 is below 5";
    EXPECT_EQ(w->ui()->lbE2->styleSheet(), "color: red");

    // Disconnect: nothing shown describes the instrument any more.
    w->ui()->pbConnect->click();
    ASSERT_FALSE(w->instrumentConnected());
    expectCleared(*w);

    // A new connection starts clean, whatever was left on the window.
    showRedAndTooFast(*w);
    w->ui()->pbConnect->click();
    ASSERT_TRUE(w->instrumentConnected());
    expectCleared(*w);

    // And after Stop a language switch finds placeholders and leaves them black.
    Steps steps(*w, clock);
    steps.then("a reading shown", [&] { return w->ui()->lbWband->text() != "0.000"; });
    betweenBlocks(steps, *w, [&] { w->ui()->pbStop->click(); });
    steps.start();
    w->ui()->pbStart->click();
    ASSERT_TRUE(steps.finished()) << "left at: " << steps.waitingFor();
    expectCleared(*w);
    w->loadLanguage("it");
    QCoreApplication::processEvents();
    expectCleared(*w);
}

// The erase's progress window comes above the monitoring window whose button was just
// clicked, centred on it; so does the About window, which has no parent.
TEST_F(LiveDisplay, ProgressAndAboutShowOverTheMonitoringWindow) {
    auto w = connected();
    w->move(100, 60);
    QApplication::setActiveWindow(w.get());
    frmPBar* progress = w->findChild<frmPBar*>();
    ASSERT_NE(progress, nullptr);
    bool seen = false;
    const int hook = clock.onEvents([&] {
        if (seen || !progress->isVisible())
            return;
        seen = true;
        EXPECT_TRUE(progress->isActiveWindow());
        ASSERT_NE(progress->windowHandle(), nullptr);
        EXPECT_EQ(progress->windowHandle()->transientParent(), w->windowHandle());
        EXPECT_LE(
            (progress->frameGeometry().center() - w->frameGeometry().center()).manhattanLength(),
            4); // up to the frame, known once shown
    });
    w->ui()->pbEraseMemory->click();
    clock.removeHook(hook);
    EXPECT_TRUE(seen) << "the erase showed its progress";

    w->ui()->actionAbout->trigger();
    EXPECT_LE((w->aboutWindow()->frameGeometry().center() - w->frameGeometry().center())
                  .manhattanLength(),
              4);
    w->aboutWindow()->close();
}

// The speed warning comes and goes about twice a minute: its line is kept, so no box moves.
TEST_F(LiveDisplay, WarningMovesNothing) {
    auto w = connected();
    QWidget* const boxes[] = {w->ui()->gbWBand, w->ui()->gbE4,    w->ui()->gbLat,
                              w->ui()->gbBat,   w->ui()->pbStart, w->ui()->frStatus};
    const auto geometries = [&] {
        w->centralWidget()->layout()->activate();
        std::vector<QRect> g;
        for (QWidget* b : boxes)
            g.push_back(b->geometry());
        return g;
    };
    const std::vector<QRect> hidden = geometries();
    w->ui()->lbWarning->show();
    EXPECT_EQ(geometries(), hidden) << "shown";
    w->ui()->lbWarning->hide();
    EXPECT_EQ(geometries(), hidden) << "hidden again";
}

// Room the window gains goes to the field values, whose digits grow; the position boxes
// keep their height, and the values still fit.
TEST_F(LiveDisplay, ValuesGrowWithTheWindowAndThePositionDoesNot) {
    auto w = connected();
    showBlock(*w, redBlock());
    const auto settle = [&](QSize size) {
        w->resize(size);
        for (int i = 0; i < 3; ++i) {
            w->centralWidget()->layout()->activate();
            QCoreApplication::processEvents();
        }
    };
    settle({840, 686});
    const int valuePoints = w->ui()->lbWband->font().pointSize();
    const int latHeight = w->ui()->gbLat->height();
    EXPECT_EQ(valuePoints, 45) << "the form's size at the form's window size";

    settle({1600, 1200});
    EXPECT_GE(w->ui()->lbWband->font().pointSize(), valuePoints * 3 / 2);
    EXPECT_EQ(w->ui()->lbE4->font().pointSize(), w->ui()->lbWband->font().pointSize());
    EXPECT_GT(w->ui()->lbWBandU->font().pointSize(), 34);
    EXPECT_LE(w->ui()->gbLat->height(), latHeight + 10) << "the position took the room";
    for (QLabel* v : {w->ui()->lbWband, w->ui()->lbE4}) {
        const QFontMetrics m(v->font());
        EXPECT_GE(v->contentsRect().width(), m.horizontalAdvance("00.000"))
            << v->objectName().toStdString();
        EXPECT_GE(v->contentsRect().height(), m.height()) << v->objectName().toStdString();
    }
    EXPECT_LE(w->minimumSizeHint().width(), 1600) << "the grown digits ask for no more room";

    settle({840, 686});
    EXPECT_EQ(w->ui()->lbWband->font().pointSize(), valuePoints) << "and shrink back";
}

// The strip under the buttons: which instrument, whether it records and for how long, how
// many blocks came, the speed against the one the sample distance allows, and when the data
// stopped coming.
TEST_F(LiveDisplay, StatusStripFollowsTheRecording) {
    auto w = connected();
    Ui::ViewerUi& ui = *w->ui();
    const auto strip = [&] {
        w->refreshStatusStrip();
        return QStringList{ui.lbStripState->text(), ui.lbStripBlocks->text(),
                           ui.lbStripSpeed->text(), ui.lbStripData->text()};
    };
    EXPECT_EQ(ui.lbStripInstrument->text(),
              QString::fromUtf8("ZMR-Q470-00 \u00b7 S/N 241Q0417 \u00b7 Probe EZ-4K-72"));
    EXPECT_EQ(strip(), (QStringList{"Stopped", "0 blocks", "\u2013 km/h (max 18 km/h)", ""}));

    qint64 startedAt = -1, heldAt = -1;
    QStringList recording, stalled, paused;
    QFont recordingSpeedFont;
    bool pausedSpeedBold = true, pausedWarning = true;
    std::string lastBlock;
    Steps steps(*w, clock);
    steps
        .then(
            "recording", [&] { return w->acquisitionState() == AcquisitionState::Running; },
            [&] { startedAt = clock.monotonicMs(); })
        .then("five blocks logged", [&] { return count(logText(*w), "$GPRMC") >= 5; });
    betweenBlocks(steps, *w, [&] {
        heldAt = clock.monotonicMs();
        recording = strip();
        recordingSpeedFont = ui.lbStripSpeed->font();
        const std::vector<std::string> sent = sentBlocks();
        lastBlock = sent.back();
        EXPECT_EQ(recording[1], QString("%1 blocks").arg(count(logText(*w), "$GPRMC")));
    });
    steps
        .then(
            "no block for 4 s", [&] { return clock.monotonicMs() - heldAt >= 4000; },
            [&] {
                stalled = strip();
                sim.holdStream(false);
            })
        .then(
            "blocks again", [&] { return !strip()[3].startsWith("No data"); },
            [&] { w->ui()->pbPause->click(); })
        .then(
            "paused", [&] { return w->acquisitionState() == AcquisitionState::Paused; },
            [&] {
                paused = strip();
                pausedSpeedBold = ui.lbStripSpeed->font().bold();
                pausedWarning = !ui.lbWarning->isHidden();
            });
    betweenBlocks(
        steps, *w, [&] { w->ui()->pbStop->click(); }, false);
    steps.start();
    ui.pbStart->click();
    ASSERT_TRUE(steps.finished()) << "left at: " << steps.waitingFor();

    // Recording, for as long as the test clock says.
    const QRegularExpression recordingText("^Recording 00:(\\d\\d)$");
    const auto seconds = recordingText.match(recording[0]);
    ASSERT_TRUE(seconds.hasMatch()) << recording[0].toStdString();
    EXPECT_EQ(seconds.captured(1).toLongLong(), (heldAt - startedAt) / 1000);
    // The speed of the last fix against 5 m/s = 18 km/h.
    SpeedSupervisor speed;
    const float kmh = speed.evaluate(lastBlock, 5.0f).kilometresPerHour;
    EXPECT_EQ(recording[2], QString("%1 km/h (max 18 km/h)").arg(QString::number(kmh, 'f', 0)));
    // Faster than the sample distance allows (the simulator drives at over 18 km/h): the
    // speed stands out, in the strip's own size.
    ASSERT_GT(kmh, 18.0f);
    EXPECT_TRUE(recordingSpeedFont.bold());
    EXPECT_EQ(recordingSpeedFont.pointSize(), w->font().pointSize());
    EXPECT_FALSE(pausedSpeedBold) << "no speed is driven while paused";
    EXPECT_FALSE(pausedWarning) << "so no speed warning either";
    EXPECT_TRUE(recording[3].startsWith("Last block ")) << recording[3].toStdString();
    // Four seconds without a block: more than three block periods.
    const QRegularExpression noData("^No data for (\\d+) s$");
    const auto quiet = noData.match(stalled[3]);
    ASSERT_TRUE(quiet.hasMatch()) << stalled[3].toStdString();
    EXPECT_GE(quiet.captured(1).toInt(), 4);
    EXPECT_TRUE(stalled[0].startsWith("Recording ")) << "the recording goes on";
    EXPECT_TRUE(paused[0].startsWith("Paused ")) << paused[0].toStdString();
    EXPECT_LE(w->minimumSizeHint().width(), 840) << "the strip never widens the window";
    EXPECT_EQ(paused[3], "") << "no data is expected while paused";
    EXPECT_EQ(strip()[0], "Stopped");
    EXPECT_NE(strip()[1], "0 blocks") << "the last recording's count stays";

    w->ui()->pbConnect->click();
    EXPECT_EQ(ui.lbStripInstrument->text(), "Not connected");
}

// Start, Pause, Stop and Export from the keyboard, the alarm muted with a key, every menu
// with its key letters; the keys shown in tooltips and menus.
TEST_F(LiveDisplay, KeyboardReachesTheSurvey) {
    auto w = connected();
    Ui::ViewerUi& ui = *w->ui();
    EXPECT_EQ(ui.pbStart->toolTip(), "Start (F5)");
    EXPECT_EQ(ui.pbPause->toolTip(), "Pause (F6)");
    EXPECT_EQ(ui.pbStop->toolTip(), "Stop (F7)");
    EXPECT_EQ(ui.pbExportData->toolTip(), "Export data (Ctrl+E)");
    EXPECT_EQ(ui.actionAlarm->shortcut(), QKeySequence("Ctrl+M"));

    QApplication::setActiveWindow(w.get());
    const bool alarm = ui.actionAlarm->isChecked();
    QTest::keyClick(w.get(), Qt::Key_M, Qt::ControlModifier);
    EXPECT_NE(ui.actionAlarm->isChecked(), alarm) << "Ctrl+M switches the alarm";
    QTest::keyClick(w.get(), Qt::Key_F7);
    EXPECT_EQ(boxes().size(), 0u) << "Stop is off before Start: F7 does nothing";
    QTest::keyClick(w.get(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_FALSE(ui.pbExportData->isEnabled()) << "Ctrl+E opened the export dialog";

    // Every menu and entry has one key letter, none taken twice in one menu, in both
    // languages.
    for (const char* language : {"en", "it"}) {
        w->loadLanguage(language);
        QCoreApplication::processEvents();
        std::function<void(const QList<QAction*>&, const QString&)> check =
            [&](const QList<QAction*>& actions, const QString& where) {
                QList<QChar> letters;
                for (QAction* a : actions) {
                    if (a->isSeparator())
                        continue;
                    if (a->text() == "?") { // no letter to mark, but its entries have
                        check(a->menu()->actions(), "?");
                        continue;
                    }
                    const QString text = a->text();
                    const int at = text.indexOf('&');
                    ASSERT_GE(at, 0) << language << " " << text.toStdString();
                    EXPECT_EQ(text.count('&'), 1) << text.toStdString();
                    const QChar letter = text[at + 1].toLower();
                    EXPECT_FALSE(letters.contains(letter))
                        << language << " " << where.toStdString() << ": " << text.toStdString();
                    letters << letter;
                    if (a->menu())
                        check(a->menu()->actions(), text);
                }
            };
        check(ui.menubar->actions(), "menu bar");
    }
    EXPECT_EQ(ui.menuFile->title(), "&Impostazioni");
}
