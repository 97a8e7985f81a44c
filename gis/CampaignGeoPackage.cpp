/*
 * Writes a survey campaign into the tables of a GeoPackage, reads such a file back into a
 * CampaignGeoPackage, and adds surveys to an existing one. Creating and writing are separate steps
 * per table, so a new file and an append share the write functions; each write runs in its own
 * transaction, and each GDAL step goes through check, which turns a refusal or a trapped error
 * into the output's failure. Writers fill fields by position while readers look them up by name,
 * so the field lists and the index arithmetic have to change together. Settings come first in
 * reading because the band names they hold decide the field names of the records and cells tables.
 */
#include "CampaignGeoPackage.h"

#include "GdalErrorTrap.h"
#include "GdalSetup.h"
#include "GeoPackageError.h"
#include "GeoPackageOutput.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace kestrova {

namespace {

constexpr const char* surveysLayer = "surveys";
constexpr const char* recordsLayer = "records";
constexpr const char* routesLayer = "routes";
constexpr const char* cellsLayer = "cells";
constexpr const char* settingsLayer = "settings";

// The order matters: writeCells and readCells address these figures by offset from the band's
// first field (samples at +0, max at +1, up to at_or_above at +5). Reordering or inserting one
// means changing both functions and the type choice in cellFields.
constexpr const char* bandFigures[] = {"samples", "max", "mean", "rms", "p95", "at_or_above"};

// The field of a band's values in the records table: the band's name as the surveys write it.
std::string bandField(const std::array<std::string, channelSlots>& names, int band) {
    // An unnamed band falls back to its number from 1, so band 0 becomes "band_1". The settings
    // keep the empty name itself, and a reader passing it through here arrives at the same field
    // name.
    return names[band].empty() ? "band_" + std::to_string(band + 1) : names[band];
}

// For an unnamed band 0 and the figure "p95" this gives "band_1_p95"; a named band puts its own
// name in front instead.
std::string cellField(const std::array<std::string, channelSlots>& names, int band,
                      const char* figure) {
    return bandField(names, band) + "_" + figure;
}

// The shortest text that reads back as the same number, whatever the C locale.
template <class Number> std::string numberText(Number x) {
    // The shortest form of a float or double takes far fewer than 64 characters. to_chars writes
    // no terminating zero, hence the string is built from the end pointer it returns.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, x);
    return std::string(text, result.ptr);
}

// True only when the whole text is one number: "12m" stops at the "m" and is refused, as is an
// empty text. A refusal may still have changed x, as "12m" leaves 12 in it, so callers must not
// use x after false.
template <class Number> bool parseNumber(const std::string& text, Number& x) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, x);
    return result.ec == std::errc() && result.ptr == end;
}

// The frame of WGS 84 with longitude first, as the geometries are written.
OGRSpatialReference wgs84() {
    OGRSpatialReference srs;
    srs.importFromEPSG(4326);
    // EPSG:4326 itself defines latitude first. Without this, GDAL would take the x of each point,
    // which is the longitude here, for a latitude.
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

// Throws the output's failure when GDAL refused a step: GDAL's reason, or what was refused.
void check(GeoPackageOutput& output, const GdalErrorTrap& errors, bool done,
           const std::string& what) {
    // A step that reports success is still refused when the trap holds an error, since GDAL can
    // raise one and return a usable result all the same.
    if (done && !errors.failed())
        return;
    output.fail(errors.failed() ? errors.reason() : "GDAL could not " + what, errors.error());
}

// A field of a table as this program makes it. The writers fill the fields by their place in
// the table, so a table added to must hold them in this order.
struct Field {
    std::string name;
    OGRFieldType type;
    // Gives the field the Float32 subtype in createLayer; it goes with OFTReal.
    bool single = false; // 32-bit floats, as the instrument gives its values
};

std::vector<Field> settingFields() {
    return {{"key", OFTString}, {"value", OFTString}};
}

std::vector<Field> surveyFields() {
    return {{"file_name", OFTString},     {"sha256", OFTString},
            {"probe", OFTString},         {"unit", OFTString},
            {"start", OFTString},         {"end", OFTString},
            {"records", OFTInteger64},    {"distance_m", OFTReal},
            {"serial_number", OFTString}, {"calibration_date", OFTString}};
}

// Three fixed fields, then one per band slot, then unit, column, row and bands. writeRecords
// computes its positions from this layout: with four slots the bands take 3 to 6 and unit is field
// 7.
std::vector<Field> recordFields(const std::array<std::string, channelSlots>& names) {
    std::vector<Field> fields = {
        {"survey", OFTInteger}, {"segment", OFTInteger}, {"time", OFTString}};
    for (int band = 0; band < channelSlots; ++band)
        fields.push_back({bandField(names, band), OFTReal, true});
    fields.insert(fields.end(), {{"unit", OFTString},
                                 {"column", OFTInteger64},
                                 {"row", OFTInteger64},
                                 {"bands", OFTInteger}});
    return fields;
}

std::vector<Field> routeFields() {
    return {{"survey", OFTInteger}, {"segment", OFTInteger}};
}

// Four fixed fields, then a run of six per band in the order of bandFigures. Figure f of band b is
// therefore field 4 + 6 * b + f; p95 of the second band (b = 1, f = 4) is field 14.
std::vector<Field> cellFields(const std::array<std::string, channelSlots>& names) {
    std::vector<Field> fields = {{"column", OFTInteger64},
                                 {"row", OFTInteger64},
                                 {"samples", OFTInteger64},
                                 {"surveys", OFTInteger64}};
    for (int band = 0; band < channelSlots; ++band) {
        for (const char* figure : bandFigures) {
            const std::string name = cellField(names, band, figure);
            // Counts are 64-bit integers. Of the remaining figures max and p95 are marked as
            // 32-bit, matching the casts to float in readCells, while mean and rms keep double
            // precision.
            if (std::strcmp(figure, "samples") == 0 || std::strcmp(figure, "at_or_above") == 0)
                fields.push_back({name, OFTInteger64});
            else
                fields.push_back(
                    {name, OFTReal,
                     std::strcmp(figure, "max") == 0 || std::strcmp(figure, "p95") == 0});
        }
    }
    return fields;
}

// Makes the table and its fields in the order given, which becomes the order the writers index by.
// The layer returned belongs to the output's dataset, so callers must not delete it or use it
// after the dataset is closed.
OGRLayer* createLayer(GeoPackageOutput& output, const GdalErrorTrap& errors, const char* name,
                      OGRwkbGeometryType geometry, const char* description,
                      const std::vector<Field>& fields) {
    OGRSpatialReference srs = wgs84();
    CPLStringList options;
    options.SetNameValue("DESCRIPTION", description);
    // A table without geometry gets no spatial reference.
    OGRLayer* layer = output.dataset().CreateLayer(name, geometry == wkbNone ? nullptr : &srs,
                                                   geometry, options.List());
    check(output, errors, layer != nullptr, std::string("make the table ") + name);
    for (const Field& f : fields) {
        OGRFieldDefn field(f.name.c_str(), f.type);
        // Readers may keep such values as 32-bit floats.
        if (f.single)
            field.SetSubType(OFSTFloat32);
        // Checked field by field: one that was not added would shift the later ones, and the
        // writers would fill the wrong columns.
        check(output, errors, layer->CreateField(&field) == OGRERR_NONE,
              "add the field " + f.name + " to " + name);
    }
    return layer;
}

// Runs write between the start and the commit of one transaction.
template <class Write>
void inTransaction(GeoPackageOutput& output, const GdalErrorTrap& errors, const char* table,
                   Write write) {
    // The table's rows go in as one unit, which also spares SQLite a commit for each row. When
    // write throws, the commit below is never reached.
    check(output, errors, output.dataset().StartTransaction() == OGRERR_NONE,
          std::string("start writing ") + table);
    write();
    check(output, errors, output.dataset().CommitTransaction() == OGRERR_NONE,
          std::string("finish writing ") + table);
}

// CreateFeature stores the fid it assigned in the feature it was given. Callers that reuse one
// feature for many rows must therefore set its fid anew before each call.
void addFeature(GeoPackageOutput& output, const GdalErrorTrap& errors, OGRLayer& layer,
                OGRFeature& feature) {
    check(output, errors, layer.CreateFeature(&feature) == OGRERR_NONE,
          std::string("add a row to ") + layer.GetName());
}

// An empty text is stored as null, the "not known" of these tables, and textOf turns it back into
// an empty text. Setting the null explicitly also clears what the previous row left in a reused
// feature.
void setText(OGRFeature& feature, int field, const std::string& text) {
    if (text.empty())
        feature.SetFieldNull(field);
    else
        feature.SetField(field, text.c_str());
}

std::string textOf(const OGRFeature& feature, int field) {
    return feature.IsFieldSetAndNotNull(field) ? feature.GetFieldAsString(field) : "";
}

// --- The tables, made and written.

OGRLayer* createSurveys(GeoPackageOutput& output, const GdalErrorTrap& errors) {
    return createLayer(output, errors, surveysLayer, wkbNone, "The surveys of the campaign",
                       surveyFields());
}

// firstIndex is how many surveys the table holds already. The fid is given rather than left to
// GDAL because the records and routes refer to it: with three surveys stored, the first new one
// gets 3 + 0 + 1 = 4.
void writeSurveys(GeoPackageOutput& output, const GdalErrorTrap& errors, OGRLayer& layer,
                  const std::vector<CampaignSurvey>& surveys, std::size_t firstIndex) {
    // One feature serves all rows, so each pass has to set every field, to null if need be; a
    // field skipped would carry over the previous survey's value.
    OGRFeature feature(layer.GetLayerDefn());
    for (std::size_t i = 0; i < surveys.size(); ++i) {
        const CampaignSurvey& s = surveys[i];
        feature.SetFID(static_cast<GIntBig>(firstIndex + i + 1));
        feature.SetField(0, s.fileName.c_str());
        feature.SetField(1, s.sha256.c_str());
        setText(feature, 2, s.probe);
        setText(feature, 3, s.unit);
        // A start that is absent and one that is an empty text both become null, so both read back
        // as absent.
        setText(feature, 4, s.start.value_or(""));
        setText(feature, 5, s.end.value_or(""));
        feature.SetField(6, static_cast<GIntBig>(s.records));
        feature.SetField(7, s.distanceM);
        setText(feature, 8, s.serialNumber);
        setText(feature, 9, s.calibrationDate);
        addFeature(output, errors, layer, feature);
    }
}

OGRLayer* createRecords(GeoPackageOutput& output, const GdalErrorTrap& errors,
                        const std::array<std::string, channelSlots>& names) {
    return createLayer(output, errors, recordsLayer, wkbPoint,
                       "The records of every survey, each in its grid cell", recordFields(names));
}

// Here r.survey counts from 0 over the whole campaign, while units holds one entry per survey
// being written. With firstSurvey 3, a record of survey 4 gets 5 in its survey field and takes its
// unit from units[1].
void writeRecords(GeoPackageOutput& output, const GdalErrorTrap& errors, OGRLayer& layer,
                  const std::vector<CampaignRecord>& records, std::size_t firstSurvey,
                  std::size_t surveyCount, const std::vector<std::string>& units) {
    OGRFeature feature(layer.GetLayerDefn());
    // These positions mirror recordFields: three fixed fields stand before the bands and unit
    // follows the last band.
    constexpr int firstBand = 3, unitField = firstBand + channelSlots;
    for (const CampaignRecord& r : records) {
        // This must come before units is indexed below, and it keeps a record from being filed
        // under a survey of an earlier append. The message counts from 1, as the fids do.
        if (r.survey < firstSurvey || r.survey >= firstSurvey + surveyCount)
            output.fail("a record belongs to survey " + std::to_string(r.survey + 1) +
                        ", which is not among the surveys written");
        // The fid from the previous row is still in the feature; left there, the next insert would
        // ask for a fid already taken.
        feature.SetFID(OGRNullFID);
        feature.SetField(0, static_cast<int>(r.survey + 1));
        feature.SetField(1, r.segment);
        feature.SetField(2, r.time.c_str());
        for (int band = 0; band < channelSlots; ++band) {
            // NaN and infinities become null, as do the bands the probe does not have. The bands
            // field written below lets readRecords tell the two apart.
            if (band < r.bandCount && std::isfinite(r.values[band]))
                feature.SetField(firstBand + band, static_cast<double>(r.values[band]));
            else
                feature.SetFieldNull(firstBand + band);
        }
        setText(feature, unitField, units[r.survey - firstSurvey]);
        feature.SetField(unitField + 1, static_cast<GIntBig>(r.column));
        feature.SetField(unitField + 2, static_cast<GIntBig>(r.row));
        feature.SetField(unitField + 3, static_cast<int>(r.bandCount));
        // The feature takes ownership of the point and frees the one from the previous row.
        feature.SetGeometryDirectly(new OGRPoint(r.place.longitude, r.place.latitude));
        addFeature(output, errors, layer, feature);
    }
}

OGRLayer* createRoutes(GeoPackageOutput& output, const GdalErrorTrap& errors) {
    return createLayer(output, errors, routesLayer, wkbLineString,
                       "The route of every survey, one line per segment", routeFields());
}

// One line per segment of a survey, in survey and segment order; a segment of a single
// record makes no line (a line needs two positions).
void writeRoutes(GeoPackageOutput& output, const GdalErrorTrap& errors, OGRLayer& layer,
                 const std::vector<CampaignRecord>& records) {
    // The ordered key sorts the lines by survey and then segment even when the records of several
    // segments are interleaved. Within a line the points keep the order of the records.
    std::map<std::pair<std::size_t, int>, std::unique_ptr<OGRLineString>> lines;
    for (const CampaignRecord& r : records) {
        // The lookup inserts an empty pointer for a new key, which is filled just below.
        auto& line = lines[{r.survey, r.segment}];
        if (!line)
            line = std::make_unique<OGRLineString>();
        line->addPoint(r.place.longitude, r.place.latitude);
    }
    OGRFeature feature(layer.GetLayerDefn());
    for (auto& [key, line] : lines) {
        // Such a line stays in the map and is freed with it.
        if (line->getNumPoints() < 2)
            continue;
        feature.SetFID(OGRNullFID);
        feature.SetField(0, static_cast<int>(key.first + 1));
        feature.SetField(1, key.second);
        // Ownership passes from the map to the feature, leaving a null pointer in the map entry,
        // which is not visited again.
        feature.SetGeometryDirectly(line.release());
        addFeature(output, errors, layer, feature);
    }
}

OGRLayer* createCells(GeoPackageOutput& output, const GdalErrorTrap& errors,
                      const std::array<std::string, channelSlots>& names) {
    return createLayer(output, errors, cellsLayer, wkbPolygon,
                       "The grid cells with their figures per band", cellFields(names));
}

void writeCells(GeoPackageOutput& output, const GdalErrorTrap& errors, OGRLayer& layer,
                const std::vector<CampaignCell>& cells) {
    OGRFeature feature(layer.GetLayerDefn());
    // The number of fields per band, taken from the list that cellFields loops over, so that the
    // stride follows the table's layout.
    constexpr int figures = static_cast<int>(std::size(bandFigures));
    for (const CampaignCell& cell : cells) {
        feature.SetFID(OGRNullFID);
        feature.SetField(0, static_cast<GIntBig>(cell.column));
        feature.SetField(1, static_cast<GIntBig>(cell.row));
        feature.SetField(2, static_cast<GIntBig>(cell.samples));
        feature.SetField(3, static_cast<GIntBig>(cell.surveys));
        for (int band = 0; band < channelSlots; ++band) {
            // The band's first field, after column, row, samples and surveys: band 2 starts at 4 +
            // 2 * 6 = 16.
            const int first = 4 + band * figures;
            const std::optional<BandCellFigures>& b = cell.bands[band];
            if (!b) {
                // All six are cleared together, so a null samples field alone tells readCells that
                // the band was not measured in this cell.
                for (int f = 0; f < figures; ++f)
                    feature.SetFieldNull(first + f);
                continue;
            }
            // From here to the last offset the order is that of bandFigures.
            feature.SetField(first, static_cast<GIntBig>(b->samples));
            feature.SetField(first + 1, static_cast<double>(b->max));
            feature.SetField(first + 2, b->mean);
            feature.SetField(first + 3, b->rms);
            feature.SetField(first + 4, static_cast<double>(b->p95));
            feature.SetField(first + 5, static_cast<GIntBig>(b->atOrAbove));
        }
        // Ownership moves from ring to polygon to feature, each release handing over to a call
        // that takes charge of the object. Nothing closes the ring here, so cell.polygon itself
        // has to end on its first corner.
        auto ring = std::make_unique<OGRLinearRing>();
        for (const GeoPoint& p : cell.polygon)
            ring->addPoint(p.longitude, p.latitude);
        auto polygon = std::make_unique<OGRPolygon>();
        polygon->addRingDirectly(ring.release());
        feature.SetGeometryDirectly(polygon.release());
        addFeature(output, errors, layer, feature);
    }
}

// The keys are the ones readSettings asks for, except epsg, which follows from the grid and is
// there for people reading the table. Numbers go through numberText or to_string, so the limits
// read back as exactly the same floats.
std::vector<std::pair<std::string, std::string>> settingsOf(const CampaignGeoPackage& c) {
    std::vector<std::pair<std::string, std::string>> rows = {
        {"grid_size_m", numberText(c.grid.size)},
        {"zone", std::to_string(c.grid.zone)},
        {"hemisphere", c.grid.north ? "north" : "south"},
        {"epsg", std::to_string(c.grid.epsg())}};
    for (int band = 0; band < channelSlots; ++band)
        rows.emplace_back("band_" + std::to_string(band + 1), c.bandNames[band]);
    for (int band = 0; band < channelSlots; ++band)
        rows.emplace_back("limit_" + std::to_string(band + 1), numberText(c.limits[band]));
    rows.emplace_back("limits_source", c.limitsSource);
    rows.emplace_back("colour_by", c.colouring == CellColouring::Rms ? "rms" : "max");
    rows.emplace_back("method", c.method);
    // An unknown distance leaves the row out instead of writing an empty value, which readSettings
    // would refuse as no number.
    if (c.sampleDistanceM)
        rows.emplace_back("sample_distance_m", numberText(*c.sampleDistanceM));
    return rows;
}

// --- Reading.

// Throws the reader's failure: "cannot read NAME: reason".
[[noreturn]] void readFailure(const std::string& path, const std::string& reason, int error = 0) {
    throw GeoPackageError("cannot read " + path + ": " + reason, error);
}

// A campaign's GeoPackage opened through GDAL to be read, closed with the object.
class OpenedGeoPackage {
public:
    explicit OpenedGeoPackage(const std::string& path) {
        registerGdalDrivers();
        // The system's words for a file that is missing or may not be read.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // The descriptor serves only to obtain the system's error and is closed at once; GDAL
        // opens the file again by its path.
        if (fd < 0)
            readFailure(path, std::strerror(errno), errno);
        ::close(fd);
        const GdalErrorTrap errors;
        // Limits the open to the GeoPackage driver, so a file of another vector format is refused
        // even if GDAL could read it. The list ends with a null pointer.
        const char* const drivers[] = {"GPKG", nullptr};
        dataset_ = GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers);
        // GDAL may decline a file without raising an error, and then the trap has no reason to
        // quote. Throwing here skips the destructor, which is fine as there is no dataset to
        // close.
        if (!dataset_)
            readFailure(path, errors.error() ? errors.reason() : "it is not a GeoPackage",
                        errors.error());
    }
    ~OpenedGeoPackage() {
        // Errors raised while closing a file that was only read are caught by this trap and
        // dropped, as a destructor has no good way to report them.
        const GdalErrorTrap quiet;
        GDALClose(dataset_);
    }
    // A copy would hold the same handle and close it a second time.
    OpenedGeoPackage(const OpenedGeoPackage&) = delete;
    OpenedGeoPackage& operator=(const OpenedGeoPackage&) = delete;

    GDALDataset& dataset() { return *dataset_; }

private:
    GDALDataset* dataset_ = nullptr;
};

// The reading helpers throw the bare reason; the reader and the appender say which file and
// what they were doing.
[[noreturn]] void notACampaign(const std::string& what) {
    throw GeoPackageError("it is not a campaign's GeoPackage (" + what + ")");
}

// The layer stays the dataset's own, so the reference is good only while the dataset is open and
// the table is not deleted.
OGRLayer& layerOf(GDALDataset& dataset, const char* name) {
    OGRLayer* layer = dataset.GetLayerByName(name);
    if (!layer)
        notACampaign(std::string("it has no table \"") + name + "\"");
    return *layer;
}

// The indices of the named fields of a layer, in the order asked for.
std::vector<int> fieldsOf(OGRLayer& layer, const std::vector<std::string>& names) {
    std::vector<int> indices;
    for (const std::string& name : names) {
        // Looking up by name lets a table with extra or rearranged fields still be read. The
        // lookup ignores letter case, unlike the exact comparison in requireFields.
        const int index = layer.GetLayerDefn()->GetFieldIndex(name.c_str());
        if (index < 0)
            notACampaign(std::string("the table \"") + layer.GetName() + "\" has no field \"" +
                         name + "\"");
        indices.push_back(index);
    }
    return indices;
}

std::vector<int> fieldsOf(OGRLayer& layer, const std::vector<Field>& fields) {
    std::vector<std::string> names;
    for (const Field& f : fields)
        names.push_back(f.name);
    return fieldsOf(layer, names);
}

// Throws when the table does not begin with the fields this program makes, in their order.
void requireFields(OGRLayer& layer, const std::vector<Field>& fields) {
    OGRFeatureDefn* definition = layer.GetLayerDefn();
    // Stricter than fieldsOf, because the writers go by position: a field moved by another program
    // would be readable but receive the wrong values. Fields added after the expected ones do no
    // harm and are accepted.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int at = static_cast<int>(i);
        if (at >= definition->GetFieldCount() ||
            fields[i].name != definition->GetFieldDefn(at)->GetNameRef())
            notACampaign(std::string("the table \"") + layer.GetName() + "\" lacks the field \"" +
                         fields[i].name + "\" where this program puts it");
    }
}

// Has to run before the records and cells are read or the tables are checked, since bandNames
// determines their field names. Keys it does not know are ignored; if a key occurs twice, the row
// read last wins.
void readSettings(GDALDataset& dataset, CampaignGeoPackage& c) {
    OGRLayer& layer = layerOf(dataset, settingsLayer);
    const std::vector<int> f = fieldsOf(layer, settingFields());
    std::map<std::string, std::string> settings;
    layer.ResetReading();
    for (auto& feature : layer)
        settings[textOf(*feature, f[0])] = textOf(*feature, f[1]);
    // Returns a reference into the map, valid because the map does not change after the loop
    // above. A missing key throws, so callers need no check of their own.
    const auto setting = [&](const std::string& key) -> const std::string& {
        const auto found = settings.find(key);
        if (found == settings.end())
            notACampaign("its settings have no " + key);
        return found->second;
    };
    // The type of x decides how the text is parsed, so one helper serves the grid's numbers, the
    // float limits and the double distance.
    const auto number = [&](const std::string& key, auto& x) {
        if (!parseNumber(setting(key), x))
            notACampaign("its setting " + key + " is not a number: " + setting(key));
    };
    number("grid_size_m", c.grid.size);
    number("zone", c.grid.zone);
    const std::string& hemisphere = setting("hemisphere");
    if (hemisphere != "north" && hemisphere != "south")
        notACampaign("its hemisphere is neither north nor south: " + hemisphere);
    c.grid.north = hemisphere == "north";
    for (int band = 0; band < channelSlots; ++band) {
        c.bandNames[band] = setting("band_" + std::to_string(band + 1));
        number("limit_" + std::to_string(band + 1), c.limits[band]);
    }
    c.limitsSource = setting("limits_source");
    const std::string& colouring = setting("colour_by");
    if (colouring != "max" && colouring != "rms")
        notACampaign("its map is coloured by neither max nor rms: " + colouring);
    c.colouring = colouring == "rms" ? CellColouring::Rms : CellColouring::Max;
    c.method = setting("method");
    // The one optional key: without the row, sampleDistanceM stays unset.
    if (settings.count("sample_distance_m")) {
        double distance = 0.0;
        number("sample_distance_m", distance);
        c.sampleDistanceM = distance;
    }
}

// The surveys in fid order, and where each fid stands in that order.
std::map<GIntBig, std::size_t> readSurveys(GDALDataset& dataset,
                                           std::vector<CampaignSurvey>& surveys) {
    OGRLayer& layer = layerOf(dataset, surveysLayer);
    const std::vector<int> f = fieldsOf(layer, surveyFields());
    // Sorting by fid restores the campaign's order, whatever order the rows arrive in.
    std::map<GIntBig, CampaignSurvey> byFid;
    layer.ResetReading();
    for (auto& feature : layer) {
        CampaignSurvey s;
        s.fileName = textOf(*feature, f[0]);
        s.sha256 = textOf(*feature, f[1]);
        s.probe = textOf(*feature, f[2]);
        s.unit = textOf(*feature, f[3]);
        // Tested for null here because textOf would return an empty text, which would make an
        // unknown time look like a known one.
        if (feature->IsFieldSetAndNotNull(f[4]))
            s.start = textOf(*feature, f[4]);
        if (feature->IsFieldSetAndNotNull(f[5]))
            s.end = textOf(*feature, f[5]);
        s.records = static_cast<std::size_t>(feature->GetFieldAsInteger64(f[6]));
        s.distanceM = feature->GetFieldAsDouble(f[7]);
        s.serialNumber = textOf(*feature, f[8]);
        s.calibrationDate = textOf(*feature, f[9]);
        byFid.emplace(feature->GetFID(), std::move(s));
    }
    std::map<GIntBig, std::size_t> places;
    // Maps each fid to its index in surveys: fids 1, 2 and 5 stand at 0, 1 and 2. Gaps do not
    // hinder reading; the appender refuses them.
    for (auto& [fid, survey] : byFid) {
        places.emplace(fid, surveys.size());
        surveys.push_back(std::move(survey));
    }
    return places;
}

void readRecords(GDALDataset& dataset, const std::array<std::string, channelSlots>& names,
                 const std::map<GIntBig, std::size_t>& surveyPlaces,
                 std::vector<CampaignRecord>& records) {
    OGRLayer& layer = layerOf(dataset, recordsLayer);
    // Six fixed names come first, so band b is at f[6 + b] below. This is the order of the lookup,
    // not that of the table, where the bands start at field 3.
    std::vector<std::string> wanted = {"survey", "segment", "time", "column", "row", "bands"};
    for (int band = 0; band < channelSlots; ++band)
        wanted.push_back(bandField(names, band));
    const std::vector<int> f = fieldsOf(layer, wanted);
    // OGR may return a negative count when it does not know the number of rows; cast unclamped,
    // that would become an enormous reservation.
    records.reserve(static_cast<std::size_t>(std::max<GIntBig>(0, layer.GetFeatureCount())));
    layer.ResetReading();
    for (auto& feature : layer) {
        CampaignRecord r;
        // The survey field holds a fid, not an index, so it goes through the map. A record without
        // its survey row makes the whole file unusable as a campaign.
        const auto survey = surveyPlaces.find(feature->GetFieldAsInteger(f[0]));
        if (survey == surveyPlaces.end())
            notACampaign("record " + std::to_string(feature->GetFID()) +
                         " belongs to no survey of the table \"surveys\"");
        r.survey = survey->second;
        r.segment = feature->GetFieldAsInteger(f[1]);
        r.time = textOf(*feature, f[2]);
        r.column = feature->GetFieldAsInteger64(f[3]);
        r.row = feature->GetFieldAsInteger64(f[4]);
        const int bands = feature->GetFieldAsInteger(f[5]);
        // The count comes from the file and drives the index into values, so it is held to the
        // slots there are: -1 becomes 0, and a number above channelSlots becomes channelSlots.
        r.bandCount = static_cast<std::uint8_t>(std::clamp(bands, 0, channelSlots));
        // Within the count a null means a value that was not finite, and it comes back as NaN.
        // Slots past the count are left as CampaignRecord initialises them.
        for (int band = 0; band < r.bandCount; ++band)
            r.values[band] = feature->IsFieldSetAndNotNull(f[6 + band])
                                 ? static_cast<float>(feature->GetFieldAsDouble(f[6 + band]))
                                 : std::nanf("");
        const OGRGeometry* geometry = feature->GetGeometryRef();
        // Flattening drops any Z or M part of the type, so a point with a height is accepted too.
        // The geometry belongs to the feature and lasts only for this pass.
        if (!geometry || wkbFlatten(geometry->getGeometryType()) != wkbPoint)
            notACampaign("record " + std::to_string(feature->GetFID()) + " is not a point");
        r.place = {geometry->toPoint()->getX(), geometry->toPoint()->getY()};
        records.push_back(std::move(r));
    }
}

void readCells(GDALDataset& dataset, const std::array<std::string, channelSlots>& names,
               std::vector<CampaignCell>& cells) {
    OGRLayer& layer = layerOf(dataset, cellsLayer);
    const std::vector<int> f = fieldsOf(layer, cellFields(names));
    constexpr int figures = static_cast<int>(std::size(bandFigures));
    layer.ResetReading();
    for (auto& feature : layer) {
        CampaignCell cell;
        cell.column = feature->GetFieldAsInteger64(f[0]);
        cell.row = feature->GetFieldAsInteger64(f[1]);
        cell.samples = static_cast<std::size_t>(feature->GetFieldAsInteger64(f[2]));
        cell.surveys = static_cast<std::size_t>(feature->GetFieldAsInteger64(f[3]));
        for (int band = 0; band < channelSlots; ++band) {
            // The field list has the order of cellFields, so this points at the band's six
            // consecutive indices, b[0] for samples to b[5] for at_or_above.
            const int* b = &f[4 + band * figures];
            // The band's entry stays empty, the counterpart of the six nulls in writeCells.
            if (!feature->IsFieldSetAndNotNull(b[0]))
                continue;
            BandCellFigures figuresOfBand;
            figuresOfBand.samples = static_cast<std::size_t>(feature->GetFieldAsInteger64(b[0]));
            figuresOfBand.max = static_cast<float>(feature->GetFieldAsDouble(b[1]));
            figuresOfBand.mean = feature->GetFieldAsDouble(b[2]);
            figuresOfBand.rms = feature->GetFieldAsDouble(b[3]);
            figuresOfBand.p95 = static_cast<float>(feature->GetFieldAsDouble(b[4]));
            figuresOfBand.atOrAbove = static_cast<std::size_t>(feature->GetFieldAsInteger64(b[5]));
            cell.bands[band] = figuresOfBand;
        }
        const OGRGeometry* geometry = feature->GetGeometryRef();
        const OGRLinearRing* ring =
            geometry && wkbFlatten(geometry->getGeometryType()) == wkbPolygon
                ? geometry->toPolygon()->getExteriorRing()
                : nullptr;
        // The count must match the size of the array exactly: more points would run past its end
        // in the loop below, and fewer would leave corners unset. A missing geometry or another
        // type arrives here as a null ring.
        if (!ring || ring->getNumPoints() != static_cast<int>(cell.polygon.size()))
            notACampaign("cell " + std::to_string(feature->GetFID()) +
                         " is not a square of five corners");
        for (int i = 0; i < ring->getNumPoints(); ++i)
            cell.polygon[i] = {ring->getX(i), ring->getY(i)};
        cells.push_back(cell);
    }
}

} // namespace

void writeCampaignGeoPackage(const std::string& path, const CampaignGeoPackage& content) {
    GeoPackageOutput output(path, GeoPackageOutput::Start::Empty);
    const GdalErrorTrap errors;

    OGRLayer* settings =
        createLayer(output, errors, settingsLayer, wkbNone,
                    "The campaign's grid, limits, colouring and method", settingFields());
    inTransaction(output, errors, settingsLayer, [&] {
        OGRFeature feature(settings->GetLayerDefn());
        for (const auto& [key, value] : settingsOf(content)) {
            feature.SetFID(OGRNullFID);
            feature.SetField(0, key.c_str());
            feature.SetField(1, value.c_str());
            addFeature(output, errors, *settings, feature);
        }
    });

    OGRLayer* surveys = createSurveys(output, errors);
    // Starting from 0 numbers the surveys 1, 2, 3 and so on, the numbering an append later insists
    // on.
    inTransaction(output, errors, surveysLayer,
                  [&] { writeSurveys(output, errors, *surveys, content.surveys, 0); });

    // In the order of the surveys, so that a record's survey index finds its unit.
    std::vector<std::string> units;
    for (const CampaignSurvey& s : content.surveys)
        units.push_back(s.unit);
    OGRLayer* records = createRecords(output, errors, content.bandNames);
    inTransaction(output, errors, recordsLayer, [&] {
        writeRecords(output, errors, *records, content.records, 0, content.surveys.size(), units);
    });

    OGRLayer* routes = createRoutes(output, errors);
    inTransaction(output, errors, routesLayer,
                  [&] { writeRoutes(output, errors, *routes, content.records); });

    OGRLayer* cells = createCells(output, errors, content.bandNames);
    inTransaction(output, errors, cellsLayer,
                  [&] { writeCells(output, errors, *cells, content.cells); });

    // Comes last, as the file takes its final name only once every table is committed.
    output.finish();
}

CampaignGeoPackage readCampaignGeoPackage(const std::string& path) {
    OpenedGeoPackage file(path);
    const GdalErrorTrap errors;
    CampaignGeoPackage c;
    try {
        // The order is needed: the settings supply the band names for the records and cells, and
        // the surveys supply the places that the records refer to.
        readSettings(file.dataset(), c);
        const std::map<GIntBig, std::size_t> places = readSurveys(file.dataset(), c.surveys);
        readRecords(file.dataset(), c.bandNames, places, c.records);
        readCells(file.dataset(), c.bandNames, c.cells);
    } catch (const GeoPackageError& e) {
        // The helpers throw only the reason, and the file's name is put in front here; the error
        // number is passed on unchanged.
        readFailure(path, e.what(), e.error());
    }
    // A loop over a layer ends the same way on a read error as after the last row. Only the trap
    // shows that GDAL broke off early, and without this check a partial campaign would be returned
    // as complete.
    if (errors.failed())
        readFailure(path, errors.reason(), errors.error());
    return c;
}

void appendToCampaignGeoPackage(const std::string& path, const std::vector<CampaignSurvey>& surveys,
                                const std::vector<CampaignRecord>& records,
                                const std::vector<CampaignCell>& cells) {
    GeoPackageOutput output(path, GeoPackageOutput::Start::CopyOfExisting);
    const GdalErrorTrap errors;
    GDALDataset& dataset = output.dataset();

    // What the file holds already: its band names and its surveys.
    CampaignGeoPackage stored;
    std::map<GIntBig, std::size_t> places;
    try {
        readSettings(dataset, stored);
        places = readSurveys(dataset, stored.surveys);
        // The rows added are filled by the fields' places.
        requireFields(layerOf(dataset, surveysLayer), surveyFields());
        // The names come from the file's own settings, since they differ from campaign to
        // campaign. The cells table needs no such check because it is made anew below.
        requireFields(layerOf(dataset, recordsLayer), recordFields(stored.bandNames));
        requireFields(layerOf(dataset, routesLayer), routeFields());
    } catch (const GeoPackageError& e) {
        output.fail(e.what(), e.error());
    }
    std::set<std::string> known;
    for (const CampaignSurvey& s : stored.surveys)
        known.insert(s.sha256);
    for (const CampaignSurvey& s : surveys)
        if (!known.insert(s.sha256).second)
            output.fail(s.fileName + " is in the campaign already (the same SHA-256)");
    // The highest fid must equal the number of surveys, because a record's survey index plus 1 is
    // taken for the fid. Fids 1, 2 and 4 give 4 against 3 surveys and are refused; an empty table
    // gives 0 against 0 and passes.
    const std::size_t first = places.empty() ? 0 : static_cast<std::size_t>(places.rbegin()->first);
    if (first != stored.surveys.size())
        output.fail("its surveys are not numbered from 1 without a gap");

    OGRLayer* surveyLayer = &layerOf(dataset, surveysLayer);
    inTransaction(output, errors, surveysLayer,
                  [&] { writeSurveys(output, errors, *surveyLayer, surveys, first); });

    // Covers the new surveys only; writeRecords subtracts first before looking up a unit here.
    std::vector<std::string> units;
    for (const CampaignSurvey& s : surveys)
        units.push_back(s.unit);
    OGRLayer* recordLayer = &layerOf(dataset, recordsLayer);
    inTransaction(output, errors, recordsLayer, [&] {
        writeRecords(output, errors, *recordLayer, records, first, surveys.size(), units);
    });

    // writeRoutes takes no offset and checks no range: it uses the survey index of each record as
    // it stands. writeRecords has already refused, just above, any record outside the new surveys.
    OGRLayer* routeLayer = &layerOf(dataset, routesLayer);
    inTransaction(output, errors, routesLayer,
                  [&] { writeRoutes(output, errors, *routeLayer, records); });

    // The cells are the whole campaign's: the earlier ones give way to them.
    for (int i = 0; i < dataset.GetLayerCount(); ++i) {
        // DeleteLayer wants an index, hence the search by position. Removal shifts the later
        // indices, so the loop stops right after it; if there is no such table, nothing is removed
        // and a new one is made all the same.
        if (std::strcmp(dataset.GetLayer(i)->GetName(), cellsLayer) == 0) {
            check(output, errors, dataset.DeleteLayer(i) == OGRERR_NONE,
                  "remove the earlier cells");
            break;
        }
    }
    // Made with the stored band names, as the settings are not rewritten by an append and
    // readCells builds its field names from them.
    OGRLayer* cellLayer = createCells(output, errors, stored.bandNames);
    inTransaction(output, errors, cellsLayer,
                  [&] { writeCells(output, errors, *cellLayer, cells); });

    output.finish();
}

} // namespace kestrova
