#include "AcquisitionModes.h"

#include "AcquisitionOptions.h"
#include "AcquisitionRig.h"
#include "BenchClock.h"
#include "CpuTime.h"
#include "FileCounts.h"
#include "LatencyMatcher.h"
#include "LatenessMeter.h"
#include "PaintWatch.h"
#include "ResidentSet.h"
#include "SoakUser.h"
#include "ViewerUi.h"
#include "ui_ViewerUi.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace kestrova::bench {

namespace {

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // Nearest rank.
    const std::size_t rank = static_cast<std::size_t>(std::max(1.0, std::ceil(p * v.size())));
    return v[std::min(rank, v.size()) - 1];
}

struct MemorySample {
    double t;
    ResidentSet rss;
    std::size_t heapKb;
};

// Prints a sample line without its end: the soak adds its own figures.
MemorySample printMemorySample(Clock::time_point started, const QString& logPath,
                               std::size_t valuesShown) {
    const ResidentSet r = residentSet();
    const double t = seconds(Clock::now() - started);
    const struct mallinfo2 heap = mallinfo2();
    const std::size_t heapKb = (heap.uordblks + heap.hblkhd) / 1024;
    std::printf("sample t_s=%.0f rss_kb=%ld hwm_kb=%ld heap_in_use_kb=%zu "
                "heap_free_kb=%zu log_bytes=%lld cpu_s=%.2f values_shown=%zu",
                t, r.current, r.peak, heapKb, heap.fordblks / 1024,
                static_cast<long long>(QFile(logPath).size()), ownCpuSeconds(), valuesShown);
    return {t, r, heapKb};
}

} // namespace

int runCpu(AcquisitionRig& rig, const AcquisitionOptions& o) {
    ViewerUi& window = rig.window();
    PaintWatch watch(window.ui()->lbWband, false);
    QPushButton* stop = window.ui()->pbStop;
    const int windowMs = static_cast<int>(o.amount * 1000);
    // The timers fire inside Start's click: what they use lives here.
    struct {
        double cpu0 = 0, sim0 = 0;
        Clock::time_point wall0;
        std::size_t shown0 = 0;
    } m;
    // Measured from 5 s after Start: erase (3 s), first block a period later.
    QTimer::singleShot(5000, &window, [&] {
        m.cpu0 = ownCpuSeconds();
        m.sim0 = processCpuSeconds(rig.simulatorPid());
        m.wall0 = Clock::now();
        m.shown0 = watch.count;
        QTimer::singleShot(windowMs, &window, [&] {
            const double cpu = ownCpuSeconds() - m.cpu0;
            const double simCpu = processCpuSeconds(rig.simulatorPid()) - m.sim0;
            const double wall = seconds(Clock::now() - m.wall0);
            std::printf("wall_s=%.2f cpu_ms=%.1f cpu_percent_of_one_core=%.3f "
                        "values_shown=%zu",
                        wall, cpu * 1000, 100 * cpu / wall, watch.count - m.shown0);
            if (rig.simulatorPid() > 0)
                std::printf(" q470_sim_cpu_ms=%.1f q470_sim_percent=%.3f", simCpu * 1000,
                            100 * simCpu / wall);
            std::printf("\n");
            stop->click();
        });
    });
    window.ui()->pbStart->click(); // erase, then the loop until Stop
    return 0;
}

int runMemory(AcquisitionRig& rig, const AcquisitionOptions& o) {
    ViewerUi& window = rig.window();
    const QString& logPath = rig.logPath();
    PaintWatch watch(window.ui()->lbWband, false);
    QPushButton* stop = window.ui()->pbStop;
    const Clock::time_point started = Clock::now();
    const double durationS = o.amount * 60;
    QTimer sampler;
    sampler.setInterval(o.sampleSeconds * 1000);
    QObject::connect(&sampler, &QTimer::timeout, &window, [&] {
        const MemorySample s = printMemorySample(started, logPath, watch.count);
        std::printf("\n");
        std::fflush(stdout);
        if (s.t + 0.5 >= durationS) {
            sampler.stop();
            stop->click();
        }
    });
    sampler.start();

    const ResidentSet before = residentSet();
    window.ui()->pbStart->click(); // erase, then the loop until Stop
    const double wall = seconds(Clock::now() - started);

    const ResidentSet r = residentSet();
    std::printf("end wall_s=%.0f rss_before_start_kb=%ld final_rss_kb=%ld peak_rss_kb=%ld "
                "log_lines=%ld log_blocks=%ld log_bytes=%lld values_shown=%zu "
                "cpu_percent_of_one_core=%.2f\n",
                wall, before.current, r.current, r.peak, countLines(logPath),
                countOf(logPath, "MES="), static_cast<long long>(QFile(logPath).size()),
                watch.count, 100 * ownCpuSeconds() / wall);
    return 0;
}

int runLatency(AcquisitionRig& rig, const AcquisitionOptions& o) {
    ViewerUi& window = rig.window();
    Relay& relay = *rig.relay();
    PaintWatch watch(window.ui()->lbWband, true);
    LatencyMatcher matcher;
    QPushButton* stop = window.ui()->pbStop;
    QTimer checker;
    checker.setInterval(200);
    QObject::connect(&checker, &QTimer::timeout, &window, [&] {
        matcher.add(relay.takeBlocks());
        matcher.match(watch.shown);
        if (matcher.latenciesMs.size() >= static_cast<std::size_t>(o.amount)) {
            checker.stop();
            stop->click();
        }
    });
    checker.start();

    window.ui()->pbStart->click(); // erase, then the loop until Stop

    matcher.add(relay.takeBlocks());
    matcher.match(watch.shown);
    std::vector<double> ms = matcher.latenciesMs;
    ms.resize(std::min(ms.size(), static_cast<std::size_t>(o.amount)));
    double mean = 0;
    for (double v : ms)
        mean += v;
    mean = ms.empty() ? 0 : mean / ms.size();
    std::printf("blocks_relayed=%zu measured=%zu not_shown_same_value=%zu "
                "not_shown_other=%zu median_ms=%.1f p95_ms=%.1f max_ms=%.1f min_ms=%.1f "
                "mean_ms=%.1f\n",
                matcher.blocks.size(), ms.size(), matcher.sameValue, matcher.other,
                percentile(ms, 0.5), percentile(ms, 0.95),
                ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()),
                ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()), mean);
    std::vector<int> histogram(12);
    for (double v : ms)
        ++histogram[std::min<std::size_t>(11, static_cast<std::size_t>(v / 10))];
    std::printf("histogram_10ms:");
    for (int h : histogram)
        std::printf(" %d", h);
    std::printf(" (last bin: 110 ms and more)\n");
    return 0;
}

int runSoak(AcquisitionRig& rig, const AcquisitionOptions& o) {
    std::printf("seed=%u q470_sim_faults=\"%s\" user_actions=\"pause 2-10 s then Start, "
                "alarm switched, limits dialog open 1-8 s then OK or Cancel; one every "
                "5-25 s\"\n",
                rig.seed(), qPrintable(rig.simulatorFaults().mid(0, 2).join(QLatin1Char(' '))));
    std::fflush(stdout);

    ViewerUi& window = rig.window();
    Ui::ViewerUi* ui = window.ui();
    const QString& logPath = rig.logPath();
    PaintWatch watch(ui->lbWband, false);
    QPushButton* stop = ui->pbStop;
    const Clock::time_point started = Clock::now();
    const double durationS = o.amount * 60;
    SoakUser user(window, rig.seed());
    // Stop, as the sampler presses it at the end.
    struct {
        bool pausedAtStop = false;
        Clock::time_point clicked;
        double clickMs = 0;
    } stopping;
    struct Sample {
        double t;
        long rss, hwm;
        std::size_t heap;
        double lateMax;
    };
    std::vector<Sample> samples;
    samples.reserve(static_cast<std::size_t>(durationS / o.sampleSeconds) + 16);
    LatenessMeter lateness;

    QTimer sampler;
    sampler.setInterval(o.sampleSeconds * 1000);
    QObject::connect(&sampler, &QTimer::timeout, &window, [&] {
        const MemorySample s = printMemorySample(started, logPath, watch.count);
        const double late = lateness.takeWindowMax();
        samples.push_back({s.t, s.rss.current, s.rss.peak, s.heapKb, late});
        const SoakUser::Counts& did = user.counts();
        std::printf(" late_max_ms=%.1f paused=%d depth=%d pauses=%d alarm_switches=%d "
                    "limits_dialogs=%d q470_sim_cpu_s=%.2f",
                    late, ui->pbPause->isEnabled() ? 0 : 1, did.depth, did.pauses,
                    did.alarmOn + did.alarmOff, did.limitsOpened,
                    processCpuSeconds(rig.simulatorPid()));
        std::printf("\n");
        std::fflush(stdout);
        if (s.t + 0.5 >= durationS) {
            sampler.stop();
            user.finish();
            stopping.pausedAtStop = !ui->pbPause->isEnabled();
            stopping.clicked = Clock::now();
            stop->click();
            stopping.clickMs = milliseconds(Clock::now() - stopping.clicked);
        }
    });
    sampler.start();
    lateness.start();
    user.start();

    const ResidentSet before = residentSet();
    ui->pbStart->click(); // erase, then the loop until Stop
    const double wall = seconds(Clock::now() - started);
    lateness.stop();

    const double unwindMs = milliseconds(Clock::now() - stopping.clicked);
    // The stream ends with Stop's measurement query: the block log must stop growing.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const qint64 blockLogA = QFileInfo(rig.blockLog()).size();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const qint64 blockLogB = QFileInfo(rig.blockLog()).size();
    const ResidentSet r = residentSet();
    const auto at = [&](double minute) -> const Sample* {
        const Sample* best = nullptr;
        for (const Sample& s : samples)
            if (!best || std::abs(s.t - minute * 60) < std::abs(best->t - minute * 60))
                best = &s;
        return best;
    };
    for (double minute : {1.0, 5.0, 10.0, 20.0, 30.0}) {
        const Sample* s = at(minute);
        if (s && std::abs(s->t - minute * 60) <= o.sampleSeconds)
            std::printf("at_min=%g t_s=%.0f rss_kb=%ld hwm_kb=%ld heap_in_use_kb=%zu\n", minute,
                        s->t, s->rss, s->hwm, s->heap);
    }
    const Sample* one = at(1);
    if (one && std::abs(one->t - 60) > o.sampleSeconds)
        one = nullptr; // a run shorter than a minute has no growth after it
    long maxAfterOne = 0;
    for (const Sample& s : samples)
        if (one && s.t >= one->t)
            maxAfterOne = std::max(maxAfterOne, s.rss);
    const BlockCount sent = countBlocks(rig.blockLog());
    const BlockCount logged = countBlocks(logPath);
    int dialogsLeft = 0;
    for (QWidget* w : QApplication::allWidgets())
        dialogsLeft += w->inherits("kestrova::LimitsDialog") ? 1 : 0;
    const SoakUser::Counts& did = user.counts();
    std::printf("end wall_s=%.0f rss_before_start_kb=%ld final_rss_kb=%ld peak_rss_kb=%ld "
                "growth_after_min1_kb=%ld max_growth_after_min1_kb=%ld "
                "cpu_percent_of_one_core=%.2f q470_sim_cpu_s=%.2f\n",
                wall, before.current, r.current, r.peak, one ? r.current - one->rss : 0,
                one ? maxAfterOne - one->rss : 0, 100 * ownCpuSeconds() / wall,
                processCpuSeconds(rig.simulatorPid()));
    std::printf("lateness ticks=%ld max_ms=%.1f p99_ms<=%.0f p999_ms<=%.0f over_50ms=%ld "
                "over_100ms=%ld over_500ms=%ld\n",
                lateness.ticks(), lateness.max(), lateness.percentile(0.99),
                lateness.percentile(0.999), lateness.over(50), lateness.over(100),
                lateness.over(500));
    std::printf("user pauses=%d starts_again=%d deepest_nested_start=%d alarm_on=%d "
                "alarm_off=%d limits_opened=%d limits_ok=%d limits_cancel=%d "
                "limits_dialogs_left=%d\n",
                did.pauses, did.resumes, did.maxDepth, did.alarmOn, did.alarmOff, did.limitsOpened,
                did.limitsOk, did.limitsCancel, dialogsLeft);
    std::printf("stop paused_at_stop=%d click_ms=%.1f until_start_returned_ms=%.1f "
                "stream_ended=%d start_enabled=%d pause_enabled=%d\n",
                stopping.pausedAtStop ? 1 : 0, stopping.clickMs, unwindMs,
                blockLogA == blockLogB ? 1 : 0, ui->pbStart->isEnabled() ? 1 : 0,
                ui->pbPause->isEnabled() ? 1 : 0);
    std::printf("blocks sent_measurement=%ld sent_paused=%ld logged_measurement=%ld "
                "logged_paused=%ld log_lines=%ld log_bytes=%lld values_shown=%zu\n",
                sent.measurements, sent.paused, logged.measurements, logged.paused,
                countLines(logPath), static_cast<long long>(QFile(logPath).size()), watch.count);
    return 0;
}

} // namespace kestrova::bench
