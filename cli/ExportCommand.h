#pragma once

#include "CampaignTypes.h"
#include "OutputFormats.h"

#include <array>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

// kestrova-export: logged data (a session log, or with --dump an instrument memory dump)
// to GPX tracks, a KML map (plain or zipped as KMZ), GeoJSON, CSV, an HTML report and
// statistics, without the window. The input is read once for all outputs. With --campaign,
// many surveys on one grid of cells, and the campaign's statistics.
struct ExportOptions {
    // In the order the outputs are written.
    struct Output {
        OutputFormat format;
        std::string path;
    };
    std::string input;
    bool dump = false;
    std::vector<Output> outputs; // at most one of each format
    bool stats = false;          // the statistics as JSON on standard output
    bool italian = false;        // the report's language
    // A new probe's default alarm limits, in band order.
    std::array<float, 4> limits{200.0f, 200.0f, 200.0f, 200.0f};
    // The sample distance the survey was made with, in metres: the report states its
    // method with it (only given with the report). None: the report says it is not known.
    std::optional<double> sampleDistanceM;
    bool help = false;

    // --campaign: many surveys on one grid instead of one INPUT. Each survey is read by its
    // content (a session log or a memory dump).
    bool campaign = false;
    std::vector<std::string> surveys;
    double gridSize = 50.0; // the cells' side in metres
    CellColouring colouring = CellColouring::Max;
    // A survey that cannot be read or is refused is named and left out instead of stopping
    // the run.
    bool skipUnreadable = false;
    // The cells as GeoJSON polygons and as a coloured KML map (empty: not written).
    std::string cellsGeoJson;
    std::string cellsKml;

    const Output* output(OutputFormat format) const;
};

enum ExitStatus {
    exitOk = 0,
    exitNothingExported = 1,
    exitUsage = 2,
    exitParseError = 3,
    exitInputUnreadable = 4,
    exitOutputUnwritable = 5,
    exitOutOfMemory = 6,
    // Ended by a signal: 128 and the signal's number, as a shell reports it.
    exitHungUp = 129,      // SIGHUP
    exitInterrupted = 130, // SIGINT
    exitQuit = 131,        // SIGQUIT
    exitTerminated = 143,  // SIGTERM
};

// Names every output format's option.
extern const std::string exportUsage;

// Parses the arguments after the program name; on failure returns nothing and sets error.
std::optional<ExportOptions> parseExportArguments(const std::vector<std::string>& args,
                                                  std::string& error);

// Runs one export, or with options.campaign one campaign; progress (only when err is a terminal),
// warnings and errors go to err. INPUT "-" is the standard input.
int runExport(const ExportOptions& options, std::ostream& out, std::ostream& err,
              bool showProgress);

// SIGINT, SIGTERM, SIGHUP and SIGQUIT remove the unfinished output files and end the
// program with 128 and the signal's number and a message naming the files written in full
// and those left as they were; a file size limit becomes an ordinary write error instead of
// killing the program.
void installSignalHandlers(bool stderrIsTerminal);

} // namespace kestrova
