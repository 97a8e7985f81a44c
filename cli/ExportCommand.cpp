#include "ExportCommand.h"

#include "Campaign.h"
#include "CampaignStatistics.h"
#include "CellsGeoJsonWriter.h"
#include "CellsKmlWriter.h"
#include "MemoryDump.h"
#include "OutputFile.h"
#include "OutputFiles.h"
#include "SafeText.h"
#include "Sha256.h"
#include "SurveyReader.h"
#include "SurveyReport.h"
#include "SurveyStatistics.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <mutex>
#include <new>
#include <ostream>
#include <thread>

#include <csignal>
#include <cstdlib>

#ifdef _WIN32
#include <io.h>
#else
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace kestrova {

namespace {

// The synopsis's lines are wrapped at this width, each under the first one's options.
constexpr std::size_t synopsisWidth = 90;

// The usage text names every output format of the table, in its order: its option in the
// synopsis and its lines in the list of options.
std::string usageText() {
    std::string text = "Usage:\n"
                       "  kestrova-export [--dump] INPUT --gpx OUTPUT.gpx\n"
                       "  kestrova-export [--dump] INPUT --kml OUTPUT.kml [--limits WB,E2,E3,E4]\n";
    std::vector<std::string> items{"[--limits WB,E2,E3,E4]"};
    for (const OutputFormatRow& row : outputFormats())
        items.push_back(row.synopsis);
    items.push_back("[--stats]");
    items.push_back("[--lang en|it]");
    const std::string command = "  kestrova-export ";
    std::string line = command + "[--dump] INPUT";
    for (const std::string& item : items) {
        if (line.size() + 1 + item.size() > synopsisWidth) {
            text += line + "\n";
            line = std::string(command.size(), ' ') + item;
        } else {
            line += " " + item;
        }
    }
    text += line + "\n";
    text += "\n"
            "Exports logged survey data to GPX tracks (one file per band), a KML or KMZ map,\n"
            "GeoJSON, CSV, a self-contained HTML report, and survey statistics; the input is\n"
            "read once.\n"
            "Every file is written in full under a temporary name, and the files are put in\n"
            "place together once all are written, so a failed or interrupted export leaves a\n"
            "previous file of the same name as it was; the messages name the files written and\n"
            "those left as they were.\n"
            "\n"
            "  INPUT            a logged-data text file (a session log); with --dump, an\n"
            "                   instrument memory dump (Q470Data.bin); - reads standard input\n";
    for (const OutputFormatRow& row : outputFormats())
        text += row.usageLines;
    text += "  --stats          prints the survey statistics as one JSON object on standard\n"
            "                   output (the summary line then goes to standard error)\n"
            "  --lang en|it     the report's language (default en)\n"
            "  --limits L       the four alarm limits in band order (wideband, 2140 MHz,\n"
            "                   1840 MHz, 940 MHz) that set the map's colour ranges and the\n"
            "                   statistics; default 200,200,200,200\n"
            "  --help           shows this text\n"
            "  --               ends the options: what follows is a file name\n"
            "\n"
            "Exit status:\n"
            "  0    done\n"
            "  1    nothing to export (no point with a changing GPS position, or no known\n"
            "       band); the files are written all the same\n"
            "  2    usage error, an output file is the input, or two outputs are one file\n"
            "  3    parse error in INPUT\n"
            "  4    INPUT cannot be read\n"
            "  5    an output file cannot be written\n"
            "  6    out of memory\n"
            "  129  hung up (SIGHUP), 130 interrupted (SIGINT), 131 quit (SIGQUIT),\n"
            "       143 terminated (SIGTERM)\n"
            "\n"
            "Campaigns:\n"
            "  kestrova-export --campaign SURVEY... [--grid METRES] [--limits WB,E2,E3,E4]\n"
            "                  [--colour-by max|rms] [--stats] [--skip-unreadable]\n"
            "                  [--cells-geojson CELLS.geojson] [--cells-kml CELLS.kml]\n"
            "\n"
            "Puts many surveys on one grid of square cells in one UTM zone (the zone of the\n"
            "first survey's first record) and gives each cell's figures per band: samples,\n"
            "surveys, max, mean, rms, p95 and the values at or above the limit.\n"
            "\n"
            "  SURVEY           a session log or a memory dump, each read by its content; the\n"
            "                   same file twice, or a survey in a unit other than the first\n"
            "                   one's, is refused\n"
            "  --grid METRES    the cells' side, 5 to 5000 metres (default 50)\n"
            "  --colour-by F    the cell figure that colours the map and is held against the\n"
            "                   limit: max (default) or rms\n"
            "  --stats          prints the campaign statistics as one JSON object on standard\n"
            "                   output (the summary line then goes to standard error)\n"
            "  --cells-geojson F\n"
            "                   writes the cells as GeoJSON polygons with their figures\n"
            "  --cells-kml F    writes the cells as a KML map, coloured by the wideband's\n"
            "                   figure in the KML map's ranges\n"
            "  --skip-unreadable\n"
            "                   names a survey that cannot be read or is refused, and goes on\n"
            "                   without it; else it stops the run and nothing is written\n"
            "\n"
            "Exit status of a campaign: 0 done, 1 no survey left to put on the grid, 2 usage\n"
            "error, 3 a survey has a parse error or is refused, 4 a survey cannot be read,\n"
            "5 an output file cannot be written, 6 out of memory.\n";
    return text;
}

} // namespace

const std::string exportUsage = usageText();

namespace {

// A campaign's cell size: a number of metres from smallestCellSize to largestCellSize.
bool parseGridSize(const std::string& text, double& metres) {
    const char* first = text.data();
    const char* past = first + text.size();
    const auto result = std::from_chars(first, past, metres);
    return result.ec == std::errc() && result.ptr == past && metres >= smallestCellSize &&
           metres <= largestCellSize;
}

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

// The largest sample distance: the sample-distance dialog takes any positive number a float
// holds, and the settings file keeps it as one.
constexpr double largestSampleDistance = std::numeric_limits<float>::max();

std::string largestSampleDistanceText() {
    char text[32];
    std::snprintf(text, sizeof text, "%g", largestSampleDistance);
    return text;
}

bool parseSampleDistance(const std::string& text, double& metres) {
    const char* first = text.data();
    const char* past = first + text.size();
    const auto result = std::from_chars(first, past, metres);
    return result.ec == std::errc() && result.ptr == past && std::isfinite(metres) &&
           metres > 0.0 && metres <= largestSampleDistance;
}

#ifndef _WIN32
// The local zone at a UTC instant as the C library has it: the zone TZ names, else the
// system's.
LocalZone systemZoneAt(long long utcSeconds) {
    const auto instant = static_cast<std::time_t>(utcSeconds);
    std::tm local{};
    if (::localtime_r(&instant, &local))
        return LocalZone{local.tm_gmtoff, local.tm_zone ? local.tm_zone : ""};
    return LocalZone{0, "UTC"};
}
#endif

#ifndef _WIN32
// The signals that end the program.
constexpr int endSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t endSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signalNumber : endSignals)
        sigaddset(&set, signalNumber);
    return set;
}
#endif

// For its life the signals that end the program wait in this thread (and in the threads
// it starts, which keep them waiting for good, so that the handler always runs here); one
// that arrives meanwhile is handled when it ends.
class EndSignalsHeld {
public:
#ifndef _WIN32
    EndSignalsHeld() {
        const sigset_t set = endSignalSet();
        ::pthread_sigmask(SIG_BLOCK, &set, &saved_);
    }
    ~EndSignalsHeld() {
        ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    }
#else
    EndSignalsHeld() = default;
#endif
    EndSignalsHeld(const EndSignalsHeld&) = delete;
    EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

    // True when a signal that ends the program has arrived and waits.
    static bool pending() {
#ifdef _WIN32
        return false;
#else
        sigset_t waiting;
        if (::sigpending(&waiting) != 0)
            return false;
        for (const int signalNumber : endSignals)
            if (sigismember(&waiting, signalNumber) == 1)
                return true;
        return false;
#endif
    }

private:
#ifndef _WIN32
    sigset_t saved_{};
#endif
};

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
        EndSignalsHeld held; // for good in the new thread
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

// What a user should know when nothing could be exported, or when the input is not the
// kind of file it was read as.
void warnAboutKind(const SurveyRead& read, const std::string& shownInput, std::ostream& err) {
    switch (read.note) {
    case SurveyRead::KindNote::DumpReadAsText:
        err << "kestrova-export: warning: " << shownInput
            << " looks like an instrument memory dump: read it with --dump\n";
        break;
    case SurveyRead::KindNote::TextReadAsDump:
        err << "kestrova-export: warning: " << shownInput
            << " looks like a logged-data text (a session log), not a memory dump: read it "
               "without --dump\n";
        break;
    case SurveyRead::KindNote::Empty:
        err << "kestrova-export: warning: " << shownInput << " is empty\n";
        break;
    case SurveyRead::KindNote::None:
    case SurveyRead::KindNote::NeitherKind: // the warnings on what it holds say enough
        break;
    }
}

// How the messages, the signal handler's too, name the files written in full and those
// left as they were.
const char* const writtenLabel = "written in full: ";
const char* const keptLabel = "not written, a previous file of the same name left as it was: ";

// Names the files that could not be written, each with its reason; of several files, then
// the ones written in full and the ones left as they were.
void reportUnwritten(const std::vector<std::string>& files, const WriteOutcome& outcome,
                     const std::vector<std::string>& cut, std::ostream& err) {
    const auto among = [](const std::vector<std::string>& list, const std::string& f) {
        return std::find(list.begin(), list.end(), f) != list.end();
    };
    err << "kestrova-export: cannot write ";
    if (files.size() > 1)
        err << outcome.failures.size() << " of " << files.size() << " files:\n";
    std::vector<std::string> failed;
    for (const OutputFailure& f : outcome.failures) {
        failed.push_back(f.path);
        err << escapedText(f.path);
        if (f.error != 0)
            err << ": " << std::strerror(f.error);
        if (among(cut, f.path))
            err << " (it was being written over in place and is incomplete now)";
        err << "\n";
    }
    const auto line = [&](const char* label, bool written) {
        bool first = true;
        for (const std::string& f : files) {
            if (among(failed, f) == written || among(cut, f))
                continue;
            err << (first ? "kestrova-export: " + std::string(label) : ", ") << escapedText(f);
            first = false;
        }
        if (!first)
            err << "\n";
    };
    if (files.size() > 1) {
        line(writtenLabel, true);
        line(keptLabel, false);
    } else if (cut.empty()) {
        err << "kestrova-export: a previous file of that name is left as it was\n";
    }
}

// Runs the jobs on as many threads as there are processors (at most one per job) and
// returns their results in the jobs' order. An exception of a job (out of memory) is
// thrown again here, once every thread has ended.
std::vector<WriteOutcome> runSideBySide(const std::vector<std::function<WriteOutcome()>>& jobs) {
    std::vector<WriteOutcome> results(jobs.size());
    std::vector<std::exception_ptr> failures(jobs.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i; (i = next++) < jobs.size();) {
            try {
                results[i] = jobs[i]();
            } catch (...) {
                failures[i] = std::current_exception();
            }
        }
    };
    const std::size_t threads =
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), jobs.size());
    std::vector<std::thread> helpers;
    {
        EndSignalsHeld held; // for good in the helpers: a signal is handled in this thread
        for (std::size_t k = 1; k < threads; ++k) {
            try {
                helpers.emplace_back(work);
            } catch (const std::system_error&) {
                break; // no thread to be had: the ones there do the work
            }
        }
    }
    work();
    for (std::thread& t : helpers)
        t.join();
    for (const std::exception_ptr& f : failures)
        if (f)
            std::rethrow_exception(f);
    return results;
}

// Written by the signal handlers, which may use async-signal-safe calls only.
volatile std::sig_atomic_t terminalErrors = 0;

// The output files of the run, as messages show them, and whether each has been put in
// place: what a signal handler tells. Changed only while the signals wait (see
// EndSignalsHeld), so a handler never sees it half changed.
constexpr std::size_t shownSlots = 16;
std::array<const char*, shownSlots> shownOutputs{};
std::array<bool, shownSlots> writtenOutputs{};
volatile std::sig_atomic_t shownCount = 0;

// Tells the signal handler the run's output files, none of them written yet.
class ShownOutputs {
public:
    void set(const std::vector<std::string>& names) {
        EndSignalsHeld held;
        shownCount = 0;
        names_.clear();
        for (const std::string& name : names)
            names_.push_back(escapedText(name));
        const std::size_t count = std::min(names_.size(), shownSlots);
        for (std::size_t i = 0; i < count; ++i) {
            shownOutputs[i] = names_[i].c_str();
            writtenOutputs[i] = false;
        }
        shownCount = static_cast<std::sig_atomic_t>(count);
    }
    // Call with the signals waiting.
    void setWritten(std::size_t index) {
        if (index < shownSlots)
            writtenOutputs[index] = true;
    }
    ~ShownOutputs() {
        EndSignalsHeld held;
        shownCount = 0;
    }

private:
    std::vector<std::string> names_;
};

// Standard error's own write call: stdio may not be used in a signal handler.
void writeError(const char* text) {
#ifdef _WIN32
    (void)!::_write(2, text, static_cast<unsigned>(std::strlen(text)));
#else
    (void)!::write(STDERR_FILENO, text, std::strlen(text));
#endif
}

// One line "kestrova-export: <label>: a, b" of the shown outputs written or not.
void writeShownOutputs(const char* label, bool written) {
    bool first = true;
    for (std::sig_atomic_t i = 0; i < shownCount; ++i) {
        if (writtenOutputs[i] != written)
            continue;
        writeError(first ? "kestrova-export: " : ", ");
        if (first)
            writeError(label);
        writeError(shownOutputs[i]);
        first = false;
    }
    if (!first)
        writeError("\n");
}

extern "C" void endOnSignal(int signalNumber) {
    removePendingOutputs();
    const char* wipe = "\r\033[K";
    if (terminalErrors)
        writeError(wipe);
    const char* word = "terminated";
    int status = exitTerminated;
    if (signalNumber == SIGINT) {
        word = "interrupted";
        status = exitInterrupted;
    }
#ifdef SIGHUP
    if (signalNumber == SIGHUP) {
        word = "hung up";
        status = exitHungUp;
    }
#endif
#ifdef SIGQUIT
    if (signalNumber == SIGQUIT) {
        word = "quit";
        status = exitQuit;
    }
#endif
    writeError("kestrova-export: ");
    writeError(word);
    writeError("; unfinished output files removed\n");
    writeShownOutputs(writtenLabel, true);
    writeShownOutputs(keptLabel, false);
    std::_Exit(status);
}

// What a campaign's arguments must hold beyond each option's own value.
std::optional<ExportOptions> checkCampaignArguments(ExportOptions o, std::string& error) {
    if (o.surveys.empty()) {
        error = "no survey: --campaign takes the survey files";
        return std::nullopt;
    }
    if (std::find(o.surveys.begin(), o.surveys.end(), "-") != o.surveys.end()) {
        error = "a campaign reads its surveys from files, not from standard input";
        return std::nullopt;
    }
    // What belongs to one survey's export.
    std::string single;
    if (o.dump)
        single = "--dump";
    else if (!o.outputs.empty())
        single = outputFormat(o.outputs.front().format).option;
    else if (o.sampleDistanceM)
        single = "--sample-distance";
    if (!single.empty()) {
        error = single + " is for one survey, not a campaign";
        return std::nullopt;
    }
    if (!o.stats && o.cellsGeoJson.empty() && o.cellsKml.empty()) {
        error = "no output: give --stats, --cells-geojson or --cells-kml";
        return std::nullopt;
    }
    for (const std::string& output : {o.cellsGeoJson, o.cellsKml}) {
        if (output.empty())
            continue;
        for (const std::string& survey : o.surveys) {
            if (sameFile(survey, output)) {
                error = "the output " + escapedText(output) + " is the survey " +
                        escapedText(survey);
                return std::nullopt;
            }
        }
    }
    if (!o.cellsGeoJson.empty() && sameFile(o.cellsGeoJson, o.cellsKml)) {
        error = "--cells-geojson and --cells-kml name one file " + escapedText(o.cellsKml);
        return std::nullopt;
    }
    return o;
}

} // namespace

const ExportOptions::Output* ExportOptions::output(OutputFormat format) const {
    for (const Output& o : outputs)
        if (o.format == format)
            return &o;
    return nullptr;
}

std::optional<ExportOptions> parseExportArguments(const std::vector<std::string>& args,
                                                  std::string& error) {
    ExportOptions o;
    // With --campaign every argument that is no option is a survey.
    for (const std::string& a : args) {
        if (a == "--")
            break;
        o.campaign = o.campaign || a == "--campaign";
    }
    std::string campaignOption; // the first option only a campaign takes
    bool haveInput = false, optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded && o.campaign) {
            o.surveys.push_back(a);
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
        const OutputFormatRow* format = outputFormatOfOption(a);
        if (a == "--dump") {
            o.dump = true;
        } else if (format) {
            if (o.output(format->format)) {
                error = "give " + a + " once";
                return std::nullopt;
            }
            const std::string* v = value(a.c_str());
            if (!v)
                return std::nullopt;
            o.outputs.push_back({format->format, *v});
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--lang") {
            const std::string* v = value("--lang");
            if (!v)
                return std::nullopt;
            if (*v != "en" && *v != "it") {
                error = "--lang takes en or it (got \"" + escapedText(*v) + "\")";
                return std::nullopt;
            }
            o.italian = *v == "it";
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
        } else if (a == "--sample-distance") {
            const std::string* v = value("--sample-distance");
            if (!v)
                return std::nullopt;
            double metres = 0.0;
            if (!parseSampleDistance(*v, metres)) {
                error = "--sample-distance takes a number of metres above 0 and at most " +
                        largestSampleDistanceText() + ", such as 5 or 7.5 (got \"" +
                        escapedText(*v) + "\")";
                return std::nullopt;
            }
            o.sampleDistanceM = metres;
        } else if (a == "--campaign") {
            // Seen before the loop.
        } else if (a == "--grid") {
            const std::string* v = value("--grid");
            if (!v)
                return std::nullopt;
            if (!parseGridSize(*v, o.gridSize)) {
                error = "--grid takes the cells' side in metres, from 5 to 5000, such as 50 "
                        "(got \"" +
                        escapedText(*v) + "\")";
                return std::nullopt;
            }
            campaignOption = campaignOption.empty() ? a : campaignOption;
        } else if (a == "--colour-by") {
            const std::string* v = value("--colour-by");
            if (!v)
                return std::nullopt;
            if (*v != "max" && *v != "rms") {
                error = "--colour-by takes max or rms (got \"" + escapedText(*v) + "\")";
                return std::nullopt;
            }
            o.colouring = *v == "rms" ? CellColouring::Rms : CellColouring::Max;
            campaignOption = campaignOption.empty() ? a : campaignOption;
        } else if (a == "--cells-geojson" || a == "--cells-kml") {
            std::string& path = a == "--cells-kml" ? o.cellsKml : o.cellsGeoJson;
            if (!path.empty()) {
                error = "give " + a + " once";
                return std::nullopt;
            }
            const std::string* v = value(a.c_str());
            if (!v)
                return std::nullopt;
            path = *v;
            campaignOption = campaignOption.empty() ? a : campaignOption;
        } else if (a == "--skip-unreadable") {
            o.skipUnreadable = true;
            campaignOption = campaignOption.empty() ? a : campaignOption;
        } else if (a.size() > 1 && a[0] == '-') {
            error = "unknown option " + escapedText(a);
            return std::nullopt;
        } else if (o.campaign) {
            o.surveys.push_back(a);
        } else if (haveInput) {
            error =
                "more than one input file (" + escapedText(o.input) + ", " + escapedText(a) + ")";
            return std::nullopt;
        } else {
            o.input = a;
            haveInput = true;
        }
    }
    if (o.campaign)
        return checkCampaignArguments(std::move(o), error);
    if (!campaignOption.empty()) {
        error = campaignOption + " is for campaigns: give it with --campaign";
        return std::nullopt;
    }
    if (!haveInput) {
        error = "no input file";
        return std::nullopt;
    }
    if (o.sampleDistanceM && !o.output(OutputFormat::Report)) {
        error = "--sample-distance is stated in the report: give it with --report";
        return std::nullopt;
    }
    if (o.outputs.empty() && !o.stats) {
        error = "no output: give ";
        for (const OutputFormatRow& row : outputFormats())
            error += std::string(row.option) + ", ";
        error.replace(error.size() - 2, 2, " or --stats");
        return std::nullopt;
    }
    for (const ExportOptions::Output& out : o.outputs) {
        // A folder ("dir/", ".", "..") would make hidden band files (".._WIDEBAND.gpx").
        const std::size_t slash = out.path.rfind('/');
        const std::string last = out.path.substr(slash == std::string::npos ? 0 : slash + 1);
        if (last.empty() || last == "." || last == "..") {
            error = "the output must name a file";
            return std::nullopt;
        }
    }
    return o;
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

    // Two outputs that are one file, counted as written twice, would leave only the
    // second; a file of another user in a shared folder is not ours to replace.
    const auto refuseClash = [&](const std::vector<std::string>& files) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (refuseSameFile(files[i]))
                return exitUsage;
            for (std::size_t j = 0; j < i; ++j) {
                if (files[j] == files[i]) {
                    err << "kestrova-export: two outputs are named " << escapedText(files[i])
                        << "; nothing was written\n";
                    return exitUsage;
                }
                if (sameFile(files[j], files[i])) {
                    err << "kestrova-export: the outputs " << escapedText(files[j]) << " and "
                        << escapedText(files[i]) << " are the same file; nothing was written\n";
                    return exitUsage;
                }
            }
        }
        for (const std::string& f : files) {
            const std::string refusal = replacementRefusal(f);
            if (!refusal.empty()) {
                err << "kestrova-export: cannot write " << escapedText(f) << ": " << refusal
                    << "; nothing was written\n";
                return exitOutputUnwritable;
            }
        }
        return exitOk;
    };

    // Every output but the band files, whose names come with the probe.
    std::vector<std::string> files;
    std::vector<std::string> shown;
    for (const ExportOptions::Output& o : options.outputs) {
        const OutputFormatRow& row = outputFormat(o.format);
        shown.push_back(outputFilesPattern(row, o.path));
        if (!row.filePerBand) {
            files.push_back(o.path);
            continue;
        }
        std::error_code ec;
        if (std::filesystem::is_directory(o.path, ec)) {
            err << "kestrova-export: " << row.option << " " << escapedText(o.path)
                << " is a folder: give the name the band files are named after, such as "
                << escapedText(o.path) << "/survey" << row.suffix << "\n";
            return exitUsage;
        }
    }
    if (const int refused = refuseClash(files))
        return refused;
    ShownOutputs shownOnSignal;
    shownOnSignal.set(shown);

    // The names are known now: an output that its format opens beforehand (the maps)
    // shows before a long read when it cannot be made.
    std::vector<std::unique_ptr<OutputFile>> opened(outputFormats().size());
    for (const OutputFormatRow& row : outputFormats()) {
        const ExportOptions::Output* o = options.output(row.format);
        if (!o || !row.open)
            continue;
        std::unique_ptr<OutputFile>& output = opened[static_cast<std::size_t>(row.format)];
        output = row.open(o->path);
        if (!output->isOpen()) {
            WriteOutcome outcome;
            outcome.failures.push_back({output->name(), output->error()});
            reportUnwritten({output->name()}, outcome, {}, err);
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
    // --dump is the user's word on what the input is: it is read so, whatever it holds.
    SurveyReader reader(options.dump ? ReadAs::MemoryDump : ReadAs::LoggedText, sizeHint);
    SurveyRead read;
    bool readFailed = false;
    try {
        readFailed = !reader.feedAll(in);
        if (!readFailed)
            read = reader.finish();
    } catch (const ParseError& e) {
        progress.stop();
        err << "kestrova-export: " << shownInput << ": line " << e.line() << ", byte " << e.offset()
            << ": " << escapedText(e.reason()) << "\n";
        return exitParseError;
    }
    progress.stop();
    if (readFailed) {
        err << "kestrova-export: cannot read " << shownInput << ": " << std::strerror(errno)
            << "\n";
        return exitInputUnreadable;
    }

    const LoggedTrack& track = read.track;
    const std::size_t points = read.points;
    warnAboutKind(read, shownInput, err);
    if (points == 0)
        err << "kestrova-export: warning: no record had a valid GPS fix at a changing position; "
               "the output holds no points\n";
    if (track.positionsOutOfRange > 0)
        err << "kestrova-export: warning: " << track.positionsOutOfRange
            << (track.positionsOutOfRange == 1 ? " record has" : " records have")
            << " a position off the Earth (latitude beyond -90..90 or longitude beyond -180..180 "
               "degrees); left out as records without a fix\n";
    const std::string probe = escapedText(track.probeName);
    // A known probe's log whose first record fills no band (or that holds no record) has
    // nothing to export either, but its probe is not to blame.
    if (track.channelCount == 0 && channelCountOfProbe(track.probeName) == 0)
        err << "kestrova-export: warning: the probe \"" << probe << "\" gives no known band; "
            << (options.output(OutputFormat::Gpx) ? "no GPX file is written, " : "")
            << (options.output(OutputFormat::Kml) || options.output(OutputFormat::Kmz)
                    ? "the map holds only the route, "
                    : "")
            << "no band values are exported\n";
    else if (track.channelCount == 0 && points > 0)
        err << "kestrova-export: warning: the first record fills no band value; "
            << (options.output(OutputFormat::Gpx) ? "no GPX file is written, " : "")
            << (options.output(OutputFormat::Kml) || options.output(OutputFormat::Kmz)
                    ? "the map holds only the route, "
                    : "")
            << "no band values are exported\n";

    const int bands = track.channelCount;
    // Every output file, band files included, in the order the outputs are written.
    files.clear();
    for (const ExportOptions::Output& o : options.outputs) {
        const std::vector<std::string> names = outputFiles(outputFormat(o.format), o.path, track);
        files.insert(files.end(), names.begin(), names.end());
    }
    if (const int refused = refuseClash(files))
        return refused;
    shownOnSignal.set(files);

    bool statisticsUsed = options.stats;
    for (const ExportOptions::Output& o : options.outputs)
        statisticsUsed = statisticsUsed || outputFormat(o.format).usesReportInputs;
    std::optional<SurveyStatistics> statistics;
    if (statisticsUsed)
        statistics = surveyStatistics(track, options.limits);
    if (statistics)
        for (const BandStatistics& band : statistics->bands)
            if (band.nonFinite > 0)
                err << "kestrova-export: warning: " << band.name << ": " << band.nonFinite
                    << (band.nonFinite == 1 ? " value is" : " values are")
                    << " not a finite number; left out of the statistics\n";
    // The report states the method with the sample distance given, and its times in local
    // time beside UTC.
    ReportSettings reportSettings;
    reportSettings.sampleDistanceM = options.sampleDistanceM;
#ifndef _WIN32
    ::tzset();
    reportSettings.localZone = systemZoneAt;
#endif
    // The outputs only read the track: they are written side by side, each to a file of
    // its own that the batch holds until every one is complete.
    OutputBatch batch;
    std::vector<std::function<WriteOutcome()>> jobs;
    for (const ExportOptions::Output& o : options.outputs) {
        const OutputJob job{o.path,
                            track,
                            options.limits,
                            statistics ? &*statistics : nullptr,
                            options.italian ? ReportLanguage::Italian : ReportLanguage::English,
                            reportSettings,
                            opened[static_cast<std::size_t>(o.format)].get()};
        jobs.push_back([job, write = outputFormat(o.format).write] { return write(job); });
    }
    progress.start(jobs.size() == 1 ? "writing"
                                    : "writing " + std::to_string(jobs.size()) + " outputs");
    WriteOutcome outcome;
    for (WriteOutcome& result : runSideBySide(jobs))
        for (OutputFailure& f : result.failures)
            outcome.failures.push_back(std::move(f));
    progress.stop();

    // Every output is complete or has failed: the complete ones are put in place, one
    // after the other, while the signals wait. A signal that arrives meanwhile stops the
    // renaming before the next file, and its handler then names what was put in place.
    // (Where no handler ends the program, the files not put in place are named as
    // interrupted.)
    std::vector<std::string> cut; // written over in place, failing part way
    {
        EndSignalsHeld held;
        bool stopped = false;
        for (std::size_t i = 0; i < files.size(); ++i) {
            const std::string& f = files[i];
            if (std::any_of(outcome.failures.begin(), outcome.failures.end(),
                            [&f](const OutputFailure& failure) { return failure.path == f; }))
                continue;
            if (!batch.holds(f)) { // a device or a pipe, written directly
                shownOnSignal.setWritten(i);
                continue;
            }
            stopped = stopped || EndSignalsHeld::pending();
            if (stopped) {
                outcome.failures.push_back({f, EINTR});
                continue;
            }
            const std::string inPlace = batch.inPlaceReason(f);
            if (!inPlace.empty())
                err << "kestrova-export: warning: " << escapedText(f)
                    << " is written over in place (" << inPlace
                    << "), not replaced by a new file\n";
            const int error = batch.putInPlace(f);
            if (error == 0) {
                shownOnSignal.setWritten(i);
            } else {
                outcome.failures.push_back({f, error});
                if (!inPlace.empty())
                    cut.push_back(f);
            }
        }
    }
    if (options.stats)
        out << statisticsJson(*statistics) << "\n";
    if (!outcome) {
        reportUnwritten(files, outcome, cut, err);
        return exitOutputUnwritable;
    }

    // With the statistics on standard output, the summary goes beside the messages.
    std::ostream& summary = options.stats ? err : out;
    summary << "exported " << points << (points == 1 ? " record" : " records") << ", " << bands
            << (bands == 1 ? " band" : " bands") << ", probe \"" << probe << "\": ";
    if (files.empty())
        summary << "no files written";
    for (std::size_t i = 0; i < files.size(); ++i)
        summary << (i ? ", " : "") << escapedText(files[i]);
    summary << "\n";
    return points == 0 || bands == 0 ? exitNothingExported : exitOk;
}

// One survey of a campaign read by its content, with the digest of its bytes; or why it
// could not be read and the exit status that tells it.
struct CampaignSurveyRead {
    SurveyRead read;
    std::string sha256;
    int status = exitOk;
    std::string failure; // names the survey
};

CampaignSurveyRead readCampaignSurvey(const std::string& path, const std::string& shown) {
    CampaignSurveyRead r;
    std::error_code ec;
    const bool directory = std::filesystem::is_directory(path, ec);
    errno = 0;
    std::ifstream in;
    if (!directory)
        in.open(path, std::ios::binary);
    const int openErrno = errno;
    if (directory || !in.is_open()) {
        r.status = exitInputUnreadable;
        r.failure = "cannot read " + shown;
        if (directory)
            r.failure += ": it is a folder";
        else if (openErrno != 0)
            r.failure += std::string(": ") + std::strerror(openErrno);
        return r;
    }
    const auto size = std::filesystem::file_size(path, ec);
    SurveyReader reader(ReadAs::Content, ec ? 0 : static_cast<std::size_t>(size));
    Sha256 sha;
    try {
        // The bytes are hashed as they are read: a long log is never held whole.
        std::string piece(1 << 16, '\0');
        while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) ||
               in.gcount() > 0) {
            const std::string_view bytes(piece.data(), static_cast<std::size_t>(in.gcount()));
            sha.update(bytes);
            reader.feed(bytes);
            if (in.eof())
                break;
        }
        if (in.bad()) {
            r.status = exitInputUnreadable;
            r.failure = "cannot read " + shown + ": " + std::strerror(errno);
            return r;
        }
        r.read = reader.finish();
    } catch (const ParseError& e) {
        r.status = exitParseError;
        r.failure = shown + ": line " + std::to_string(e.line()) + ", byte " +
                    std::to_string(e.offset()) + ": " + escapedText(e.reason());
        return r;
    }
    r.sha256 = sha.hex();
    return r;
}

int campaignOnce(const ExportOptions& options, std::ostream& out, std::ostream& err,
                 bool showProgress) {
    ProgressLine progress(err, showProgress);
    std::array<float, channelSlots> limits{};
    std::copy(options.limits.begin(), options.limits.end(), limits.begin());
    Campaign campaign(options.gridSize, limits);
    std::size_t leftOut = 0;
    // The surveys are read one at a time: each is added to the campaign and let go.
    for (const std::string& path : options.surveys) {
        const std::string shown = escapedText(path);
        progress.start("reading " + shown);
        CampaignSurveyRead r = readCampaignSurvey(path, shown);
        progress.stop();
        if (r.status == exitOk) {
            warnAboutKind(r.read, shown, err);
            if (const std::optional<std::string> refusal =
                    campaign.add(path, r.sha256, r.read.track)) {
                r.status = exitParseError;
                r.failure = "refused " + escapedText(*refusal);
            }
        }
        if (r.status == exitOk)
            continue;
        if (!options.skipUnreadable) {
            err << "kestrova-export: " << r.failure << "; nothing was written\n";
            return r.status;
        }
        err << "kestrova-export: warning: " << r.failure << "; left out of the campaign\n";
        ++leftOut;
    }
    if (campaign.surveys().empty()) {
        err << "kestrova-export: no survey left to put on the grid; nothing was written\n";
        return exitNothingExported;
    }

    progress.start("making the cells");
    const std::vector<CampaignCell> cells = campaign.cells();
    const CampaignStatistics statistics = campaignStatistics(campaign, cells, options.colouring);
    progress.stop();
    if (options.stats)
        out << campaignStatisticsJson(statistics) << "\n";

    // The bands the campaign's cells hold figures of, named as the first survey names them.
    const std::vector<std::string> bandNames(
        campaign.bandNames().begin(), campaign.bandNames().begin() + campaign.bandCount());
    std::vector<std::string> files;
    WriteOutcome outcome;
    const auto wrote = [&](const std::string& path, WriteOutcome written) {
        files.push_back(path);
        outcome.failures.insert(outcome.failures.end(), written.failures.begin(),
                                written.failures.end());
    };
    if (!options.cellsGeoJson.empty()) {
        progress.start("writing " + escapedText(options.cellsGeoJson));
        wrote(options.cellsGeoJson,
              writeCellsGeoJson(options.cellsGeoJson, cells, campaign.grid(), bandNames));
        progress.stop();
    }
    if (!options.cellsKml.empty()) {
        CellsMapStyle style;
        style.limits = campaign.limits();
        style.colouring = options.colouring;
        style.unit = campaign.surveys().front().unit;
        style.probeName = campaign.surveys().front().probe;
        progress.start("writing " + escapedText(options.cellsKml));
        wrote(options.cellsKml, writeCellsKml(options.cellsKml, cells, campaign.grid(),
                                              bandNames, style));
        progress.stop();
    }
    if (!outcome) {
        reportUnwritten(files, outcome, {}, err);
        return exitOutputUnwritable;
    }

    // With the statistics on standard output, the summary goes beside the messages.
    std::ostream& summary = options.stats ? err : out;
    const CampaignGrid& grid = campaign.grid();
    const std::size_t surveys = campaign.surveys().size();
    char size[32];
    std::snprintf(size, sizeof size, "%g", grid.size);
    summary << "campaign of " << surveys << (surveys == 1 ? " survey, " : " surveys, ")
            << campaign.records().size()
            << (campaign.records().size() == 1 ? " record, " : " records, ") << cells.size()
            << (cells.size() == 1 ? " cell" : " cells") << " of " << size << " m in UTM zone "
            << grid.zone << (grid.north ? " north" : " south") << " (EPSG:" << grid.epsg() << ")";
    if (leftOut > 0)
        summary << "; " << leftOut << (leftOut == 1 ? " survey" : " surveys") << " left out";
    summary << "\n";
    return exitOk;
}

} // namespace

int runExport(const ExportOptions& options, std::ostream& out, std::ostream& err,
              bool showProgress) {
    try {
        if (options.campaign)
            return campaignOnce(options, out, err, showProgress);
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
#ifdef _WIN32
    std::signal(SIGINT, endOnSignal);
    std::signal(SIGTERM, endOnSignal);
#else
    // While one handler runs the others wait: it ends the program anyway. A signal the
    // program was started to ignore (SIGHUP under nohup, SIGINT in a background job) stays
    // ignored.
    struct sigaction action {};
    action.sa_handler = endOnSignal;
    action.sa_mask = endSignalSet();
    sigset_t handled;
    sigemptyset(&handled);
    for (const int signalNumber : endSignals) {
        struct sigaction inherited {};
        if (::sigaction(signalNumber, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signalNumber, &action, nullptr);
        sigaddset(&handled, signalNumber);
    }
    // Held back by the parent, they would never be handled: one already sent ends the
    // program now.
    ::pthread_sigmask(SIG_UNBLOCK, &handled, nullptr);
#endif
#ifdef SIGXFSZ
    // Past a file size limit a write then fails with EFBIG, reported like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace kestrova
