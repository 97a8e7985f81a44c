// Block shapes the simulated instrument never sends, fed through the real reading path:
// the window connects to the simulator, then its port's receiving side is handed to a
// script whose every read returns exactly one scripted piece. Each piece is given only
// after the loop has taken and handled the previous one, and the window is checked in
// between.

#include "AcquisitionFixture.h"

#include "../../link/ScriptedDriver.h"

#include "FtdiPort.h"

#include <QRegularExpression>
#include <QTime>

using namespace kestrova;
using namespace kestrova::test;

namespace {

const std::string tail = ";1;2;3;4;5-->05/03/20 11:00:00*\r\n";

std::string fix(const std::string& utc, const std::string& knots, const std::string& latitude) {
    return "$GPRMC," + utc + ",A," + latitude + ",N,00912.3456,E," + knots + ",45.0,050320,,,A*00";
}

std::string block(const std::string& line, const std::string& rmc) {
    return line + "\r\n" + rmc + "\r\n" + tail;
}

QByteArray bytes(const std::string& s) {
    return QByteArray(s.data(), static_cast<int>(s.size()));
}

class AcquisitionReads : public AcquisitionFixture {
protected:
    ScriptedDriver& script = ScriptedDriver::instance();

    // How the script answers the probe query: pieces, each readable so many
    // milliseconds after the query.
    static inline std::vector<std::pair<qint64, QByteArray>> probeAnswer;

    // Connected through the simulator; from then on the script answers.
    std::unique_ptr<ViewerUi> scripted() {
        probeAnswer = {{0, "#BM PRB=EZ-4K-72:12/11/19;V/m:0.20:200.00*\r\n"}};
        auto w = connected();
        script.start(clock);
        const d2xx::EntryPoints e = ScriptedDriver::entryPoints();
        FtdiPort& port = *w->port();
        port.entry.getQueueStatus = e.getQueueStatus;
        port.entry.read = e.read;
        port.entry.purge = e.purge;
        // The two queries of Start and Stop are answered; the rest is only recorded.
        port.entry.write = [](d2xx::Handle h, void* buffer, std::uint32_t n,
                              std::uint32_t* done) -> d2xx::Status {
            const d2xx::Status status = ScriptedDriver::entryPoints().write(h, buffer, n, done);
            const QByteArray command(static_cast<const char*>(buffer), static_cast<int>(n));
            if (command == "#BM?PRB*") {
                ScriptedDriver& d = instance();
                const qint64 at = d.clock->monotonicMs() - d.startedAt;
                for (const auto& piece : probeAnswer)
                    d.add(at + piece.first, piece.second);
            } else if (command == "#BM?MES*")
                instance().add(0, "#BM MES=0.50;0.20;0.10;0.05;V/m;3.95V*\r\n");
            return status;
        };
        return w;
    }
    static ScriptedDriver& instance() { return ScriptedDriver::instance(); }

    // True once the script is used up and the loop has polled the port again after
    // that: whatever the last piece completed has been logged and shown.
    std::function<bool()> handled() {
        return [this, polls = -1]() mutable {
            if (!script.chunks.empty())
                return false;
            if (polls < 0) {
                polls = script.queuePolls;
                return false;
            }
            return script.queuePolls > polls;
        };
    }

    // Once the loop runs, feeds each round's reads in turn, each once the previous one has
    // been handled, then runs the round's check; finally Stop, which gets its answer.
    void run(ViewerUi& w,
             const std::vector<std::pair<std::vector<std::string>, std::function<void()>>>& rounds,
             std::function<void()> streaming = {}) {
        Steps steps(w, clock);
        steps.then(
            "streaming", [&] { return w.acquisitionState() == AcquisitionState::Running; },
            std::move(streaming));
        for (const auto& round : rounds) {
            for (const std::string& read : round.first)
                steps.then("handled", handled(), [this, read] { script.add(0, bytes(read)); });
            steps.then("handled", handled(), round.second);
        }
        steps.act("Stop", [&] { w.ui()->pbStop->click(); });
        steps.start();
        w.on_pbPause_clicked(); // resuming skips the question and the erase
        w.ui()->pbStart->click();
        EXPECT_TRUE(steps.finished()) << "left at: " << steps.waitingFor();
        EXPECT_EQ(w.acquisitionState(), AcquisitionState::Stopped);
        EXPECT_EQ(script.written, "#BMSMPA*#BM?PRB*#BMSMBSv*#BM?MES*");
        EXPECT_TRUE(boxes().empty()) << boxes().front();
    }
};

struct Shape {
    const char* what;
    std::vector<std::string> reads; // one read each
    std::string logged;             // what the session log gains: one line, or nothing
    const char *wideband, *band2, *unit, *latitude, *battery;
    GpsClass gps; // as the block leaves it (the lamp's timer is held still)
};

} // namespace

// The display splits only the first 44 characters of a block (counting "MES="). A
// 45-character measurement line loses the last character of its last field, the battery,
// which the display does not use: the battery indicator reads the whole block. A line
// whose sixth field starts after the 44th character is not displayed at all (nor is its
// fix evaluated), but it is logged and its battery shown. Two blocks in one read are two
// blocks: a log line each, and the newer one on screen; what follows the last block end
// of a read waits for the rest of its block. A NUL byte ends
// what a read gives: the rest of that block, end mark included, is lost, so it runs into
// the next block and the two are handled as one. A block without a fix sentence, or with
// a GPGSA sentence, is logged and its battery shown, but its values and position are not;
// a void fix shows the values and keeps the position. The battery reads "Low Batt" below
// 3.45 V and goes on reading so until it reaches 3.47 V.
TEST_F(AcquisitionReads, BlockShapes) {
    const std::string line45 = "MES=1.23456;2.34567;3.45678;4.56789;V/m;3.95V";
    ASSERT_EQ(line45.size(), 45u);
    const std::string b45 = block(line45, fix("100000.00", "0.0", "4530.0001"));
    const std::string late = block("MES=1.234567;2.345678;3.456789;4.567890;kV/m;3.91V",
                                   fix("100001.00", "0.0", "4531.0000"));
    const std::string first =
        block("MES=2.50;1.00;0.50;0.25;V/m;3.90V", fix("100002.00", "0.0", "4532.0000"));
    const std::string second =
        block("MES=2.75;1.10;0.55;0.27;V/m;3.89V", fix("100003.00", "0.0", "4533.0000"));
    const std::string cutLine = "MES=3.00;1.20;0.60;0.30;V/m;3.88V\r\n";
    const std::string cut =
        cutLine + std::string(1, '\0') + fix("100004.00", "0.0", "4534.0000") + "\r\n" + tail;
    const std::string next =
        block("MES=3.10;1.30;0.65;0.31;V/m;3.87V", fix("100005.00", "0.0", "4535.0000"));
    const std::string noGps = "MES=4.00;2.00;1.00;0.50;V/m;3.86V\r\n" + tail;
    const std::string gsa = block("MES=4.10;2.10;1.10;0.60;V/m;3.85V",
                                  fix("100006.00", "0.0", "4536.0000") +
                                      "\r\n$GPGSA,A,3,04,05,09,12,24,,,,,,,,2.5,1.3,2.1*39");
    const std::string voidFix =
        block("MES=4.20;2.20;1.20;0.70;V/m;3.84V", "$GPRMC,100007.00,V,,,,,,,050320,,,N*00");
    const std::string low = "<P><b><font color='#ff0000' font_size=4>Low Batt</font></b></P></br>";
    const std::string b344 =
        block("MES=4.30;2.30;1.30;0.80;V/m;3.44V", fix("100008.00", "0.0", "4538.0000"));
    const std::string b346 =
        block("MES=4.40;2.40;1.40;0.90;V/m;3.46V", fix("100009.00", "0.0", "4539.0000"));
    const std::string b347 =
        block("MES=4.50;2.50;1.50;1.00;V/m;3.47V", fix("100010.00", "0.0", "4540.0000"));
    const Shape shapes[] = {
        {"45-character measurement line",
         {b45},
         loggedForm(b45),
         "1.23456",
         "2.34567",
         "V/m",
         "45\u00b0 30.0001 N",
         "3.95V",
         GpsClass::FixSentence},
        {"sixth field after the 44th character",
         {late},
         loggedForm(late),
         "1.23456",
         "2.34567",
         "V/m",
         "45\u00b0 30.0001 N",
         "3.91V",
         GpsClass::FixSentence},
        {"two blocks in one read",
         {first + second},
         loggedForm(first) + loggedForm(second),
         "2.75",
         "1.10",
         "V/m",
         "45\u00b0 33.0000 N",
         "3.89V",
         GpsClass::FixSentence},
        {"a read that ends one block and begins the next",
         {second + first.substr(0, 20), first.substr(20)},
         loggedForm(second) + loggedForm(first),
         "2.50",
         "1.00",
         "V/m",
         "45\u00b0 32.0000 N",
         "3.90V",
         GpsClass::FixSentence},
        {"NUL byte inside a block",
         {cut, next},
         loggedForm(cutLine + next),
         "3.00",
         "1.20",
         "V/m",
         "45\u00b0 35.0000 N",
         "3.88V",
         GpsClass::FixSentence},
        {"no GPS sentence",
         {noGps},
         loggedForm(noGps),
         "3.00",
         "1.20",
         "V/m",
         "45\u00b0 35.0000 N",
         "3.86V",
         GpsClass::NoSentence},
        {"GPGSA after the fix",
         {gsa},
         loggedForm(gsa),
         "3.00",
         "1.20",
         "V/m",
         "45\u00b0 35.0000 N",
         "3.85V",
         GpsClass::NoFix},
        {"void fix",
         {voidFix},
         loggedForm(voidFix),
         "4.20",
         "2.20",
         "V/m",
         "45\u00b0 35.0000 N",
         "3.84V",
         GpsClass::NoFix},
        {"battery at 3.44 V",
         {b344},
         loggedForm(b344),
         "4.30",
         "2.30",
         "V/m",
         "45\u00b0 38.0000 N",
         low.c_str(),
         GpsClass::FixSentence},
        {"battery at 3.46 V, still low",
         {b346},
         loggedForm(b346),
         "4.40",
         "2.40",
         "V/m",
         "45\u00b0 39.0000 N",
         low.c_str(),
         GpsClass::FixSentence},
        {"battery at 3.47 V",
         {b347},
         loggedForm(b347),
         "4.50",
         "2.50",
         "V/m",
         "45\u00b0 40.0000 N",
         "3.47V",
         GpsClass::FixSentence},
    };

    auto w = scripted();
    ASSERT_TRUE(w->instrumentConnected());
    std::string before; // the log as Start left it
    std::vector<std::pair<std::vector<std::string>, std::function<void()>>> rounds;
    for (const Shape& s : shapes)
        rounds.push_back({s.reads, [&, s] {
                              SCOPED_TRACE(s.what);
                              const std::string now = logText(*w);
                              EXPECT_EQ(now.substr(before.size()), s.logged);
                              before = now;
                              EXPECT_EQ(w->ui()->lbWband->text().toStdString(), s.wideband);
                              EXPECT_EQ(w->ui()->lbE2->text().toStdString(), s.band2);
                              EXPECT_EQ(w->ui()->lbWBandU->text().toStdString(), s.unit);
                              EXPECT_EQ(w->ui()->lbLat->text(), QString::fromUtf8(s.latitude));
                              EXPECT_EQ(w->ui()->lbBat->text().toStdString(), s.battery);
                              EXPECT_EQ(w->gpsState(), s.gps);
                          }});
    run(*w, rounds, [&] {
        before = logText(*w);
        // The lamp's one-second timer sets the GPS class back to "no fix" at each tick.
        const GpsLamp& lamp = *w->gpsLamp();
        for (QTimer* t : lamp.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
            if (t->interval() == 1000)
                t->stop();
    });
}

// The warning reacts to the average speed of the previous UTC second against the sample
// distance (5.0 m/s by default): 10 knots are 5.14 m/s, 9 knots 4.63 m/s. The very first
// fix divides an empty sum by an empty count, which compares as below.
TEST_F(AcquisitionReads, SpeedWarningFollowsThePreviousSecond) {
    struct Fix {
        const char* utc;
        const char* knots;
        bool warning; // shown after this fix
    } fixes[] = {
        {"120000.00", "10.0", false}, // the first fix: 0/0
        {"120001.00", "10.0", true},  // second 120000 was too fast
        {"120002.00", "9.0", true},   // second 120001 too, at 10 knots
        {"120003.00", "9.0", false},  // second 120002 at 9 knots
        {"120003.50", "10.0", false}, // same second: not looked at again
        {"120004.00", "10.0", false}, // second 120003: 9 and 10 knots, 4.89 m/s on average
        {"120005.00", "10.0", true},  // second 120004 at 10 knots
    };
    auto w = scripted();
    ASSERT_TRUE(w->instrumentConnected());
    ASSERT_EQ(w->sampleDistanceSetting().sampleDistance, 5.0f);
    std::vector<std::pair<std::vector<std::string>, std::function<void()>>> rounds;
    for (const Fix& f : fixes)
        rounds.push_back(
            {{block("MES=0.50;0.20;0.10;0.05;V/m;3.95V", fix(f.utc, f.knots, "4530.0001"))},
             [&, f] {
                 EXPECT_EQ(!w->ui()->lbWarning->isHidden(), f.warning)
                     << "after the fix of " << f.utc << " at " << f.knots;
             }});
    run(*w, rounds);
    EXPECT_EQ(w->ui()->lbWarning->text(), "Warning! Reduce speed.");
}

// Stop pressed while a block is half read: the part the loop already has goes in front
// of what Stop's wait reads, so the new log holds it with Stop's answer.
TEST_F(AcquisitionReads, StopKeepsTheBlockItCut) {
    auto w = scripted();
    ASSERT_TRUE(w->instrumentConnected());
    const std::string head =
        block("MES=0.50;0.20;0.10;0.05;V/m;3.95V", fix("120000.00", "1.0", "4530.0001"))
            .substr(0, 30);
    Steps steps(*w, clock);
    steps
        .then(
            "streaming", [&] { return w->acquisitionState() == AcquisitionState::Running; },
            [&] { script.add(0, bytes(head)); })
        .then("handled", handled())
        .then(
            "a new second, for Stop's log", [&] { return newLogNameDue(*w); },
            [&] { w->ui()->pbStop->click(); });
    steps.start();
    w->on_pbPause_clicked();
    w->ui()->pbStart->click();
    EXPECT_TRUE(steps.finished()) << "left at: " << steps.waitingFor();
    EXPECT_EQ(logText(*w), head + "#BM MES=0.50;0.20;0.10;0.05;V/m;3.95V*\r\n");
}

// Start after Pause while the paused instrument puts its "PAUSED" line just before the
// probe answer, and the answer comes in two reads: the line's frame end, before the
// answer's "#", is not the answer's end, so the probe is recognised whole and the run
// resumes (cut at the first read, it was taken for an unsupported "EZ-4K-7").
TEST_F(AcquisitionReads, PausedLineBeforeACutProbeAnswerDoesNotStopTheResume) {
    auto w = scripted();
    ASSERT_TRUE(w->instrumentConnected());
    probeAnswer = {{0, "PAUSED\r\n*\r\n#BM PRB=EZ-4K-7"}, {40, "2:12/11/19;V/m:0.20:200.00*\r\n"}};
    run(*w, {}); // streaming reached, Stop answered, no message box
    EXPECT_EQ(w->windowTitle(), "Kestrova v. 1.11.0 - EZ-4K-72");
}

// Blocks without a valid fix leave the readings held: a block without a fix sentence its
// values, position and speed, a void fix (whose values are shown) its position and speed;
// what is held is greyed, the strip says what is held since when and counts the blocks
// without a position. The first fix puts everything back; the count stays for the drive.
TEST_F(AcquisitionReads, ReadingsWithoutAFixAreShownHeld) {
    auto w = scripted();
    ASSERT_TRUE(w->instrumentConnected());
    const std::string noGps = "MES=0.60;0.30;0.20;0.10;V/m;3.95V\r\n" + tail;
    const std::string voidFix =
        block("MES=0.70;0.40;0.30;0.20;V/m;3.95V", "$GPRMC,120002.00,V,,,,,,,050320,,,N*00");
    Ui::ViewerUi& ui = *w->ui();
    const auto expectHeld = [&](bool position, bool values) {
        for (QLabel* v : {ui.lbWband, ui.lbE2, ui.lbE3, ui.lbE4, ui.lbWBandU})
            EXPECT_EQ(v->styleSheet(), values ? "color: #a0a0a0" : "color: black")
                << v->objectName().toStdString();
        for (QLabel* l : {ui.lbLat, ui.lbLong, ui.lbStripSpeed})
            EXPECT_EQ(l->isEnabled(), !position) << l->objectName().toStdString();
    };
    const auto expectHeldAll = [&](bool held) { expectHeld(held, held); };
    QTime fixedAt;
    // Held since the fix shown, whatever the block without one that came after it.
    const auto expectBanner = [&](const char* what) {
        const QRegularExpression banner(QStringLiteral("^No GPS fix \u2013 %1 held since "
                                                       "(\\d\\d:\\d\\d:\\d\\d)$")
                                            .arg(QLatin1String(what)));
        const auto m = banner.match(ui.lbStripData->text());
        ASSERT_TRUE(m.hasMatch()) << ui.lbStripData->text().toStdString();
        const QTime since = QTime::fromString(m.captured(1), "hh:mm:ss");
        EXPECT_LE(since.secsTo(fixedAt), 1) << m.captured(1).toStdString();
        EXPECT_GE(since.secsTo(fixedAt), 0) << m.captured(1).toStdString();
        EXPECT_TRUE(ui.lbStripData->font().bold());
    };
    const QString position = "45\u00b0 30.0001 N";
    run(*w,
        {{{block("MES=0.50;0.20;0.10;0.05;V/m;3.95V", fix("120000.00", "1.0", "4530.0001"))},
          [&] {
              fixedAt = clock.localNow().time();
              expectHeldAll(false);
              EXPECT_TRUE(ui.lbStripData->text().startsWith("Last block"));
              EXPECT_EQ(ui.lbStripBlocks->text(), "1 blocks");
          }},
         {{noGps},
          [&] {
              expectHeldAll(true);
              expectBanner("values");
              EXPECT_EQ(ui.lbWband->text(), "0.50");
              EXPECT_EQ(ui.lbLat->text(), position);
              EXPECT_EQ(ui.lbStripBlocks->text(), "2 blocks \u00b7 1 without position");
          }},
         {{voidFix},
          [&] {
              expectHeld(true, false);
              expectBanner("position");
              EXPECT_EQ(ui.lbWband->text(), "0.70") << "a void fix shows its values";
              EXPECT_EQ(ui.lbLat->text(), position) << "and keeps the position";
              EXPECT_EQ(ui.lbStripBlocks->text(), "3 blocks \u00b7 2 without position");
          }},
         {{block("MES=0.80;0.50;0.40;0.30;V/m;3.95V", fix("120003.00", "1.0", "4531.0000"))}, [&] {
              expectHeldAll(false);
              EXPECT_TRUE(ui.lbStripData->text().startsWith("Last block"))
                  << ui.lbStripData->text().toStdString();
              EXPECT_FALSE(ui.lbStripData->font().bold());
              EXPECT_EQ(ui.lbWband->text(), "0.80");
              EXPECT_EQ(ui.lbLat->text(), "45\u00b0 31.0000 N");
              EXPECT_EQ(ui.lbStripBlocks->text(), "4 blocks \u00b7 2 without position");
          }}});
    // Stopped: the readings go back to their placeholders, nothing is held.
    expectHeldAll(false);
    EXPECT_EQ(ui.lbStripData->text(), "");
}

// The strip's speed stands out only when the speed it shows is above the limit it shows:
// never "18 km/h (max 18 km/h)" in red, whatever the digits behind the rounding. The
// default sample distance, 5 m/s, allows 18 km/h.
TEST_F(AcquisitionReads, SpeedStandsOutOnlyAboveTheShownLimit) {
    struct Row {
        const char* utc;
        const char* knots;
        const char* shown;
        bool standsOut;
    } rows[] = {
        {"120000.00", "9.504", "18 km/h (max 18 km/h)", false}, // 17.6 km/h
        {"120001.00", "9.935", "18 km/h (max 18 km/h)", false}, // 18.4: above, not as shown
        {"120002.00", "10.260", "19 km/h (max 18 km/h)", true}, // 19.0
        {"120003.00", "30.0", "56 km/h (max 18 km/h)", true},   // 55.6
        {"120004.00", "5.0", "9 km/h (max 18 km/h)", false},    // 9.3
    };
    auto w = scripted();
    ASSERT_TRUE(w->instrumentConnected());
    ASSERT_EQ(w->sampleDistanceSetting().sampleDistance, 5.0f);
    std::vector<std::pair<std::vector<std::string>, std::function<void()>>> rounds;
    for (const Row& r : rows)
        rounds.push_back(
            {{block("MES=0.50;0.20;0.10;0.05;V/m;3.95V", fix(r.utc, r.knots, "4530.0001"))},
             [&, r] {
                 w->refreshStatusStrip();
                 EXPECT_EQ(w->ui()->lbStripSpeed->text().toStdString(), r.shown) << r.knots;
                 EXPECT_EQ(w->ui()->lbStripSpeed->font().bold(), r.standsOut) << r.knots;
             }});
    run(*w, rounds);
}
