/*
 * Holds one table with a row per output format and the small adapters that let every writer be
 * called through the same function pointer type. A caller picks a row by enum value or by
 * command-line option. If the row has an opener, the caller may run it before the track is read
 * and pass the result in the job's opened field; the row's write function then unpacks the job
 * into the arguments its exporter takes. The two file name functions use the same row to tell
 * which files an output will produce, with or without a track at hand.
 */
#include "OutputFormats.h"

#include "CsvWriter.h"
#include "GeoJsonWriter.h"
#include "GpxWriter.h"
#include "KmlWriter.h"
#include "KmzWriter.h"
#include "LevelRanges.h"
#include "OutputFile.h"
#include "XmlOutput.h"

// The translation tools find the texts the windows show by this marker; without Qt it is
// the text itself, and the windows translate it in the context it names.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(context, text) text
#endif

namespace kestrova {

namespace {

// The job's name is not a file to write here: it is split into the folder and base name that the
// band files are built from. The opened field is not read, as this format's row has no opener.
WriteOutcome writeGpx(const OutputJob& job) {
    std::string folder, base;
    splitGpxOutput(job.name, folder, base);
    return exportGpx(folder, base, job.track);
}

std::unique_ptr<OutputFile> openKml(const std::string& name) {
    return std::make_unique<XmlOutput>(name);
}

WriteOutcome writeKml(const OutputJob& job) {
    // exportKml needs the XmlOutput that openKml made, but the job carries only the base class
    // pointer. The cast gives null both for no opened file and for one of another type, and either
    // way the map is then written by name.
    if (auto* opened = dynamic_cast<XmlOutput*>(job.opened))
        return exportKml(*opened, job.track, defaultColourLevels(), job.limits);
    return exportKml(job.name, job.track, defaultColourLevels(), job.limits);
}

// A plain OutputFile is enough, unlike for KML: exportKmz builds the XML in a scratch file of its
// own and sends only the archive's bytes to this output.
std::unique_ptr<OutputFile> openKmz(const std::string& name) {
    return std::make_unique<OutputFile>(name);
}

WriteOutcome writeKmz(const OutputJob& job) {
    if (job.opened)
        return exportKmz(*job.opened, job.track, defaultColourLevels(), job.limits);
    return exportKmz(job.name, job.track, defaultColourLevels(), job.limits);
}

WriteOutcome writeGeoJson(const OutputJob& job) {
    return exportGeoJson(job.name, job.track);
}

WriteOutcome writeCsv(const OutputJob& job) {
    return exportCsv(job.name, job.track);
}

WriteOutcome writeReport(const OutputJob& job) {
    // Statistics handed in are used as they are, so they must come from this same track and these
    // limits; otherwise they are computed here.
    if (job.statistics)
        return exportReport(job.name, job.track, *job.statistics, job.language, job.reportSettings);
    return exportReport(job.name, job.track, surveyStatistics(job.track, job.limits), job.language,
                        job.reportSettings);
}

} // namespace

// A row's fields in OutputFormatRow's order: format, name; option, synopsis, usage lines;
// dialog choice (the form's object names, "rdToKLM" spelt as it always was), label; button
// caption; filter; suffix, file per band; uses report inputs; open-file action; open, write.
const std::vector<OutputFormatRow>& outputFormats() {
    // Built once, on the first call. The rows must stand in the enum's order because outputFormat
    // uses the enum value as an index. Fields are matched by position, and many neighbours are
    // plain strings, so two swapped texts would still compile.
    static const std::vector<OutputFormatRow> rows = {
        {OutputFormat::Gpx, "Gpx", "--gpx", "[--gpx OUT.gpx]",
         "  --gpx OUTPUT.gpx writes DIR/NAME_<band>.gpx for every band, where DIR is the\n"
         "                   folder of OUTPUT.gpx and NAME its file name without \".gpx\"\n",
         "rdToGPX", QT_TRANSLATE_NOOP("DialogExport", "GPX"), "GPX…",
         QT_TRANSLATE_NOOP("DialogExport", "GPX files (*.gpx)"), ".gpx", true, false, nullptr,
         nullptr, writeGpx},
        {OutputFormat::Kml, "Kml", "--kml", "[--kml OUT.kml]",
         "  --kml OUTPUT.kml writes one KML map\n", "rdToKLM",
         QT_TRANSLATE_NOOP("DialogExport", "KML"), "KML…",
         QT_TRANSLATE_NOOP("DialogExport", "KML files (*.kml)"), ".kml", false, false, nullptr,
         openKml, writeKml},
        {OutputFormat::Kmz, "Kmz", "--kmz", "[--kmz OUT.kmz]",
         "  --kmz OUTPUT.kmz writes the same map zipped (doc.kml in a KMZ archive), a small\n"
         "                   part of its size, for long surveys\n",
         "rdToKMZ", QT_TRANSLATE_NOOP("DialogExport", "KMZ"), "KMZ…",
         QT_TRANSLATE_NOOP("DialogExport", "KMZ files (*.kmz)"), ".kmz", false, false, nullptr,
         openKmz, writeKmz},
        {OutputFormat::GeoJson, "GeoJson", "--geojson", "[--geojson OUT.geojson]",
         "  --geojson F      writes the records as GeoJSON points and the route as lines\n",
         "rdToGeoJSON", QT_TRANSLATE_NOOP("DialogExport", "GeoJSON"), "GeoJSON…",
         QT_TRANSLATE_NOOP("DialogExport", "GeoJSON files (*.geojson)"), ".geojson", false, false,
         nullptr, nullptr, writeGeoJson},
        {OutputFormat::Csv, "Csv", "--csv", "[--csv OUT.csv]",
         "  --csv F          writes one CSV row per record\n", "rdToCSV",
         QT_TRANSLATE_NOOP("DialogExport", "CSV"), "CSV…",
         QT_TRANSLATE_NOOP("DialogExport", "CSV files (*.csv)"), ".csv", false, false, nullptr,
         nullptr, writeCsv},
        {OutputFormat::Report, "Report", "--report", "[--report OUT.html [--sample-distance M]]",
         "  --report F       writes a survey report as one HTML file that needs nothing else;\n"
         "                   its times are in local time (the zone TZ names, else the\n"
         "                   system's) beside UTC, or in UTC alone where the two are one\n"
         "  --sample-distance M\n"
         "                   with --report: the sample distance the survey was made with,\n"
         "                   in metres, which the report states with its method (without\n"
         "                   it the report says the distance is not known)\n",
         "rdToReport", QT_TRANSLATE_NOOP("DialogExport", "Report"),
         QT_TRANSLATE_NOOP("SurveyWindow", "Report…"),
         QT_TRANSLATE_NOOP("DialogExport", "HTML reports (*.html)"), ".html", false, true,
         QT_TRANSLATE_NOOP("DialogExport", "Open report"), nullptr, writeReport},
    };
    return rows;
}

const OutputFormatRow& outputFormat(OutputFormat format) {
    // Kmz has the value 2 and so gets the third row. The index is not checked, so a new enum value
    // needs its row at the same place.
    return outputFormats()[static_cast<std::size_t>(format)];
}

const OutputFormatRow* outputFormatOfOption(std::string_view option) {
    // Compares the whole text, case included: "--kml" finds its row, "--KML" and "--kml=a" do not.
    // The pointer returned stays valid because the table is static and const.
    for (const OutputFormatRow& row : outputFormats())
        if (option == row.option)
            return &row;
    return nullptr;
}

std::vector<std::string> outputFiles(const OutputFormatRow& row, const std::string& name,
                                     const LoggedTrack& track) {
    if (!row.filePerBand)
        return {name};
    std::string folder, base;
    // The same split as in writeGpx, so the names listed and the files written start from the same
    // folder and base.
    splitGpxOutput(name, folder, base);
    return gpxFileNames(folder, base, track);
}

std::string outputFilesPattern(const OutputFormatRow& row, const std::string& name) {
    if (!row.filePerBand)
        return name;
    std::string folder, base;
    splitGpxOutput(name, folder, base);
    // No separator is added, so the folder has to bring its own: "out/" and "day" with ".gpx" give
    // "out/day_*.gpx".
    return folder + base + "_*" + row.suffix;
}

} // namespace kestrova
