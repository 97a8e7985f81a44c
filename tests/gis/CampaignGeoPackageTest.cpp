/*
 * Writes a small campaign, worked out by hand, to a GeoPackage and checks what the file holds by
 * three ways: the library's own reader, GDAL and plain SQL. The fixture of two surveys, seven
 * records and three cells feeds nearly all the tests, and its records stand grouped by survey so
 * that the second survey can be split off and appended. Failures are provoked with missing or
 * read-only folders, file size limits and files that are no campaign; each must give its exact
 * message and leave the folder as it was. The last test derives the cells again from the records
 * table and compares them with the stored ones.
 */
#include "CampaignGeoPackage.h"

#include "CommandOutput.h"
#include "FileBytes.h"
#include "FileSizeLimit.h"
#include "GeoPackageError.h"
#include "LoggedTrack.h"
#include "OutputFiles.h"
#include "TempDir.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace kestrova;
using kestrova::test::TempDir;
namespace fs = std::filesystem;

namespace {

// NaN is unequal even to itself, so values that may hold it are compared through sameFloat and not
// with a plain equality.
const float nan = std::nanf("");

// A place in cell (column, row) of the fixture's grid: the cells are about 0.0006 degrees
// wide there, and the records lie well inside them.
GeoPoint placeIn(int column, int row, double along) {
    // Column 10290 and row 90380 give 9.0, 45.0. One column further with along 1 the longitude is
    // 9.0 + 0.0006 + 0.0001 = 9.0007 and the latitude 45.00005. The fixture's largest along, 4,
    // adds 0.0004 and 0.0002 degrees, less than one step of the grid in either direction.
    return {9.0 + (column - 10290) * 0.0006 + along * 0.0001,
            45.0 + (row - 90380) * 0.0004 + along * 0.00005};
}

// survey is an index into the campaign's list of surveys. A one-band record passes one value and
// the other slots become zero; expectSame compares those slots as well, so a reader has to give
// zero past bandCount.
CampaignRecord record(std::size_t survey, int segment, const std::string& time, int column, int row,
                      std::array<float, channelSlots> values, std::uint8_t bands, double along) {
    CampaignRecord r;
    r.survey = survey;
    r.segment = segment;
    r.time = time;
    r.place = placeIn(column, row, along);
    r.values = values;
    r.bandCount = bands;
    r.column = column;
    r.row = row;
    return r;
}

// Takes the mean of the squares and draws the root here, so the fixture can state figures that are
// easy to check by hand. Values 1.5, 2.5 and 2.0 have squares adding up to 12.5, hence 12.5 / 3
// and an rms of about 2.041.
std::optional<BandCellFigures> figures(std::size_t samples, float max, double mean,
                                       double meanOfSquares, float p95, std::size_t atOrAbove) {
    return BandCellFigures{samples, max, mean, std::sqrt(meanOfSquares), p95, atOrAbove};
}

// bands may be given short or empty: the slots left out have no figures at all, which differs from
// figures of zero.
CampaignCell cell(int column, int row, std::size_t samples, std::size_t surveys,
                  std::array<std::optional<BandCellFigures>, channelSlots> bands) {
    CampaignCell c;
    c.column = column;
    c.row = row;
    c.samples = samples;
    c.surveys = surveys;
    c.bands = bands;
    const GeoPoint sw = placeIn(column, row, 0.0);
    // A closed ring: four corners, then the first again. The offsets are slightly uneven, so the
    // shape is no exact rectangle and corners that changed places on the way through the file
    // would show.
    c.polygon = {{sw,
                  {sw.longitude + 0.0006, sw.latitude + 0.00001},
                  {sw.longitude + 0.00059, sw.latitude + 0.00045},
                  {sw.longitude - 0.00001, sw.latitude + 0.00044},
                  sw}};
    return c;
}

// Two surveys in one zone: a four-band survey of two segments, with a value that is no
// number, and a one-band survey; three cells, one that only the one-band survey crossed (its
// other bands have no value). The cells' figures are worked out by hand from the records
// against the limits 2, 1, 0.5 and 1.
CampaignGeoPackage smallCampaign() {
    CampaignGeoPackage c;
    // Size of a cell, zone, and whether the grid is a northern one.
    c.grid = {50.0, 32, true};
    c.limits = {2.0f, 1.0f, 0.5f, 1.0f};
    c.limitsSource = "given on the command line";
    c.colouring = CellColouring::Rms;
    c.bandNames = bandNameTable;
    c.method = "ITU-T K.113 drive test";
    c.sampleDistanceM = 12.5;

    CampaignSurvey first;
    first.fileName = "Q470Log_090000_040526.txt";
    first.sha256 = std::string(64, 'a');
    first.probe = "EP-4B-03";
    first.unit = "V/m";
    first.start = "2026-05-04T09:00:00Z";
    first.end = "2026-05-04T09:00:31Z";
    // Agrees with the number of records below that carry index 0. The second survey's 3 does the
    // same for index 1.
    first.records = 4;
    first.distanceM = 123.5;
    first.serialNumber = "Q470-0012";
    first.calibrationDate = "12/01/26";
    CampaignSurvey second;
    second.fileName = "Q470Data.bin";
    second.sha256 = std::string(63, 'b') + "c";
    second.probe = "EP-1B-01";
    second.unit = "V/m";
    second.records = 3; // no start or end, no serial number or calibration date
    c.surveys = {first, second};

    // The first four belong to survey 0 and the last three to survey 1. The tests that add a
    // survey cut the list at exactly this place, so a record put in elsewhere would break them.
    c.records = {
        record(0, 1, "2026-05-04T09:00:00Z", 10290, 90380, {1.5f, 0.5f, 0.25f, 2.0f}, 4, 1),
        record(0, 1, "2026-05-04T09:00:10Z", 10290, 90380, {2.5f, 1.5f, nan, 1.0f}, 4, 2),
        record(0, 2, "2026-05-04T09:00:20Z", 10291, 90380, {3.0f, 0.5f, 0.5f, 0.5f}, 4, 1),
        record(0, 2, "2026-05-04T09:00:31Z", 10291, 90380, {1.0f, 1.0f, 0.75f, 4.0f}, 4, 3),
        record(1, 1, "2026-05-06T14:00:00Z", 10290, 90380, {2.0f}, 1, 4),
        record(1, 1, "2026-05-06T14:00:05Z", 10291, 90381, {0.5f}, 1, 1),
        record(1, 1, "2026-13-06T14:00:09Z", 10291, 90381, {4.0f}, 1, 2), // a damaged date
    };
    // In the first cell band one has 1.5, 2.5 and 2.0: mean 2.0, max 2.5, and two values at or
    // above the limit 2, since equality counts. Its p95 is the value of rank ceil(0.95 * 3) = 3,
    // so 2.5. Band three has one sample there because the NaN does not count. The record with the
    // damaged date still counts in the last cell: 0.5 and 4.0 give mean 2.25. Cells are in order
    // of column, then row, as the SQL below returns them.
    c.cells = {
        cell(10290, 90380, 3, 2,
             {figures(3, 2.5f, 2.0, 12.5 / 3, 2.5f, 2), figures(2, 1.5f, 1.0, 1.25, 1.5f, 1),
              figures(1, 0.25f, 0.25, 0.0625, 0.25f, 0), figures(2, 2.0f, 1.5, 2.5, 2.0f, 2)}),
        cell(10291, 90380, 2, 1,
             {figures(2, 3.0f, 2.0, 5.0, 3.0f, 1), figures(2, 1.0f, 0.75, 0.625, 1.0f, 1),
              figures(2, 0.75f, 0.625, 0.40625, 0.75f, 2), figures(2, 4.0f, 2.25, 8.125, 4.0f, 1)}),
        cell(10291, 90381, 2, 1, {figures(2, 4.0f, 2.25, 8.125, 4.0f, 1)}),
    };
    return c;
}

// Two NaNs count as the same; anything else has to be exactly equal, with no tolerance.
bool sameFloat(float a, float b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// Compares field by field and without rounding, so a value that lost a digit in the file fails.
// The fatal checks on sizes protect the indexing; they leave only this function, and the calling
// test goes on.
void expectSame(const CampaignGeoPackage& a, const CampaignGeoPackage& b) {
    EXPECT_EQ(a.grid.size, b.grid.size);
    EXPECT_EQ(a.grid.zone, b.grid.zone);
    EXPECT_EQ(a.grid.north, b.grid.north);
    EXPECT_EQ(a.limits, b.limits);
    EXPECT_EQ(a.limitsSource, b.limitsSource);
    EXPECT_EQ(a.colouring, b.colouring);
    EXPECT_EQ(a.bandNames, b.bandNames);
    EXPECT_EQ(a.method, b.method);
    EXPECT_EQ(a.sampleDistanceM, b.sampleDistanceM);

    ASSERT_EQ(a.surveys.size(), b.surveys.size());
    for (std::size_t i = 0; i < a.surveys.size(); ++i) {
        SCOPED_TRACE("survey " + std::to_string(i));
        const CampaignSurvey &x = a.surveys[i], &y = b.surveys[i];
        EXPECT_EQ(x.fileName, y.fileName);
        EXPECT_EQ(x.sha256, y.sha256);
        EXPECT_EQ(x.probe, y.probe);
        EXPECT_EQ(x.unit, y.unit);
        EXPECT_EQ(x.start, y.start);
        EXPECT_EQ(x.end, y.end);
        EXPECT_EQ(x.records, y.records);
        EXPECT_EQ(x.distanceM, y.distanceM);
        EXPECT_EQ(x.serialNumber, y.serialNumber);
        EXPECT_EQ(x.calibrationDate, y.calibrationDate);
    }

    ASSERT_EQ(a.records.size(), b.records.size());
    for (std::size_t i = 0; i < a.records.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        const CampaignRecord &x = a.records[i], &y = b.records[i];
        EXPECT_EQ(x.survey, y.survey);
        EXPECT_EQ(x.segment, y.segment);
        EXPECT_EQ(x.time, y.time);
        EXPECT_EQ(x.place.longitude, y.place.longitude);
        EXPECT_EQ(x.place.latitude, y.place.latitude);
        for (int band = 0; band < channelSlots; ++band)
            EXPECT_TRUE(sameFloat(x.values[band], y.values[band]))
                << "band " << band << ": " << x.values[band] << " against " << y.values[band];
        EXPECT_EQ(x.bandCount, y.bandCount);
        EXPECT_EQ(x.column, y.column);
        EXPECT_EQ(x.row, y.row);
    }

    ASSERT_EQ(a.cells.size(), b.cells.size());
    for (std::size_t i = 0; i < a.cells.size(); ++i) {
        SCOPED_TRACE("cell " + std::to_string(i));
        const CampaignCell &x = a.cells[i], &y = b.cells[i];
        EXPECT_EQ(x.column, y.column);
        EXPECT_EQ(x.row, y.row);
        EXPECT_EQ(x.samples, y.samples);
        EXPECT_EQ(x.surveys, y.surveys);
        for (int band = 0; band < channelSlots; ++band) {
            SCOPED_TRACE("band " + std::to_string(band));
            // Whether a band has figures is part of the data. The check is fatal because the lines
            // below dereference both sides after testing only one.
            ASSERT_EQ(x.bands[band].has_value(), y.bands[band].has_value());
            if (!x.bands[band])
                continue;
            const BandCellFigures &f = *x.bands[band], &g = *y.bands[band];
            EXPECT_EQ(f.samples, g.samples);
            EXPECT_EQ(f.max, g.max);
            EXPECT_EQ(f.mean, g.mean);
            EXPECT_EQ(f.rms, g.rms);
            EXPECT_EQ(f.p95, g.p95);
            EXPECT_EQ(f.atOrAbove, g.atOrAbove);
        }
        for (std::size_t p = 0; p < x.polygon.size(); ++p) {
            EXPECT_EQ(x.polygon[p].longitude, y.polygon[p].longitude);
            EXPECT_EQ(x.polygon[p].latitude, y.polygon[p].latitude);
        }
    }
}

// Every row of every table as text, geometries as their bytes: two files that give the same
// text hold the same campaign, row for row.
std::string everyRow(const std::string& path) {
    // The drivers have to be registered before a file can be opened; doing it again on a later
    // call does no harm.
    GDALAllRegister();
    std::unique_ptr<GDALDataset> dataset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
    // The message holds the path, so two different files that both fail to open do not pass as
    // equal.
    if (!dataset)
        return "cannot open " + path;
    std::ostringstream text;
    // Seventeen significant digits tell any two different doubles apart, so equal text means equal
    // numbers.
    text.precision(17);
    for (const char* name : {"settings", "surveys", "records", "routes", "cells"}) {
        OGRLayer* layer = dataset->GetLayerByName(name);
        if (!layer) {
            text << "no layer " << name << "\n";
            continue;
        }
        text << "layer " << name << "\n";
        for (auto& feature : *layer) {
            // The feature's id is part of the text: rows with the same content but numbered
            // otherwise count as different.
            text << feature->GetFID();
            for (int i = 0; i < feature->GetFieldCount(); ++i) {
                text << " | " << feature->GetFieldDefnRef(i)->GetNameRef() << "=";
                // Null has to be asked for first, because the getters would turn it into 0 or an
                // empty text and hide the difference.
                if (feature->IsFieldNull(i))
                    text << "null";
                else if (feature->GetFieldDefnRef(i)->GetType() == OFTReal)
                    text << feature->GetFieldAsDouble(i);
                else
                    text << feature->GetFieldAsString(i);
            }
            if (const OGRGeometry* g = feature->GetGeometryRef()) {
                // The buffer is sized from the geometry before the export, which writes exactly
                // that many bytes. The fixed little-endian order makes the bytes independent of
                // the machine.
                std::string wkb(static_cast<std::size_t>(g->WkbSize()), '\0');
                g->exportToWkb(wkbNDR, reinterpret_cast<unsigned char*>(wkb.data()));
                // The hash only keeps the line short. Its value need not be the same in another
                // run, as the texts compared are made within one process.
                text << " | geometry " << std::hash<std::string>{}(wkb) << " "
                     << g->getGeometryName();
            }
            text << "\n";
        }
    }
    return text.str();
}

// Names without their folder, sorted because a directory is listed in no particular order.
// Anything left beside the campaign, a temporary file for instance, makes the list longer than
// expected.
std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Only GeoPackageError is turned into text; an exception of another type passes through and fails
// the test. An action that throws nothing gives "(no error)", which matches none of the messages
// expected.
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const GeoPackageError& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

TEST(CampaignGeoPackage, ReadsBackEveryValueWrittenWithItsNulls) {
    TempDir dir;
    const CampaignGeoPackage written = smallCampaign();
    writeCampaignGeoPackage(dir.file("campaign.gpkg"), written);
    const CampaignGeoPackage read = readCampaignGeoPackage(dir.file("campaign.gpkg"));
    expectSame(read, written);
    // Checked while only one write has been made: the finished file is alone in the folder.
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"campaign.gpkg"});

    // The other choices of the settings: the map coloured by max, a southern grid, no
    // sample distance, limits that are no short decimals.
    CampaignGeoPackage other = written;
    // The second write goes to the same path, so it also shows that an existing campaign is
    // replaced as a whole and nothing of the first settings remains.
    other.colouring = CellColouring::Max;
    other.grid = {5000.0, 60, false};
    // An absent distance has to come back absent, not as zero.
    other.sampleDistanceM.reset();
    // The limits have to survive bit for bit: 0.1 has no exact binary form, and 3.4e38 lies just
    // below the largest 32-bit float, so a text with too few digits would change them.
    other.limits = {0.1f, 1e-7f, 3.4e38f, 123.456f};
    writeCampaignGeoPackage(dir.file("campaign.gpkg"), other);
    expectSame(readCampaignGeoPackage(dir.file("campaign.gpkg")), other);
}

TEST(CampaignGeoPackage, GdalsOwnToolFindsEveryTableWithItsRows) {
    if (!kestrova::test::hasProgram("ogrinfo"))
        GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    TempDir dir;
    writeCampaignGeoPackage(dir.file("campaign.gpkg"), smallCampaign());
    // -al takes in all layers and -so leaves out the features, so the output is a summary for each
    // table.
    const auto summary = kestrova::test::runCommand(
        "ogrinfo -so -al " + kestrova::test::shellQuoted(dir.file("campaign.gpkg")));
    ASSERT_EQ(summary.exitCode, 0) << summary.text;

    // Each layer's name, then its geometry and its feature count.
    struct Layer {
        std::string geometry;
        std::string count;
    };
    std::map<std::string, Layer> layers;
    std::istringstream lines(summary.text);
    std::string line, current;
    // A "Layer name" line sets the layer that the following lines belong to, so it has to come
    // before them. The numbers 12, 10 and 15 are the lengths of the three prefixes, the space at
    // the end included.
    while (std::getline(lines, line)) {
        if (line.rfind("Layer name: ", 0) == 0)
            current = line.substr(12);
        else if (line.rfind("Geometry: ", 0) == 0)
            layers[current].geometry = line.substr(10);
        else if (line.rfind("Feature Count: ", 0) == 0)
            layers[current].count = line.substr(15);
    }
    // Checked before the look-ups by name, since operator[] would add an empty entry for a layer
    // that is missing.
    ASSERT_EQ(layers.size(), 5u) << summary.text;
    EXPECT_EQ(layers["surveys"].geometry, "None");
    EXPECT_EQ(layers["surveys"].count, "2");
    EXPECT_EQ(layers["records"].geometry, "Point");
    EXPECT_EQ(layers["records"].count, "7");
    // Four segments, of which the one-band survey's only one has three records; each of the
    // four-band survey's two has two: three lines.
    EXPECT_EQ(layers["routes"].geometry, "Line String");
    EXPECT_EQ(layers["routes"].count, "3");
    EXPECT_EQ(layers["cells"].geometry, "Polygon");
    EXPECT_EQ(layers["cells"].count, "3");
    EXPECT_EQ(layers["settings"].geometry, "None");
    // The layers carry the coordinate system of plain longitude and latitude, WGS 84, although the
    // cells come from a grid in a zone.
    EXPECT_NE(summary.text.find("ID[\"EPSG\",4326]"), std::string::npos) << summary.text;
    // The counts are 64-bit integers and the records' values stay 32-bit floats, as they are in
    // memory.
    EXPECT_NE(summary.text.find("UMTS 2140_at_or_above: Integer64"), std::string::npos);
    EXPECT_NE(summary.text.find("WIDEBAND: Real(Float32)"), std::string::npos);
}

TEST(CampaignGeoPackage, AddingSurveysGivesTheFileOfOneRunOverAll) {
    TempDir dir;
    const CampaignGeoPackage whole = smallCampaign();
    writeCampaignGeoPackage(dir.file("whole.gpkg"), whole);

    // The first survey alone, with its own cells (which the second survey's replace).
    CampaignGeoPackage start = whole;
    start.surveys.resize(1);
    start.records.resize(4);
    // These cells have no figures and other counts than the final ones, so the comparison below
    // succeeds only if the addition replaces them instead of keeping or merging them.
    start.cells = {cell(10290, 90380, 2, 1, {}), cell(10291, 90380, 2, 1, {})};
    writeCampaignGeoPackage(dir.file("added.gpkg"), start);
    // The added records keep survey index 1, their place in the whole campaign, and not 0, their
    // place in the list of surveys passed along. The cells are those of the whole campaign, since
    // figures such as p95 cannot be derived from two sets of finished cells.
    appendToCampaignGeoPackage(dir.file("added.gpkg"), {whole.surveys[1]},
                               {whole.records.begin() + 4, whole.records.end()}, whole.cells);

    expectSame(readCampaignGeoPackage(dir.file("added.gpkg")), whole);
    // Goes further than expectSame: it also covers the routes table, which the structure read back
    // is not compared on, and the row ids.
    EXPECT_EQ(everyRow(dir.file("added.gpkg")), everyRow(dir.file("whole.gpkg")));
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"added.gpkg", "whole.gpkg"}));
}

TEST(CampaignGeoPackage, AddingASurveyTheFileHoldsIsRefusedAndChangesNothing) {
    TempDir dir;
    const CampaignGeoPackage whole = smallCampaign();
    const std::string path = dir.file("campaign.gpkg");
    writeCampaignGeoPackage(path, whole);
    const std::string before = kestrova::test::readFile(path);

    // The hash stays and only the file name changes, so the refusal must rest on the content's
    // SHA-256. The message names the file as it is called now.
    CampaignSurvey again = whole.surveys[0];
    again.fileName = "copy-of-the-first.txt";
    const std::string message =
        messageOf([&] { appendToCampaignGeoPackage(path, {again}, {}, whole.cells); });
    EXPECT_EQ(message, "cannot add to " + path +
                           ": copy-of-the-first.txt is in the campaign already (the same SHA-256)");
    // Byte for byte, so even a change that would leave the rows equal is ruled out.
    EXPECT_EQ(kestrova::test::readFile(path), before);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"campaign.gpkg"});
}

TEST(CampaignGeoPackage, AFailedWriteSaysWhyAndLeavesNothingBehind) {
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* what;
        std::string folder;     // under the test's folder
        std::string oldContent; // of a previous file at the target; empty for none
        std::string reason;
    };
    // Each reason is the system's own text for the error number, which the message has to end
    // with.
    const std::vector<Case> cases = {
        {"a folder that does not exist", "missing", "", std::strerror(ENOENT)},
        {"a folder that takes no new file", "read-only", "", std::strerror(EACCES)},
        {"a full disk (a size limit)", "limited", "the previous campaign", std::strerror(EFBIG)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.folder == "read-only" && root)
            continue; // permissions do not hold for root
        TempDir dir;
        const fs::path folder = dir.path() / c.folder;
        // The first case depends on this folder not being there.
        if (c.folder != "missing")
            fs::create_directory(folder);
        const std::string path = (folder / "campaign.gpkg").string();
        // The previous file has to be written while the folder still takes new files and before
        // any size limit holds.
        if (!c.oldContent.empty())
            std::ofstream(path) << c.oldContent;
        // 0555 lets the folder be read and entered, but no entry can be made in it.
        if (c.folder == "read-only")
            ::chmod(folder.c_str(), 0555);

        std::string message;
        {
            // An optional, so that one case alone runs under a limit while all share the same
            // call. It goes out of scope with the block, before the folder is looked at.
            std::optional<kestrova::test::FileSizeLimit> limit;
            if (c.folder == "limited")
                limit.emplace(16 * 1024);
            message = messageOf([&] { writeCampaignGeoPackage(path, smallCampaign()); });
        }
        EXPECT_EQ(message, "cannot write " + path + ": " + c.reason);
        // There is no folder to list here, and a directory iterator on it would throw.
        if (c.folder == "missing")
            continue;
        ::chmod(folder.c_str(), 0755);
        // Without a previous file nothing at all may remain; with one, it has to be the only file
        // and hold its old content.
        if (c.oldContent.empty()) {
            EXPECT_TRUE(filesIn(folder).empty());
        } else {
            EXPECT_EQ(filesIn(folder), std::vector<std::string>{"campaign.gpkg"});
            EXPECT_EQ(kestrova::test::readFile(path), c.oldContent);
        }
    }
}

// The disk fills up (a size limit, which holds for root too) at every stage of the writing:
// making the file, each table, the spatial indexes built as it closes.
TEST(CampaignGeoPackage, ADiskFullAtAnyStageOfTheWritingKeepsThePreviousFile) {
    TempDir dir;
    const std::string path = dir.file("campaign.gpkg");
    writeCampaignGeoPackage(path, smallCampaign());
    // The size of a complete file sets the range of the loop: every limit tried is smaller, so
    // every round has to fail.
    const std::size_t size = fs::file_size(path);
    const std::string previous = "the previous campaign";
    // Steps of a twenty-fourth of the file move the point of failure through the whole writing.
    // For a file of 98304 bytes the step is 4096, and the limits run from 4096 to 94208 in 23
    // rounds.
    for (std::size_t limit = 4096; limit < size; limit += size / 24) {
        SCOPED_TRACE("room for " + std::to_string(limit) + " of " + std::to_string(size) +
                     " bytes");
        // Put back in each round, before the limit holds, so that a round does not depend on what
        // the one before it left.
        kestrova::test::writeFile(path, previous);
        std::string message;
        {
            kestrova::test::FileSizeLimit room(limit);
            message = messageOf([&] { writeCampaignGeoPackage(path, smallCampaign()); });
        }
        EXPECT_EQ(message, "cannot write " + path + ": " + std::strerror(EFBIG));
        EXPECT_EQ(kestrova::test::readFile(path), previous);
        // The folder is checked at each limit, because the stage that fails decides which
        // temporary files exist at that moment.
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"campaign.gpkg"});
    }
}

TEST(CampaignGeoPackage, AFailedAdditionLeavesTheCampaignAsItWas) {
    TempDir dir;
    const CampaignGeoPackage whole = smallCampaign();
    const std::string path = dir.file("campaign.gpkg");
    CampaignGeoPackage start = whole;
    // The cells stay those of both surveys. That does not matter here, as the file is only
    // compared with itself before and after.
    start.surveys.resize(1);
    start.records.resize(4);
    writeCampaignGeoPackage(path, start);
    const std::string before = kestrova::test::readFile(path);

    // Room for a part of the copy only.
    std::string message;
    {
        // Half the file's size, so even an unchanged copy of the campaign cannot be completed. The
        // limit ends with the block, before the file is read again.
        kestrova::test::FileSizeLimit limit(before.size() / 2);
        message = messageOf([&] {
            appendToCampaignGeoPackage(path, {whole.surveys[1]},
                                       {whole.records.begin() + 4, whole.records.end()},
                                       whole.cells);
        });
    }
    EXPECT_EQ(message, "cannot add to " + path + ": " + std::strerror(EFBIG));
    EXPECT_EQ(kestrova::test::readFile(path), before);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"campaign.gpkg"});
}

TEST(CampaignGeoPackage, ReplacingACampaignKeepsTheFilesPermissionsAndWaitsForTheBatch) {
    TempDir dir;
    const std::string path = dir.file("campaign.gpkg");
    // The stream is a temporary and closes at the end of the statement, so the content is on file
    // before the permissions are set.
    std::ofstream(path) << "the previous campaign";
    ::chmod(path.c_str(), 0640);
    {
        // The batch is not passed to the write: it takes effect by being alive, so it has to be
        // made first.
        OutputBatch batch;
        writeCampaignGeoPackage(path, smallCampaign());
        // Held complete until the batch puts it in place.
        EXPECT_EQ(kestrova::test::readFile(path), "the previous campaign");
        EXPECT_TRUE(batch.holds(path));
        // Zero means that the move succeeded. Only after this call does the path hold the new
        // campaign.
        EXPECT_EQ(batch.putInPlace(path), 0);
    }
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the bits for the file type and keeps the permissions with the set-id and
    // sticky bits. 0640, read and write for the owner and read for the group, differs from the
    // usual 0644 of a new file, so the mode must have been taken over.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(readCampaignGeoPackage(path).records.size(), 7u);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"campaign.gpkg"});
}

TEST(CampaignGeoPackage, ReadingWhatIsNoCampaignSaysWhy) {
    TempDir dir;
    // A file with the right extension and the wrong content: the name alone must not be enough.
    std::ofstream(dir.file("notes.gpkg")) << "no database at all\n";
    {
        GDALAllRegister();
        // A valid GeoPackage with a table of its own, to tell "no GeoPackage" from "a GeoPackage,
        // but no campaign". The dataset is closed at the end of the block, which completes the
        // file before it is read.
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
        std::unique_ptr<GDALDataset> other(
            driver->Create(dir.file("other.gpkg").c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        ASSERT_TRUE(other);
        other->CreateLayer("roads", nullptr, wkbLineString, nullptr);
    }
    const std::string missing = dir.file("missing.gpkg");
    EXPECT_EQ(messageOf([&] { readCampaignGeoPackage(missing); }),
              "cannot read " + missing + ": " + std::strerror(ENOENT));
    EXPECT_EQ(messageOf([&] { readCampaignGeoPackage(dir.file("notes.gpkg")); }),
              "cannot read " + dir.file("notes.gpkg") + ": it is not a GeoPackage");
    EXPECT_EQ(messageOf([&] { readCampaignGeoPackage(dir.file("other.gpkg")); }),
              "cannot read " + dir.file("other.gpkg") +
                  ": it is not a campaign's GeoPackage (it has no table \"settings\")");
    // Adding makes the same checks as reading, with its own opening words; it does not create a
    // campaign where none exists.
    EXPECT_EQ(messageOf([&] { appendToCampaignGeoPackage(missing, {}, {}, {}); }),
              "cannot add to " + missing + ": " + std::strerror(ENOENT));
    EXPECT_EQ(messageOf([&] { appendToCampaignGeoPackage(dir.file("notes.gpkg"), {}, {}, {}); }),
              "cannot add to " + dir.file("notes.gpkg") + ": it is not a GeoPackage");
    // Taken after the file was read, so the comparison below concerns the refused addition.
    const std::string before = kestrova::test::readFile(dir.file("other.gpkg"));
    EXPECT_EQ(messageOf([&] { appendToCampaignGeoPackage(dir.file("other.gpkg"), {}, {}, {}); }),
              "cannot add to " + dir.file("other.gpkg") +
                  ": it is not a campaign's GeoPackage (it has no table \"settings\")");
    EXPECT_EQ(kestrova::test::readFile(dir.file("other.gpkg")), before);
    // missing.gpkg is absent from the list: neither the attempt to read it nor the one to add to
    // it made a file.
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"notes.gpkg", "other.gpkg"}));
}

// The SQL that bins a campaign's records into its cells, as any SQL engine with window
// functions runs it over the records table (SQLite here; DuckDB or Spark SQL over the same
// table exported): the cells with their samples and surveys...
const char* const cellsSql = R"(SELECT "column", "row", COUNT(*) AS samples,
       COUNT(DISTINCT survey) AS surveys
FROM records GROUP BY "column", "row" ORDER BY "column", "row")";

// ...and one band's figures in the cells where it has values: BAND is the band's field,
// LIMIT its limit (the 32-bit float's exact value). p95 is the nearest rank.
std::string bandSql(const std::string& band, float limit) {
    // Nulls are left out first, so the rank and n count only the band's own values and a cell
    // without any gives no row. The nearest rank is ceil(0.95 * n): 3 of 3 values, 2 of 2, 1 of 1.
    // In SQLite a comparison yields 1 or 0, so its sum is the number of values at or above the
    // limit.
    std::string sql = R"(WITH v AS (
  SELECT "column", "row", "BAND" AS value,
         ROW_NUMBER() OVER (PARTITION BY "column", "row" ORDER BY "BAND") AS rank,
         COUNT(*) OVER (PARTITION BY "column", "row") AS n
  FROM records WHERE "BAND" IS NOT NULL)
SELECT "column", "row", COUNT(*) AS samples, MAX(value) AS max, AVG(value) AS mean,
       sqrt(AVG(value * value)) AS rms,
       MAX(CASE WHEN rank = CAST(ceil(0.95 * n) AS INTEGER) THEN value END) AS p95,
       SUM(value >= LIMIT) AS at_or_above
FROM v GROUP BY "column", "row" ORDER BY "column", "row")";
    // The search goes on behind the name just put in. WIDEBAND itself contains BAND, and searching
    // from the same place would find it again and never end.
    for (std::size_t at = 0; (at = sql.find("BAND", at)) != std::string::npos; at += band.size())
        sql.replace(at, 4, band);
    char text[64];
    // Seventeen digits give the float's value back exactly once it is widened to a double: 0.1f
    // becomes 0.10000000149011612. With the short "0.1" a value equal to the limit could fall on
    // the other side of it.
    std::snprintf(text, sizeof text, "%.17g", static_cast<double>(limit));
    sql.replace(sql.find("LIMIT"), 5, text);
    return sql;
}

// The rows of a query, each value as a double (null as NaN).
std::vector<std::vector<double>> rowsOf(sqlite3* db, const std::string& sql) {
    std::vector<std::vector<double>> rows;
    sqlite3_stmt* query = nullptr;
    // SQL that does not compile is reported with its text, and the empty result then fails the
    // caller's check on the number of rows.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &query, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db) << "\n" << sql;
        return rows;
    }
    while (sqlite3_step(query) == SQLITE_ROW) {
        std::vector<double> row;
        // The type is asked before the value, because a null read as a double would come out as
        // 0.0.
        for (int i = 0; i < sqlite3_column_count(query); ++i)
            row.push_back(sqlite3_column_type(query, i) == SQLITE_NULL
                              ? std::nan("")
                              : sqlite3_column_double(query, i));
        rows.push_back(row);
    }
    // The statement has to be finalized before the database is closed; sqlite3_close refuses while
    // one is still open.
    sqlite3_finalize(query);
    return rows;
}

// A campaign too large for one machine is binned by a database engine from the records
// table alone: the same SQL in plain SQLite gives the cells the library wrote.
TEST(CampaignGeoPackage, TheCellsFollowFromTheRecordsTableBySql) {
    TempDir dir;
    const std::string path = dir.file("campaign.gpkg");
    const CampaignGeoPackage campaign = smallCampaign();
    writeCampaignGeoPackage(path, campaign);
    const std::vector<CampaignCell> cells = readCampaignGeoPackage(path).cells;

    sqlite3* db = nullptr;
    // Opened for reading only, after the library has finished with the file: the queries need
    // nothing but its tables.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const std::vector<std::vector<double>> counts = rowsOf(db, cellsSql);
    ASSERT_EQ(counts.size(), cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Column, row, samples and surveys in the order of cellsSql. Integers of this size are
        // exact as doubles, so a plain equality will do.
        EXPECT_EQ(counts[i],
                  (std::vector<double>{double(cells[i].column), double(cells[i].row),
                                       double(cells[i].samples), double(cells[i].surveys)}))
            << "cell " << i;
    }
    for (int band = 0; band < channelSlots; ++band) {
        SCOPED_TRACE(campaign.bandNames[band]);
        const std::vector<std::vector<double>> figures =
            rowsOf(db, bandSql(campaign.bandNames[band], campaign.limits[band]));
        // Counts the query's rows apart from the cells, since a cell without values for the band
        // has no row. Band two has figures in two of the three cells, so the third is skipped and
        // next ends at 2.
        std::size_t next = 0;
        for (const CampaignCell& cell : cells) {
            if (!cell.bands[band])
                continue;
            ASSERT_LT(next, figures.size());
            const std::vector<double>& row = figures[next++];
            const BandCellFigures& b = *cell.bands[band];
            EXPECT_EQ(row[0], cell.column);
            EXPECT_EQ(row[1], cell.row);
            EXPECT_EQ(row[2], b.samples);
            // max and p95 are values picked from the records, not computed, so they have to agree
            // exactly.
            EXPECT_EQ(row[3], b.max);
            // Sums in another order may differ in the last digits.
            EXPECT_NEAR(row[4], b.mean, 1e-12 * b.mean);
            EXPECT_NEAR(row[5], b.rms, 1e-12 * b.rms);
            EXPECT_EQ(row[6], b.p95);
            EXPECT_EQ(row[7], b.atOrAbove);
        }
        // Catches rows left over: a cell where SQL finds values for the band but the library wrote
        // no figures.
        EXPECT_EQ(next, figures.size());
    }
    sqlite3_close(db);
}
