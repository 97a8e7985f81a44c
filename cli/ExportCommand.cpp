#include "ExportCommand.h"

#include "GpxWriter.h"
#include "InputBytes.h"
#include "KmlWriter.h"
#include "LoggedTextParser.h"
#include "MemoryDump.h"
#include "OutputFiles.h"
#include "SafeText.h"
#include "XmlOutput.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <new>
#include <ostream>
#include <thread>

#include <csignal>
#include <unistd.h>

namespace kestrova {

const char* const exportUsage =
    "Usage:\n"
    "  kestrova-export [--dump] INPUT --gpx OUTPUT.gpx\n"
    "  kestrova-export [--dump] INPUT --kml OUTPUT.kml [--limits WB,E2,E3,E4]\n"
    "\n"
    "Exports logged survey data to GPX tracks (one file per band) or to a KML map.\n"
    "Every file is written in full under a temporary name and then put in place, so a\n"
    "failed or interrupted export leaves a previous file of the same name as it was.\n"
    "\n"
    "  INPUT            a logged-data text file (a session log); with --dump, an\n"
    "                   instrument memory dump (Q470Data.bin); - reads standard input\n"
    "  --gpx OUTPUT.gpx writes DIR/NAME_<band>.gpx for every band, where DIR is the\n"
    "                   folder of OUTPUT.gpx and NAME its file name without \".gpx\"\n"
    "  --kml OUTPUT.kml writes one KML map\n"
    "  --limits L       the four alarm limits in band order (wideband, 2140 MHz,\n"
    "                   1840 MHz, 940 MHz) that set the map's colour ranges;\n"
    "                   default 200,200,200,200\n"
    "  --help           shows this text\n"
    "  --               ends the options: what follows is a file name\n"
    "\n"
    "Exit status:\n"
    "  0    done\n"
    "  1    nothing to export (no point with a changing GPS position, or no known\n"
    "       band); the files are written all the same\n"
    "  2    usage error, or an output file is the input\n"
    "  3    parse error in INPUT\n"
    "  4    INPUT cannot be read\n"
    "  5    an output file cannot be written\n"
    "  6    out of memory\n"
    "  130  interrupted (SIGINT), 143 terminated (SIGTERM)\n";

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

constexpr std::size_t chunkSize = std::size_t(1) << 20;
// Enough of the input's start to tell a memory dump from a logged-data text.
constexpr std::size_t headSize = std::size_t(1) << 16;

bool looksLikeMemoryDump(const std::string& head) {
    const ProbeDescriptor probe = readProbeDescriptor(head, 0);
    return head.size() >= dumpHeaderSize && probe.valid && channelCountOfProbe(probe.name) > 0;
}

bool looksLikeLoggedText(const std::string& head) {
    return head.find("PRB=") != std::string::npos || head.find("MES=") != std::string::npos;
}

// What a user should know when nothing could be exported, or when the input is not the
// kind of file it was read as.
void warnAboutKind(const ExportOptions& options, const std::string& shownInput,
                   const std::string& head, std::size_t inputBytes, std::size_t points,
                   std::ostream& err) {
    if (!options.dump && points == 0 && looksLikeMemoryDump(head)) {
        err << "kestrova-export: warning: " << shownInput
            << " looks like an instrument memory dump: read it with --dump\n";
    } else if (options.dump && !looksLikeMemoryDump(head) && looksLikeLoggedText(head)) {
        err << "kestrova-export: warning: " << shownInput
            << " looks like a logged-data text (a session log), not a memory dump: read it "
               "without --dump\n";
    } else if (inputBytes == 0) {
        err << "kestrova-export: warning: " << shownInput << " is empty\n";
    }
}

void reportUnwritten(const WriteOutcome& outcome, std::size_t files, std::ostream& err) {
    err << "kestrova-export: ";
    if (files > 1)
        err << "cannot write " << outcome.failures.size() << " of " << files
            << " files (a previous file of the same name is left as it was):\n";
    else
        err << "cannot write ";
    for (const OutputFailure& f : outcome.failures) {
        err << escapedText(f.path);
        if (f.error != 0)
            err << ": " << std::strerror(f.error);
        err << "\n";
    }
    if (files <= 1)
        err << "kestrova-export: a previous file of that name is left as it was\n";
}

// Written by the signal handlers, which may use async-signal-safe calls only.
volatile std::sig_atomic_t terminalErrors = 0;

extern "C" void endOnSignal(int signalNumber) {
    removePendingOutputs();
    const char* wipe = "\r\033[K";
    if (terminalErrors)
        (void)!::write(STDERR_FILENO, wipe, std::strlen(wipe));
    const char* message = signalNumber == SIGINT
                              ? "kestrova-export: interrupted; unfinished output files removed\n"
                              : "kestrova-export: terminated; unfinished output files removed\n";
    (void)!::write(STDERR_FILENO, message, std::strlen(message));
    ::_exit(signalNumber == SIGINT ? exitInterrupted : exitTerminated);
}

} // namespace

std::optional<ExportOptions> parseExportArguments(const std::vector<std::string>& args,
                                                  std::string& error) {
    ExportOptions o;
    bool haveInput = false, haveOutput = false, haveLimits = false, optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded) {
            if (haveInput) {
                error = "more than one input file (" + escapedText(o.input) + ", " +
                        escapedText(a) + ")";
                return std::nullopt;
            }
            o.input = a;
            haveInput = true;
            continue;
        }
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
                        escapedText(*v) + "\")";
                return std::nullopt;
            }
            haveLimits = true;
        } else if (a.size() > 1 && a[0] == '-') {
            error = "unknown option " + escapedText(a);
            return std::nullopt;
        } else if (haveInput) {
            error =
                "more than one input file (" + escapedText(o.input) + ", " + escapedText(a) + ")";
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

namespace {

int exportOnce(const ExportOptions& options, std::ostream& out, std::ostream& err,
               bool showProgress) {
    ProgressLine progress(err, showProgress);
    const bool fromStdin = options.input == "-";
    const std::string shownInput = fromStdin ? "standard input" : escapedText(options.input);
    // Standard input redirected from a file is that file.
    const std::string inputPath = fromStdin ? "/dev/stdin" : options.input;
    const auto refuseSameFile = [&](const std::string& output) {
        if (!sameFile(inputPath, output))
            return false;
        err << "kestrova-export: the output " << escapedText(output) << " is the input "
            << shownInput << "; nothing was written\n";
        return true;
    };

    // The map's name is known now: an output that cannot be made shows before a long read.
    std::unique_ptr<XmlOutput> kml;
    if (options.format == ExportOptions::Format::Kml) {
        if (refuseSameFile(options.output))
            return exitUsage;
        kml = std::make_unique<XmlOutput>(options.output);
        if (!kml->isOpen()) {
            WriteOutcome outcome;
            outcome.failures.push_back({options.output, kml->error()});
            reportUnwritten(outcome, 1, err);
            return exitOutputUnwritable;
        }
    }

    std::error_code ec;
    const bool directory = !fromStdin && std::filesystem::is_directory(options.input, ec);
    errno = 0;
    std::ifstream file;
    if (!fromStdin && !directory)
        file.open(options.input, std::ios::binary);
    const int openErrno = errno;
    std::istream& in = fromStdin ? std::cin : file;
    if (directory || (!fromStdin && !file.is_open())) {
        err << "kestrova-export: cannot read " << shownInput;
        if (directory)
            err << ": it is a folder";
        else if (openErrno != 0)
            err << ": " << std::strerror(openErrno);
        err << "\n";
        return exitInputUnreadable;
    }
    std::size_t sizeHint = 0;
    if (!fromStdin) {
        const auto size = std::filesystem::file_size(options.input, ec);
        if (!ec)
            sizeHint = static_cast<std::size_t>(size);
    }

    progress.start("reading " + shownInput);
    std::string head;
    std::size_t inputBytes = 0;
    LoggedTrack track;
    bool readFailed = false;
    if (options.dump) {
        std::optional<std::string> bytes = readAllBytes(in);
        readFailed = !bytes;
        if (bytes) {
            inputBytes = bytes->size();
            head = bytes->substr(0, headSize);
            track = fromMemoryDump(std::string_view(*bytes));
        }
    } else {
        // Read in pieces: the text is never held whole.
        TextTrackReader reader(sizeHint);
        std::string chunk(chunkSize, '\0');
        try {
            while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) ||
                   in.gcount() > 0) {
                const std::string_view piece(chunk.data(), static_cast<std::size_t>(in.gcount()));
                inputBytes += piece.size();
                if (head.size() < headSize)
                    head.append(piece.substr(0, headSize - head.size()));
                reader.feed(piece);
                if (in.eof())
                    break;
            }
            readFailed = in.bad();
            if (!readFailed)
                track = reader.finish();
        } catch (const ParseError& e) {
            progress.stop();
            err << "kestrova-export: " << shownInput << ": line " << e.line() << ", byte "
                << e.offset() << ": " << escapedText(e.reason()) << "\n";
            return exitParseError;
        }
    }
    progress.stop();
    if (readFailed) {
        err << "kestrova-export: cannot read " << shownInput << ": " << std::strerror(errno)
            << "\n";
        return exitInputUnreadable;
    }

    std::size_t points = 0;
    for (const MeasurementRecord& r : track.records)
        points += r.pauseMarker ? 0 : 1;
    warnAboutKind(options, shownInput, head, inputBytes, points, err);
    if (points == 0)
        err << "kestrova-export: warning: no record had a valid GPS fix at a changing position; "
               "the output holds no points\n";
    const std::string probe = escapedText(track.probeName);
    if (track.channelCount == 0)
        err << "kestrova-export: warning: the probe \"" << probe << "\" gives no known band; "
            << (options.format == ExportOptions::Format::Gpx ? "no GPX file is written"
                                                             : "the map holds only the route")
            << "\n";

    const int bands = track.channelCount;
    std::vector<std::string> files;
    WriteOutcome outcome;
    if (options.format == ExportOptions::Format::Gpx) {
        std::string folder, base;
        splitGpxOutput(options.output, folder, base);
        files = gpxFileNames(folder, base, track);
        for (const std::string& f : files)
            if (refuseSameFile(f))
                return exitUsage;
        progress.start("writing GPX");
        outcome = exportGpx(folder, base, std::move(track));
    } else {
        files = {options.output};
        progress.start("writing KML");
        outcome = exportKml(*kml, track, defaultColourLevels(), options.limits);
    }
    progress.stop();
    if (!outcome) {
        reportUnwritten(outcome, files.size(), err);
        return exitOutputUnwritable;
    }

    out << "exported " << points << (points == 1 ? " record" : " records") << ", " << bands
        << (bands == 1 ? " band" : " bands") << ", probe \"" << probe << "\": ";
    if (files.empty())
        out << "no files written";
    for (std::size_t i = 0; i < files.size(); ++i)
        out << (i ? ", " : "") << escapedText(files[i]);
    out << "\n";
    return points == 0 || bands == 0 ? exitNothingExported : exitOk;
}

} // namespace

int runExport(const ExportOptions& options, std::ostream& out, std::ostream& err,
              bool showProgress) {
    try {
        return exportOnce(options, out, err, showProgress);
    } catch (const std::bad_alloc&) {
        // Unwinding has removed the unfinished outputs.
        err << "kestrova-export: out of memory: the export was stopped and its unfinished files "
               "removed\n";
        return exitOutOfMemory;
    }
}

void installSignalHandlers(bool stderrIsTerminal) {
    terminalErrors = stderrIsTerminal ? 1 : 0;
    struct sigaction action {};
    action.sa_handler = endOnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Past a file size limit a write then fails with EFBIG, reported like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace kestrova
