#pragma once

// Checks shared by the two track readers: the invariants of a finished track, a plain
// model of the track builder to compare against, and the GPX and KML round trip.

#include "FuzzChecks.h"

#include "GpxWriter.h"
#include "KmlWriter.h"
#include "LoggedTrack.h"
#include "StrictXml.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace kestrova::fuzz {

// One input to the builder, as the reader hands it over.
struct BuilderStep {
    MeasurementRecord record;
    bool discard = false;
};

// The builder's rules without the spreading: which records come out, in which order,
// with which flags. Positions are left as they came in. outOfRange counts the records with
// a fix at no place on the Earth, which are dropped.
inline std::vector<MeasurementRecord> modelTrack(const std::vector<BuilderStep>& steps,
                                                 std::size_t* outOfRange = nullptr) {
    std::vector<MeasurementRecord> out, group;
    for (const BuilderStep& step : steps) {
        MeasurementRecord r = step.record;
        if (step.discard) {
            group.clear();
            continue;
        }
        if (!r.fixValid)
            continue;
        if (!r.pauseMarker) {
            const double lat = toDecimalDegrees(r.latitude);
            const double lon = toDecimalDegrees(r.longitude);
            if (!(lat >= -90.0 && lat <= 90.0 && lon >= -180.0 && lon <= 180.0)) {
                if (outOfRange)
                    ++*outOfRange;
                continue;
            }
        }
        if (group.empty()) {
            if (r.pauseMarker)
                continue;
            r.segmentStart = true;
            group.push_back(r);
            continue;
        }
        if (r.pauseMarker) {
            out.insert(out.end(), group.begin(), group.end());
            group.clear();
            if (out.empty() || !out.back().pauseMarker)
                out.push_back(r);
            continue;
        }
        if (samePosition(r, group.front())) {
            group.push_back(r);
            continue;
        }
        out.insert(out.end(), group.begin(), group.end());
        group.clear();
        r.segmentStart = false;
        group.push_back(r);
    }
    if (!group.empty() && !out.empty())
        out.push_back(group.front());
    return out;
}

inline bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline bool sameTime(const RecordTime& a, const RecordTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && sameBits(a.second, b.second);
}

// Everything but the position, which the spreading may move.
inline bool sameReading(const MeasurementRecord& a, const MeasurementRecord& b) {
    for (int i = 0; i < channelSlots; ++i)
        if (!sameBits(a.values[i], b.values[i]))
            return false;
    for (int i = 0; i < 3; ++i)
        if (!sameBits(a.acceleration[i], b.acceleration[i]))
            return false;
    return a.pauseMarker == b.pauseMarker && a.fixValid == b.fixValid &&
           a.segmentStart == b.segmentStart && a.unit == b.unit &&
           sameBits(a.batteryVoltage, b.batteryVoltage) && sameBits(a.temperature, b.temperature) &&
           sameBits(a.relativeHumidity, b.relativeHumidity) &&
           sameBits(a.speedKnots, b.speedKnots) && sameTime(a.gpsTime, b.gpsTime) &&
           sameTime(a.instrumentTime, b.instrumentTime);
}

inline void checkFinishedTrack(const LoggedTrack& track, const std::vector<BuilderStep>& steps) {
    FUZZ_CHECK(track.openGroup.empty());
    FUZZ_CHECK(track.channelCount <= channelSlots);
    for (int i = 0; i < channelSlots; ++i)
        FUZZ_CHECK(track.bandNames[i] == bandNameTable[i]);

    std::size_t outOfRange = 0;
    const std::vector<MeasurementRecord> expected = modelTrack(steps, &outOfRange);
    FUZZ_CHECK(track.records.size() == expected.size());
    FUZZ_CHECK(track.positionsOutOfRange == outOfRange);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const MeasurementRecord& r = track.records[i];
        FUZZ_CHECK(sameReading(r, expected[i]));
        // Only records with a valid fix are kept; a pause marker carries one.
        FUZZ_CHECK(r.fixValid);
        FUZZ_CHECK(!(r.pauseMarker && r.segmentStart));
        if (i > 0)
            FUZZ_CHECK(!(r.pauseMarker && track.records[i - 1].pauseMarker));
        if (r.pauseMarker) {
            FUZZ_CHECK(r.latitude.hemisphere == Unknown && r.longitude.hemisphere == Unknown);
            continue;
        }
        // Every kept position went through decimal degrees and back, except the last
        // record's, which the track's end keeps as it was logged: its minutes may carry
        // the sign a sentence gave them ("009-0.1228" reads as 9 degrees, -0.1228 minutes).
        FUZZ_CHECK(std::isfinite(r.latitude.minutes) && std::isfinite(r.longitude.minutes));
        FUZZ_CHECK(std::fabs(toDecimalDegrees(r.latitude)) <= 90.0 &&
                   std::fabs(toDecimalDegrees(r.longitude)) <= 180.0);
        if (i + 1 < expected.size()) {
            FUZZ_CHECK(r.latitude.hemisphere == North || r.latitude.hemisphere == South);
            FUZZ_CHECK(r.longitude.hemisphere == East || r.longitude.hemisphere == West);
            FUZZ_CHECK(r.latitude.minutes >= 0.0 && r.longitude.minutes >= 0.0);
        }
    }
    // The first record opens a segment.
    if (!track.records.empty())
        FUZZ_CHECK(track.records.front().segmentStart && !track.records.front().pauseMarker);
}

// A scratch folder for the writers' files, made once per run and removed at its end.
inline const std::string& scratchFolder() {
    static const std::string folder = [] {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/kestrova-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        return pattern + "/";
    }();
    static const bool cleanUp = [] {
        std::atexit([] {
            const std::string command = "rm -rf '" + folder + "'";
            if (std::system(command.c_str()) != 0) {
            }
        });
        return true;
    }();
    (void)cleanUp;
    return folder;
}

inline std::size_t countElements(const pugi::xml_node& node, const char* name) {
    std::size_t n = 0;
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element)
            continue;
        if (std::strcmp(child.name(), name) == 0)
            ++n;
        n += countElements(child, name);
    }
    return n;
}

inline pugi::xml_document loadWritten(const std::string& path) {
    // Well-formed for a strict XML 1.0 reader too, not only for the writers' own library.
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string problem = kestrova::test::xmlProblem(bytes);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s: not XML 1.0: %s\n", path.c_str(), problem.c_str());
        std::abort();
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result result = doc.load_file(path.c_str());
    if (!result) {
        std::fprintf(stderr, "%s: %s at %td\n", path.c_str(), result.description(),
                     result.offset);
        std::abort();
    }
    return doc;
}

// Writes the track as KML and GPX and reads both back: well-formed, one placemark per
// point and band plus the route, one track point and one waypoint per point and band.
inline void checkWritersRoundTrip(const LoggedTrack& track) {
    const std::string& folder = scratchFolder();
    std::size_t points = 0, drawn = 0;
    for (const MeasurementRecord& r : track.records) {
        if (r.pauseMarker)
            continue;
        ++points;
        if (!r.segmentStart)
            ++drawn;
    }

    const std::string kmlPath = folder + "track.kml";
    FUZZ_CHECK(exportKml(kmlPath, track, defaultColourLevels(), {2.0f, 1.0f, 0.5f, 0.25f}));
    const pugi::xml_document kml = loadWritten(kmlPath);
    FUZZ_CHECK(countElements(kml, "Placemark") == 1 + track.channelCount * drawn);
    FUZZ_CHECK(countElements(kml, "LineString") == 1 + [&] {
                   std::size_t breaks = 0;
                   for (const MeasurementRecord& r : track.records)
                       breaks += r.pauseMarker || r.segmentStart;
                   return breaks;
               }());

    FUZZ_CHECK(exportGpx(folder, "track", track));
    const std::vector<std::string> names = gpxFileNames(folder, "track", track);
    FUZZ_CHECK(names.size() == track.channelCount);
    for (const std::string& name : names) {
        const pugi::xml_document gpx = loadWritten(name);
        FUZZ_CHECK(countElements(gpx, "trkpt") == points);
        FUZZ_CHECK(countElements(gpx, "wpt") == points);
        std::remove(name.c_str());
    }
    std::remove(kmlPath.c_str());
}

} // namespace kestrova::fuzz
