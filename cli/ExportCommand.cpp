#include "ExportCommand.h"

#include "GpxWriter.h"
#include "InputBytes.h"
#include "KmlWriter.h"
#include "LoggedTextParser.h"
#include "MemoryDump.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <ostream>
#include <thread>

namespace kestrova {

const char* const exportUsage =
    "Usage:\n"
    "  kestrova-export [--dump] INPUT --gpx OUTPUT.gpx\n"
    "  kestrova-export [--dump] INPUT --kml OUTPUT.kml [--limits WB,E2,E3,E4]\n"
    "\n"
    "Exports logged survey data to GPX tracks (one file per band) or to a KML map.\n"
    "\n"
    "  INPUT            a logged-data text file (a session log); with --dump, an\n"
    "                   instrument memory dump (Q470Data.bin)\n"
    "  --gpx OUTPUT.gpx writes DIR/NAME_<band>.gpx for every band, where DIR is the\n"
    "                   folder of OUTPUT.gpx and NAME its file name without \".gpx\"\n"
    "  --kml OUTPUT.kml writes one KML map\n"
    "  --limits L       the four alarm limits in band order (wideband, 2140 MHz,\n"
    "                   1840 MHz, 940 MHz) that set the map's colour ranges;\n"
    "                   default 200,200,200,200\n"
    "  --help           shows this text\n"
    "\n"
    "Exit status: 0 done, 2 usage error, 3 parse error in INPUT, 4 INPUT cannot be\n"
    "read, 5 an output file cannot be written.\n";

namespace {

bool parseLimits(const std::string& text, std::array<float, 4>& limits) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < limits.size(); ++i) {
        std::size_t end = text.find(',', start);
        const bool last = i + 1 == limits.size();
        if (last != (end == std::string::npos))
            return false;
        if (last)
            end = text.size();
        const char* first = text.data() + start;
        const char* past = text.data() + end;
        auto result = std::from_chars(first, past, limits[i]);
        if (result.ec != std::errc() || result.ptr != past || !std::isfinite(limits[i]) ||
            limits[i] <= 0.0f)
            return false;
        start = end + 1;
    }
    return true;
}

// Shows "kestrova-export: <task>... 3 s" on the terminal once a task runs longer than a
// second, and wipes the line when it ends.
class ProgressLine {
public:
    ProgressLine(std::ostream& err, bool enabled) : err_(err), enabled_(enabled) {}
    ~ProgressLine() { stop(); }

    void start(const std::string& task) {
        stop();
        if (!enabled_)
            return;
        task_ = task;
        running_ = true;
        thread_ = std::thread([this] { tick(); });
    }

    void stop() {
        if (!thread_.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            running_ = false;
        }
        wake_.notify_all();
        thread_.join();
        if (shown_) {
            err_ << "\r\033[K" << std::flush;
            shown_ = false;
        }
    }

private:
    void tick() {
        using namespace std::chrono;
        const auto begin = steady_clock::now();
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, seconds(1), [this] { return !running_; }))
            return;
        do {
            const auto elapsed = duration_cast<seconds>(steady_clock::now() - begin).count();
            err_ << "\rkestrova-export: " << task_ << "... " << elapsed << " s" << std::flush;
            shown_ = true;
        } while (!wake_.wait_for(lock, milliseconds(500), [this] { return !running_; }));
    }

    std::ostream& err_;
    bool enabled_;
    std::string task_;
    bool running_ = false;
    bool shown_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

std::size_t lineOfOffset(const std::string& bytes, std::size_t offset) {
    offset = std::min(offset, bytes.size());
    return 1 + static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + offset, '\n'));
}

} // namespace

std::optional<ExportOptions> parseExportArguments(const std::vector<std::string>& args,
                                                  std::string& error) {
    ExportOptions o;
    bool haveInput = false, haveOutput = false, haveLimits = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* option) -> const std::string* {
            if (i + 1 >= args.size()) {
                error = std::string(option) + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
            return o;
        }
        if (a == "--dump") {
            o.dump = true;
        } else if (a == "--gpx" || a == "--kml") {
            if (haveOutput) {
                error = "give one output, --gpx or --kml";
                return std::nullopt;
            }
            const std::string* v = value(a.c_str());
            if (!v)
                return std::nullopt;
            o.format = a == "--gpx" ? ExportOptions::Format::Gpx : ExportOptions::Format::Kml;
            o.output = *v;
            haveOutput = true;
        } else if (a == "--limits") {
            const std::string* v = value("--limits");
            if (!v)
                return std::nullopt;
            if (!parseLimits(*v, o.limits)) {
                error = "--limits takes four positive numbers separated by commas, such as "
                        "6,3,3,3 (got \"" +
                        *v + "\")";
                return std::nullopt;
            }
            haveLimits = true;
        } else if (a.size() > 1 && a[0] == '-') {
            error = "unknown option " + a;
            return std::nullopt;
        } else if (haveInput) {
            error = "more than one input file (" + o.input + ", " + a + ")";
            return std::nullopt;
        } else {
            o.input = a;
            haveInput = true;
        }
    }
    if (!haveInput) {
        error = "no input file";
        return std::nullopt;
    }
    if (!haveOutput) {
        error = "no output: give --gpx OUTPUT.gpx or --kml OUTPUT.kml";
        return std::nullopt;
    }
    if (o.output.empty() || o.output.back() == '/') {
        error = "the output must name a file";
        return std::nullopt;
    }
    if (haveLimits && o.format != ExportOptions::Format::Kml) {
        error = "--limits applies to --kml only";
        return std::nullopt;
    }
    return o;
}

void splitGpxOutput(const std::string& output, std::string& folder, std::string& base) {
    const std::size_t slash = output.rfind('/');
    if (slash == std::string::npos)
        folder = "./";
    else
        folder = output.substr(0, slash + 1);
    base = output.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string suffix = ".gpx";
    for (std::size_t at; (at = base.find(suffix)) != std::string::npos;)
        base.erase(at, suffix.size());
}

int runExport(const ExportOptions& options, std::ostream& out, std::ostream& err,
              bool showProgress) {
    ProgressLine progress(err, showProgress);

    progress.start("reading " + options.input);
    std::error_code ec;
    const bool directory = std::filesystem::is_directory(options.input, ec);
    errno = 0;
    std::ifstream in;
    if (!directory)
        in.open(options.input, std::ios::binary);
    const int openErrno = errno;
    std::optional<std::string> bytes;
    if (in.is_open())
        bytes = readAllBytes(in);
    progress.stop();
    if (!bytes) {
        err << "kestrova-export: cannot read " << options.input;
        if (directory)
            err << ": it is a folder";
        else if (!in.is_open() && openErrno != 0)
            err << ": " << std::strerror(openErrno);
        err << "\n";
        return exitInputUnreadable;
    }

    LoggedTrack track;
    progress.start("reading records");
    try {
        track = options.dump ? fromMemoryDump(std::string_view(*bytes))
                             : fromText(std::string_view(*bytes));
    } catch (const ParseError& e) {
        progress.stop();
        err << "kestrova-export: " << options.input << ": line " << lineOfOffset(*bytes, e.offset())
            << ", byte " << e.offset() << ": " << e.reason() << "\n";
        return exitParseError;
    }
    progress.stop();
    bytes.reset();

    std::size_t points = 0;
    for (const MeasurementRecord& r : track.records)
        points += r.pauseMarker ? 0 : 1;
    if (points == 0)
        err << "kestrova-export: warning: no record had a valid GPS fix at a changing position; "
               "the output holds no points\n";
    if (track.channelCount == 0)
        err << "kestrova-export: warning: the probe \"" << track.probeName
            << "\" gives no known band; "
            << (options.format == ExportOptions::Format::Gpx ? "no GPX file is written"
                                                             : "the map holds only the route")
            << "\n";

    const int bands = track.channelCount;
    const std::string probe = track.probeName;
    std::vector<std::string> files;
    bool written = false;
    errno = 0;
    if (options.format == ExportOptions::Format::Gpx) {
        std::string folder, base;
        splitGpxOutput(options.output, folder, base);
        files = gpxFileNames(folder, base, track);
        progress.start("writing GPX");
        written = exportGpx(folder, base, std::move(track));
    } else {
        files = {options.output};
        progress.start("writing KML");
        const std::vector<ColourLevel> levels = defaultColourLevels();
        written = exportKml(options.output, track, levels, options.limits);
    }
    const int writeErrno = errno;
    progress.stop();
    if (!written) {
        err << "kestrova-export: cannot write";
        for (const std::string& f : files)
            err << " " << f;
        if (writeErrno != 0)
            err << ": " << std::strerror(writeErrno);
        err << "\n";
        return exitOutputUnwritable;
    }

    out << "exported " << points << (points == 1 ? " record" : " records") << ", " << bands
        << (bands == 1 ? " band" : " bands") << ", probe \"" << probe << "\": ";
    if (files.empty())
        out << "no files written";
    for (std::size_t i = 0; i < files.size(); ++i)
        out << (i ? ", " : "") << files[i];
    out << "\n";
    return exitOk;
}

} // namespace kestrova
