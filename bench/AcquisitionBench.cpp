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

#include "LinkOptions.h"
#include "MessageBoxes.h"
#include "Resources.h"
#include "TempDir.h"
#include "ViewerUi.h"
#include "ui_ViewerUi.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPixmapCache>
#include <QProcess>
#include <QTimer>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace kestrova;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double ownCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// utime + stime of another process, from /proc/PID/stat (fields 14 and 15, in ticks).
double processCpuSeconds(qint64 pid) {
    if (pid <= 0)
        return 0;
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray all = f.readAll();
    const int close = all.lastIndexOf(')'); // the command name may hold blanks
    const QList<QByteArray> fields = all.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    // fields[0] is field 3 (state): utime is field 14, stime field 15.
    return (fields[11].toDouble() + fields[12].toDouble()) / sysconf(_SC_CLK_TCK);
}

// VmRSS and VmHWM of this process, in kB.
struct Rss {
    long current = 0;
    long peak = 0;
};
Rss residentSet() {
    Rss r;
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return r;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            r.current = line.mid(6).trimmed().split(' ').value(0).toLong();
        else if (line.startsWith("VmHWM:"))
            r.peak = line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return r;
}

class YesToEverything : public MessageBoxes {
public:
    void information(QWidget*, const QString&, const QString& t) override { note("information", t); }
    void warning(QWidget*, const QString&, const QString& t) override { note("warning", t); }
    void critical(QWidget*, const QString&, const QString& t) override { note("critical", t); }
    bool question(QWidget*, const QString&, const QString&) override { return true; }

private:
    static void note(const char* kind, const QString& t) {
        std::fprintf(stderr, "message box (%s): %s\n", kind, qPrintable(t));
    }
};

// q470-sim in its own process; the first line it prints is its device.
class SimulatorProcess {
public:
    bool start(const QString& program, int periodMs, const QStringList& more = {}) {
        process_.setProgram(program);
        process_.setArguments(QStringList{QStringLiteral("--period=%1").arg(periodMs),
                                          QStringLiteral("--erase-time=0")} +
                              more);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted(5000))
            return false;
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(5000))
                return false;
        device_ = QString::fromUtf8(process_.readLine()).trimmed();
        return !device_.isEmpty();
    }
    ~SimulatorProcess() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(3000))
                process_.kill();
        }
    }
    const QString& device() const { return device_; }
    qint64 pid() const { return process_.processId(); }

private:
    // Ends with this process, however this one ends.
    class Child : public QProcess {
    protected:
        void setupChildProcess() override { prctl(PR_SET_PDEATHSIG, SIGTERM); }
    };
    Child process_;
    QString device_;
};

// A block's end as handed to the program: when, and the wideband value it carries.
struct ReadyBlock {
    Clock::time_point ready;
    std::string wideband;
};

// Stands between q470-sim's terminal and a terminal of its own, which the program opens.
// Bytes pass unchanged both ways; when a write to the program completes a block ("*" CR
// LF after "MES="), the time just after the write is recorded: from then on the block's
// last byte is readable on the program's side.
class Relay {
public:
    bool open(const std::string& instrumentDevice) {
        instrument_ = ::open(instrumentDevice.c_str(), O_RDWR | O_NOCTTY);
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (instrument_ < 0 || master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return false;
        const char* name = ptsname(master_);
        if (!name)
            return false;
        device_ = name;
        // Kept open so the master never sees a hang-up while the program has its side
        // closed; never read. Raw, so nothing is echoed back towards the instrument.
        keepOpen_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY);
        if (keepOpen_ < 0 || pipe(stop_) != 0)
            return false;
        for (int fd : {instrument_, keepOpen_}) {
            termios t{};
            if (tcgetattr(fd, &t) != 0)
                return false;
            cfmakeraw(&t);
            cfsetispeed(&t, B115200);
            cfsetospeed(&t, B115200);
            if (tcsetattr(fd, TCSANOW, &t) != 0)
                return false;
        }
        thread_ = std::thread([this] { run(); });
        return true;
    }
    ~Relay() {
        if (thread_.joinable()) {
            const char c = 0;
            (void)!::write(stop_[1], &c, 1);
            thread_.join();
        }
        for (int fd : {instrument_, master_, keepOpen_, stop_[0], stop_[1]})
            if (fd >= 0)
                ::close(fd);
    }
    const std::string& device() const { return device_; }

    std::vector<ReadyBlock> takeBlocks() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<ReadyBlock> out(blocks_.begin(), blocks_.end());
        blocks_.clear();
        return out;
    }
    int blockCount() const { return count_; }

private:
    static bool writeAll(int fd, const char* data, std::size_t n) {
        while (n > 0) {
            const ssize_t put = ::write(fd, data, n);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            data += put;
            n -= static_cast<std::size_t>(put);
        }
        return true;
    }

    void run() {
        char buffer[4096];
        std::string pending; // text towards the program since the last block end
        for (;;) {
            pollfd fds[3] = {{instrument_, POLLIN, 0}, {master_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (poll(fds, 3, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[2].revents)
                return;
            if (fds[0].revents & POLLIN) {
                const ssize_t got = ::read(instrument_, buffer, sizeof buffer);
                if (got > 0) {
                    if (!writeAll(master_, buffer, static_cast<std::size_t>(got)))
                        return;
                    const Clock::time_point now = Clock::now();
                    pending.append(buffer, static_cast<std::size_t>(got));
                    noteBlocks(pending, now);
                }
            }
            if (fds[1].revents & POLLIN) {
                const ssize_t got = ::read(master_, buffer, sizeof buffer);
                if (got > 0 && !writeAll(instrument_, buffer, static_cast<std::size_t>(got)))
                    return;
            }
            if ((fds[0].revents | fds[1].revents) & (POLLHUP | POLLERR | POLLNVAL))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    void noteBlocks(std::string& pending, Clock::time_point now) {
        for (std::size_t end = pending.find("*\r\n"); end != std::string::npos;
             end = pending.find("*\r\n")) {
            const std::string frame = pending.substr(0, end);
            pending.erase(0, end + 3);
            // Blocks only: the answer to a measurement query ("#BM MES=...") is no block.
            const std::size_t mes = frame.find("MES=");
            if (mes == std::string::npos || frame.find("#BM") != std::string::npos)
                continue;
            const std::size_t from = mes + 4;
            const std::size_t semicolon = frame.find(';', from);
            std::lock_guard<std::mutex> lock(mutex_);
            blocks_.push_back({now, frame.substr(from, semicolon == std::string::npos
                                                             ? std::string::npos
                                                             : semicolon - from)});
            ++count_;
        }
    }

    int instrument_ = -1, master_ = -1, keepOpen_ = -1;
    int stop_[2] = {-1, -1};
    std::string device_;
    std::thread thread_;
    std::mutex mutex_;
    std::deque<ReadyBlock> blocks_;
    std::atomic<int> count_{0};
};

// Paints of a label whose text changed since its previous paint: the moment a new value
// reaches the screen.
class PaintWatch : public QObject {
public:
    struct Shown {
        Clock::time_point at;
        std::string text;
    };
    // keep: record every change (latency); otherwise only count them, so the bench's own
    // memory stays flat in the long runs.
    PaintWatch(QLabel* label, bool keep) : label_(label), keep_(keep) {
        label->installEventFilter(this);
        last_ = label->text().toStdString();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == label_ && event->type() == QEvent::Paint) {
            std::string text = label_->text().toStdString();
            if (text != last_) {
                if (keep_)
                    shown.push_back({Clock::now(), text});
                ++count;
                last_ = std::move(text);
            }
        }
        return false;
    }
    std::vector<Shown> shown;
    std::size_t count = 0;

private:
    QLabel* label_;
    bool keep_;
    std::string last_;
};

// Pairs each value change on screen with the newest block carrying that value whose end
// was readable before the paint. Blocks passed over were never shown on their own: either
// they carry the value of the block before them (the label does not change), or they were
// read together with a later block.
struct Matcher {
    std::vector<ReadyBlock> blocks;
    std::vector<double> latenciesMs;
    std::size_t nextBlock = 0, nextShown = 0, sameValue = 0, other = 0;

    void add(std::vector<ReadyBlock> more) {
        blocks.insert(blocks.end(), more.begin(), more.end());
    }
    void match(const std::vector<PaintWatch::Shown>& shown) {
        for (; nextShown < shown.size(); ++nextShown) {
            const PaintWatch::Shown& s = shown[nextShown];
            std::optional<std::size_t> found;
            bool later = false; // a block ended after this paint: it may still be coming
            for (std::size_t i = nextBlock; i < blocks.size(); ++i) {
                if (blocks[i].ready > s.at) {
                    later = true;
                    break;
                }
                if (blocks[i].wideband == s.text)
                    found = i;
            }
            if (!found) {
                if (!later)
                    return; // its block is not yet taken from the relay: try again later
                continue;   // a change of no block of ours (the value shown before Start)
            }
            for (std::size_t i = nextBlock; i < *found; ++i)
                ++(i > 0 && blocks[i].wideband == blocks[i - 1].wideband ? sameValue : other);
            latenciesMs.push_back(
                std::chrono::duration<double, std::milli>(s.at - blocks[*found].ready).count());
            nextBlock = *found + 1;
        }
    }
};

struct Options {
    std::string mode;
    double amount = 0;
    QString simProgram, d2xxLibrary;
    int periodMs = 0;
    int sampleSeconds = 10;
    int pixmapCacheKb = 0; // 0: the toolkit's default
    QString styleSheet;    // added to the application (trying a change of the window's look)
    std::optional<unsigned> seed;
};

std::optional<Options> parseOptions(int argc, char** argv) {
    if (argc < 3)
        return std::nullopt;
    Options o;
    o.mode = argv[1];
    o.amount = std::atof(argv[2]);
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        // Absolute: the working folder changes before they are used.
        if (name == "--sim")
            o.simProgram = QFileInfo(value).absoluteFilePath();
        else if (name == "--d2xx")
            o.d2xxLibrary = QFileInfo(value).absoluteFilePath();
        else if (name == "--period")
            o.periodMs = value.toInt();
        else if (name == "--pixmap-cache-kb")
            o.pixmapCacheKb = value.toInt();
        else if (name == "--style-sheet")
            o.styleSheet = value;
        else if (name == "--sample")
            o.sampleSeconds = std::max(1, value.toInt());
        else if (name == "--seed")
            o.seed = value.toUInt();
        else
            return std::nullopt;
    }
    if ((argc - 3) % 2 != 0 || o.amount <= 0 || o.simProgram.isEmpty() == o.d2xxLibrary.isEmpty())
        return std::nullopt;
    if (o.mode == "cpu")
        o.periodMs = o.periodMs > 0 ? o.periodMs : 1000;
    else if (o.mode == "memory" || (o.mode == "soak" && !o.simProgram.isEmpty()))
        o.periodMs = o.periodMs > 0 ? o.periodMs : 50;
    else if (o.mode == "latency" && !o.simProgram.isEmpty())
        o.periodMs = o.periodMs > 0 ? o.periodMs : 500;
    else
        return std::nullopt;
    return o;
}

long countLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().count('\n');
}

long countOf(const QString& path, const QByteArray& what) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().count(what);
}

// Blocks in a text as it arrived (q470-sim's block log) or as logged (line ends joined):
// line ends are dropped first, so a value split over two log lines still counts once.
struct BlockCount {
    long measurements = 0;
    long paused = 0;
};
BlockCount countBlocks(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray all = f.readAll();
    all.replace('\r', QByteArray()).replace('\n', QByteArray());
    return {all.count("MES=") - all.count("#BM MES="), all.count("PAUSED")};
}

// How late a 100 ms timer fires: the longest the event loop stayed away. Fixed storage
// (1 ms bins), so the measurement adds nothing to the memory it runs beside.
class LatenessMeter : public QObject {
public:
    static constexpr int intervalMs = 100;
    LatenessMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(intervalMs);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    }
    void start() {
        last_ = Clock::now();
        timer_.start();
    }
    void stop() { timer_.stop(); }
    // The longest lateness since the previous call.
    double takeWindowMax() {
        const double m = windowMax_;
        windowMax_ = 0;
        return m;
    }
    double max() const { return max_; }
    long ticks() const { return ticks_; }
    // Upper edge of the bin holding the p-th tick (nearest rank).
    double percentile(double p) const {
        const long rank = std::max(1L, static_cast<long>(std::ceil(p * ticks_)));
        long seen = 0;
        for (std::size_t i = 0; i < bins_.size(); ++i) {
            seen += bins_[i];
            if (seen >= rank)
                return i + 1 == bins_.size() ? max_ : static_cast<double>(i + 1);
        }
        return max_;
    }
    long over(int ms) const {
        long n = 0;
        for (std::size_t i = static_cast<std::size_t>(ms); i < bins_.size(); ++i)
            n += bins_[i];
        return n;
    }

private:
    void tick() {
        const Clock::time_point now = Clock::now();
        const double late = std::max(
            0.0, std::chrono::duration<double, std::milli>(now - last_).count() - intervalMs);
        last_ = now;
        ++ticks_;
        ++bins_[std::min(bins_.size() - 1, static_cast<std::size_t>(late))];
        max_ = std::max(max_, late);
        windowMax_ = std::max(windowMax_, late);
    }
    QTimer timer_;
    Clock::time_point last_;
    std::array<long, 10001> bins_{}; // 0..9999 ms, then 10 s and more
    long ticks_ = 0;
    double max_ = 0, windowMax_ = 0;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // Nearest rank.
    const std::size_t rank = static_cast<std::size_t>(std::max(1.0, std::ceil(p * v.size())));
    return v[std::min(rank, v.size()) - 1];
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<Options> opt = parseOptions(argc, argv);
    if (!opt) {
        std::fprintf(stderr,
                     "usage: kestrova-acquisition-bench cpu SECONDS|memory MINUTES|latency BLOCKS|\n"
                     "                                  soak MINUTES\n"
                     "           (--sim Q470_SIM | --d2xx LIBRARY) [--period MS] [--sample S]\n"
                     "           [--pixmap-cache-kb KB] [--style-sheet TEXT] [--seed N]\n"
                     "       latency and soak need --sim\n");
        return 2;
    }
    const Options& o = *opt;

    // As the window tests run: a temporary home and working folder, neutral locale,
    // offscreen unless told otherwise.
    test::TempDir home, data;
    qputenv("HOME", QByteArray::fromStdString(home.path().string()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home.path() / ".config").string()));
    qputenv("LC_ALL", "C.UTF-8");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    initialiseResources();
    QDir::setCurrent(QString::fromStdString(home.path().string()));
    setMessageBoxes(std::make_unique<YesToEverything>());
    if (!o.styleSheet.isEmpty())
        app.setStyleSheet(o.styleSheet);
    if (o.pixmapCacheKb > 0)
        QPixmapCache::setCacheLimit(o.pixmapCacheKb);

    const bool soak = o.mode == "soak";
    const unsigned seed = o.seed ? *o.seed : std::random_device{}();
    const QString blockLog = QString::fromStdString((home.path() / "blocks.log").string());
    QStringList simFaults;
    if (soak)
        simFaults = QStringList{QStringLiteral("--split-frames"), QStringLiteral("--garbage"),
                     QStringLiteral("--seed=%1").arg(seed),
                     QStringLiteral("--block-log=%1").arg(blockLog)};

    SimulatorProcess sim;
    std::unique_ptr<Relay> relay;
    QStringList arguments;
    if (!o.simProgram.isEmpty()) {
        if (!sim.start(o.simProgram, o.periodMs, simFaults)) {
            std::fprintf(stderr, "cannot start %s\n", qPrintable(o.simProgram));
            return 1;
        }
        QString device = sim.device();
        if (o.mode == "latency") {
            relay = std::make_unique<Relay>();
            if (!relay->open(device.toStdString())) {
                std::perror("relay");
                return 1;
            }
            device = QString::fromStdString(relay->device());
        }
        arguments = QStringList{QStringLiteral("--port"), device};
    } else {
        qputenv("KESTROVA_SIM_PERIOD", QByteArray::number(o.periodMs));
        qputenv("KESTROVA_SIM_ERASE_TIME", "0");
        arguments = QStringList{QStringLiteral("--d2xx"), o.d2xxLibrary};
    }
    QString error;
    const std::optional<LinkOptions> link = LinkOptions::parse(arguments, error);
    if (!link) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    ViewerUi window(*link, QString::fromStdString(data.path().string()));
    window.endProcess = [](int) {};
    window.show();
    window.initialiseAfterSplash();
    if (!window.instrumentConnected()) {
        std::fprintf(stderr, "the simulated instrument did not connect\n");
        return 1;
    }
    const QString logPath = window.sessionLog().fileName();
    const char* driver = o.simProgram.isEmpty() ? "d2xx-in-process" : "q470-sim-process";
    std::printf("mode=%s driver=%s period_ms=%d platform=%s pixmap_cache_limit_kb=%d\n",
                o.mode.c_str(), driver, o.periodMs, qPrintable(QApplication::platformName()),
                QPixmapCache::cacheLimit());
    if (soak)
        std::printf("seed=%u q470_sim_faults=\"%s\" user_actions=\"pause 2-10 s then Start, "
                    "alarm switched, limits dialog open 1-8 s then OK or Cancel; one every "
                    "5-25 s\"\n",
                    seed, qPrintable(simFaults.mid(0, 2).join(QLatin1Char(' '))));
    std::fflush(stdout);

    PaintWatch watch(window.ui()->lbWband, o.mode == "latency");
    Matcher matcher;
    QPushButton* stop = window.ui()->pbStop;
    const Clock::time_point started = Clock::now();
    QTimer sampler;
    QTimer checker;
    // The timers fire inside Start's click, after the blocks below have ended: what they
    // use lives here.
    struct {
        double cpu0 = 0, sim0 = 0;
        Clock::time_point wall0;
        std::size_t shown0 = 0;
    } m;
    const int windowMs = static_cast<int>(o.amount * 1000);
    const double durationS = o.amount * 60;

    // The soak's user: one action every 5 to 25 s, in an order drawn from the seed.
    std::mt19937 rng(seed);
    const auto uniformMs = [&rng](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(rng);
    };
    struct {
        int pauses = 0, resumes = 0, alarmOn = 0, alarmOff = 0, limitsOpened = 0,
            limitsOk = 0, limitsCancel = 0, depth = 0, maxDepth = 0;
        bool finishing = false, pausedAtStop = false;
        Clock::time_point stopClicked;
        double stopClickMs = 0;
    } user;
    struct Sample {
        double t;
        long rss, hwm;
        std::size_t heap;
        double lateMax;
    };
    std::vector<Sample> samples;
    samples.reserve(static_cast<std::size_t>(durationS / o.sampleSeconds) + 16);
    LatenessMeter lateness;
    QTimer actions;
    actions.setSingleShot(true);
    const auto openLimitsDialog = []() -> QWidget* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("kestrova::LimitsDialog") && w->isVisible())
                return w;
        return nullptr;
    };
    QObject::connect(&actions, &QTimer::timeout, &window, [&] {
        if (user.finishing)
            return;
        actions.start(uniformMs(5000, 25000));
        Ui::ViewerUi* ui = window.ui();
        int pick = uniformMs(0, 2);
        if (pick == 0 && !ui->pbPause->isEnabled())
            pick = 1; // paused already
        if (pick == 2 && openLimitsDialog())
            pick = 1; // one dialog at a time
        if (pick == 0) {
            ui->pbPause->click();
            ++user.pauses;
            // Start again, as the user does; the click runs the reading loop again, inside
            // this timer's call, until Stop.
            QTimer::singleShot(uniformMs(2000, 10000), &window, [&] {
                if (user.finishing || !window.ui()->pbStart->isEnabled())
                    return;
                ++user.resumes;
                user.maxDepth = std::max(user.maxDepth, ++user.depth);
                window.ui()->pbStart->click();
                --user.depth;
            });
        } else if (pick == 1) {
            ui->actionAlarm->trigger();
            ++(ui->actionAlarm->isChecked() ? user.alarmOn : user.alarmOff);
        } else {
            ui->actionLimits->trigger();
            ++user.limitsOpened;
            const bool ok = uniformMs(0, 1) == 1;
            QTimer::singleShot(uniformMs(1000, 8000), &window, [&, ok] {
                QWidget* dialog = openLimitsDialog();
                auto* box = dialog ? dialog->findChild<QDialogButtonBox*>() : nullptr;
                if (!box)
                    return;
                if (QPushButton* b =
                        box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)) {
                    b->click();
                    ++(ok ? user.limitsOk : user.limitsCancel);
                }
            });
        }
    });

    if (o.mode == "cpu") {
        // Measured from 5 s after Start: erase (3 s), first block a period later.
        QTimer::singleShot(5000, &window, [&] {
            m.cpu0 = ownCpuSeconds();
            m.sim0 = processCpuSeconds(sim.pid());
            m.wall0 = Clock::now();
            m.shown0 = watch.count;
            QTimer::singleShot(windowMs, &window, [&] {
                const double cpu = ownCpuSeconds() - m.cpu0;
                const double simCpu = processCpuSeconds(sim.pid()) - m.sim0;
                const double wall = seconds(Clock::now() - m.wall0);
                std::printf("wall_s=%.2f cpu_ms=%.1f cpu_percent_of_one_core=%.3f "
                            "values_shown=%zu",
                            wall, cpu * 1000, 100 * cpu / wall, watch.count - m.shown0);
                if (sim.pid() > 0)
                    std::printf(" q470_sim_cpu_ms=%.1f q470_sim_percent=%.3f", simCpu * 1000,
                                100 * simCpu / wall);
                std::printf("\n");
                stop->click();
            });
        });
    } else if (o.mode == "memory" || soak) {
        sampler.setInterval(o.sampleSeconds * 1000);
        QObject::connect(&sampler, &QTimer::timeout, &window, [&] {
            const Rss r = residentSet();
            const double t = seconds(Clock::now() - started);
            const struct mallinfo2 heap = mallinfo2();
            const std::size_t heapKb = (heap.uordblks + heap.hblkhd) / 1024;
            std::printf("sample t_s=%.0f rss_kb=%ld hwm_kb=%ld heap_in_use_kb=%zu "
                        "heap_free_kb=%zu log_bytes=%lld cpu_s=%.2f values_shown=%zu",
                        t, r.current, r.peak, heapKb, heap.fordblks / 1024,
                        static_cast<long long>(QFile(logPath).size()), ownCpuSeconds(),
                        watch.count);
            if (soak) {
                const double late = lateness.takeWindowMax();
                samples.push_back({t, r.current, r.peak, heapKb, late});
                std::printf(" late_max_ms=%.1f paused=%d depth=%d pauses=%d alarm_switches=%d "
                            "limits_dialogs=%d q470_sim_cpu_s=%.2f",
                            late, window.ui()->pbPause->isEnabled() ? 0 : 1, user.depth,
                            user.pauses, user.alarmOn + user.alarmOff, user.limitsOpened,
                            processCpuSeconds(sim.pid()));
            }
            std::printf("\n");
            std::fflush(stdout);
            if (t + 0.5 >= durationS) {
                sampler.stop();
                if (soak) {
                    user.finishing = true;
                    actions.stop();
                    user.pausedAtStop = !window.ui()->pbPause->isEnabled();
                    user.stopClicked = Clock::now();
                }
                stop->click();
                if (soak)
                    user.stopClickMs = std::chrono::duration<double, std::milli>(
                                           Clock::now() - user.stopClicked)
                                           .count();
            }
        });
        sampler.start();
        if (soak) {
            lateness.start();
            actions.start(uniformMs(5000, 25000));
        }
    } else { // latency
        checker.setInterval(200);
        QObject::connect(&checker, &QTimer::timeout, &window, [&] {
            matcher.add(relay->takeBlocks());
            matcher.match(watch.shown);
            if (matcher.latenciesMs.size() >= static_cast<std::size_t>(o.amount)) {
                checker.stop();
                stop->click();
            }
        });
        checker.start();
    }

    const Rss before = residentSet();
    window.ui()->pbStart->click(); // erase, then the loop until Stop
    const double wall = seconds(Clock::now() - started);
    lateness.stop();

    if (soak) {
        const double unwindMs =
            std::chrono::duration<double, std::milli>(Clock::now() - user.stopClicked).count();
        // The stream ends with Stop's measurement query: the block log must stop growing.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const qint64 blockLogA = QFileInfo(blockLog).size();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const qint64 blockLogB = QFileInfo(blockLog).size();
        const Rss r = residentSet();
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
                std::printf("at_min=%g t_s=%.0f rss_kb=%ld hwm_kb=%ld heap_in_use_kb=%zu\n",
                            minute, s->t, s->rss, s->hwm, s->heap);
        }
        const Sample* one = at(1);
        if (one && std::abs(one->t - 60) > o.sampleSeconds)
            one = nullptr; // a run shorter than a minute has no growth after it
        long maxAfterOne = 0;
        for (const Sample& s : samples)
            if (one && s.t >= one->t)
                maxAfterOne = std::max(maxAfterOne, s.rss);
        const BlockCount sent = countBlocks(blockLog);
        const BlockCount logged = countBlocks(logPath);
        int dialogsLeft = 0;
        for (QWidget* w : QApplication::allWidgets())
            dialogsLeft += w->inherits("kestrova::LimitsDialog") ? 1 : 0;
        std::printf("end wall_s=%.0f rss_before_start_kb=%ld final_rss_kb=%ld peak_rss_kb=%ld "
                    "growth_after_min1_kb=%ld max_growth_after_min1_kb=%ld "
                    "cpu_percent_of_one_core=%.2f q470_sim_cpu_s=%.2f\n",
                    wall, before.current, r.current, r.peak, one ? r.current - one->rss : 0,
                    one ? maxAfterOne - one->rss : 0, 100 * ownCpuSeconds() / wall,
                    processCpuSeconds(sim.pid()));
        std::printf("lateness ticks=%ld max_ms=%.1f p99_ms<=%.0f p999_ms<=%.0f over_50ms=%ld "
                    "over_100ms=%ld over_500ms=%ld\n",
                    lateness.ticks(), lateness.max(), lateness.percentile(0.99),
                    lateness.percentile(0.999), lateness.over(50), lateness.over(100),
                    lateness.over(500));
        std::printf("user pauses=%d starts_again=%d deepest_nested_start=%d alarm_on=%d "
                    "alarm_off=%d limits_opened=%d limits_ok=%d limits_cancel=%d "
                    "limits_dialogs_left=%d\n",
                    user.pauses, user.resumes, user.maxDepth, user.alarmOn, user.alarmOff,
                    user.limitsOpened, user.limitsOk, user.limitsCancel, dialogsLeft);
        std::printf("stop paused_at_stop=%d click_ms=%.1f until_start_returned_ms=%.1f "
                    "stream_ended=%d start_enabled=%d pause_enabled=%d\n",
                    user.pausedAtStop ? 1 : 0, user.stopClickMs, unwindMs,
                    blockLogA == blockLogB ? 1 : 0,
                    window.ui()->pbStart->isEnabled() ? 1 : 0,
                    window.ui()->pbPause->isEnabled() ? 1 : 0);
        std::printf("blocks sent_measurement=%ld sent_paused=%ld logged_measurement=%ld "
                    "logged_paused=%ld log_lines=%ld log_bytes=%lld values_shown=%zu\n",
                    sent.measurements, sent.paused, logged.measurements, logged.paused,
                    countLines(logPath), static_cast<long long>(QFile(logPath).size()),
                    watch.count);
    }

    if (o.mode == "memory") {
        const Rss r = residentSet();
        std::printf("end wall_s=%.0f rss_before_start_kb=%ld final_rss_kb=%ld peak_rss_kb=%ld "
                    "log_lines=%ld log_blocks=%ld log_bytes=%lld values_shown=%zu "
                    "cpu_percent_of_one_core=%.2f\n",
                    wall, before.current, r.current, r.peak, countLines(logPath),
                    countOf(logPath, "MES="), static_cast<long long>(QFile(logPath).size()),
                    watch.count, 100 * ownCpuSeconds() / wall);
    } else if (o.mode == "latency") {
        matcher.add(relay->takeBlocks());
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
    }
    // As the window's close handler does: the port is not closed by its destructor.
    window.port()->closeDevice();
    std::fflush(stdout);
    return 0;
}
