#pragma once

#include "LoggedTrack.h"
#include "OutputFiles.h"
#include "ReportTexts.h"
#include "SurveyReport.h"
#include "SurveyStatistics.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

class OutputFile;

// Every format the program writes a survey in, in the order it lists them.
enum class OutputFormat { Gpx, Kml, Kmz, GeoJson, Csv, Report };

// What a format's writer is given: the name chosen for its output and what the survey's
// outputs are made of.
struct OutputJob {
    // The output's name: the file, or for a format with a file per band the name the band
    // files are named after.
    std::string name;
    const LoggedTrack& track;
    // The alarm limits in band order, for the map's colour ranges.
    std::array<float, channelSlots> limits{};
    // The report's statistics (of the track against the limits; computed by the writer
    // when none), language and settings, for the formats whose row says they use them.
    const SurveyStatistics* statistics = nullptr;
    ReportLanguage language = ReportLanguage::English;
    ReportSettings reportSettings;
    // The file the format's row opened before the track was read, or none.
    OutputFile* opened = nullptr;
};

// One output format: how the command line, the windows and the writer know it. A format
// is added with its writer and one row of outputFormats(). The texts the windows show are
// marked for translation in the context the windows translate them in.
struct OutputFormatRow {
    OutputFormat format;
    // The format's name in the program's code: the survey window's button for it is
    // "pbExport" + name.
    const char* name;
    // The command line's option ("--gpx"), its place in the usage text's synopsis and its
    // lines in the list of options (each ended by a line feed).
    const char* option;
    const char* synopsis;
    const char* usageLines;
    // The export dialog's choice of it (the form's radio button; one is added where the
    // form has none) and its text there, translated in the "DialogExport" context.
    const char* dialogChoice;
    const char* label;
    // The survey window's button caption, translated in the "SurveyWindow" context.
    const char* buttonCaption;
    // The file dialog's filter, translated in the "DialogExport" context.
    const char* filter;
    // The suffix of its files.
    const char* suffix;
    // True when the name given names one file per band, DIR/NAME_<band><suffix>, where DIR
    // is the name's folder and NAME its file name without the suffix (splitGpxOutput).
    bool filePerBand;
    // True when its writer reads what only a report uses: the survey statistics and the
    // report's settings.
    bool usesReportInputs;
    // What "Done!" offers beside the folder: to open the file itself (the report in the
    // browser), with this text translated in the "DialogExport" context; none when null.
    const char* openFileAction;
    // Opens the output before the track is read, so that a name that cannot be written
    // shows before a long read; null when the writer opens its files itself.
    std::unique_ptr<OutputFile> (*open)(const std::string& name);
    // Writes the output; a file that could not be written is named in the outcome, and a
    // previous file of its name stays as it was.
    WriteOutcome (*write)(const OutputJob& job);
};

// Every output format, in the order of OutputFormat.
const std::vector<OutputFormatRow>& outputFormats();
const OutputFormatRow& outputFormat(OutputFormat format);
// The format a command-line option ("--kml") asks for; null for any other text.
const OutputFormatRow* outputFormatOfOption(std::string_view option);

// The files an output of the name given writes for the track, in the order it writes them.
std::vector<std::string> outputFiles(const OutputFormatRow& row, const std::string& name,
                                     const LoggedTrack& track);
// The same before the track is known: for a file per band, DIR/NAME_*<suffix>.
std::string outputFilesPattern(const OutputFormatRow& row, const std::string& name);

} // namespace kestrova
