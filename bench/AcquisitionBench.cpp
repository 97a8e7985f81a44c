// The live acquisition measured on the real monitoring window, driven as a user drives it
// (Start, then Stop from a timer), against the simulated instrument:
//
//   cpu SECONDS      processor time of the process over SECONDS of acquisition, measured
//                    from 5 s after Start (the memory erase takes 3 s)
//   memory MINUTES   resident set sampled every --sample seconds while blocks arrive and
//                    the session log is written; peak, final and growth after minute one
//   latency BLOCKS   from the moment a block's last byte becomes readable on the port to
//                    the paint of the wideband label showing its value
//   soak MINUTES     the memory mode with line faults (split frames, noise between frames)
//                    for the whole run and a user at random moments: Pause and Start again,
//                    the alarm switched, the limits dialog opened and closed (OK or Cancel);
//                    the event loop's lateness measured by a 100 ms timer; at the end Stop,
//                    and the session log's blocks counted against q470-sim's --block-log
//
// Driver (one of):
//   --sim PATH     run PATH (q470-sim) as its own process and open its pseudo-terminal
//                  with --port: only this program's work is in the process's figures
//   --d2xx PATH    load PATH (libq470-sim-d2xx.so): the simulator runs inside this process
// Options: --period MS (block period; defaults 1000, 50, 500, 50 for the four modes),
//          --sample S (memory mode, default 10), --pixmap-cache-kb KB (the toolkit's
//          pixmap cache limit, to tell its growth from the program's; default untouched),
//          --style-sheet TEXT (an application style sheet, to try a change of the look).
//          --seed N (soak: the user's moments and q470-sim's faults; default drawn from
//          the system, and printed).
// The soak needs --sim (q470-sim's faults and its block log). The latency mode needs --sim
// too: a relay thread stands between q470-sim's terminal and a terminal of its own, so it
// knows when each block's end is handed to the program.
//
// Each mode prints key=value lines; the memory and soak modes print one line per sample as
// they go.

#include "AcquisitionModes.h"
#include "AcquisitionOptions.h"
#include "AcquisitionRig.h"
#include "FtdiPort.h"
#include "TemporaryHome.h"
#include "ViewerUi.h"

#include <QApplication>
#include <QPixmapCache>

#include <cstdio>
#include <optional>

using namespace kestrova;
using namespace kestrova::bench;

int main(int argc, char** argv) {
    const std::optional<AcquisitionOptions> opt = AcquisitionOptions::parse(argc, argv);
    if (!opt) {
        std::fprintf(
            stderr, "usage: kestrova-acquisition-bench cpu SECONDS|memory MINUTES|latency BLOCKS|\n"
                    "                                  soak MINUTES\n"
                    "           (--sim Q470_SIM | --d2xx LIBRARY) [--period MS] [--sample S]\n"
                    "           [--pixmap-cache-kb KB] [--style-sheet TEXT] [--seed N]\n"
                    "       latency and soak need --sim\n");
        return 2;
    }
    const AcquisitionOptions& o = *opt;

    TemporaryHome home;
    if (!home.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    AcquisitionRig rig;
    if (!rig.open(o, home))
        return 1;

    const char* driver = o.simProgram.isEmpty() ? "d2xx-in-process" : "q470-sim-process";
    std::printf("mode=%s driver=%s period_ms=%d platform=%s pixmap_cache_limit_kb=%d\n",
                o.mode.c_str(), driver, o.periodMs, qPrintable(QApplication::platformName()),
                QPixmapCache::cacheLimit());
    std::fflush(stdout);

    int result = 0;
    if (o.mode == "cpu")
        result = runCpu(rig, o);
    else if (o.mode == "memory")
        result = runMemory(rig, o);
    else if (o.mode == "latency")
        result = runLatency(rig, o);
    else
        result = runSoak(rig, o);
    // As the window's close handler does: the port is not closed by its destructor.
    rig.window().port()->closeDevice();
    std::fflush(stdout);
    return result;
}
